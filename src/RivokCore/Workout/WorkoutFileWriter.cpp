// The workout file writer. The layout is fixed by hand rather than left to a
// general JSON writer: keys in a set order, one line per step, defaults left
// out, so that people can read, edit and compare the files.

#include <string>
#include <vector>

#include "RivokCore/Workout/WorkoutFile.hpp"
#include "RivokPlatform/Text/Joined.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

std::string field(std::string_view key, const std::string& value) {
  return "\"" + std::string(key) + "\": " + value;
}

/// "text", then "detail" and "say" when present.
void appendCallText(std::vector<std::string>& fields, const CoachCall& call) {
  fields.push_back(field("text", WorkoutFile::jsonQuoted(call.text)));
  if (call.detail) fields.push_back(field("detail", WorkoutFile::jsonQuoted(*call.detail)));
  if (call.spoken) fields.push_back(field("say", WorkoutFile::jsonQuoted(*call.spoken)));
}

std::vector<std::string> callFields(const ScriptLine& line, WorkoutStep::Role role) {
  static constexpr std::string_view anchorKeys[] = {"at", "toGo", "before"};
  std::vector<std::string> fields;
  fields.push_back(field(anchorKeys[static_cast<int>(line.anchor.kind)],
                         WorkoutFile::durationText(line.anchor.seconds, false)));
  if (line.call.style != WorkoutFile::defaultStyle(role, line.anchor)) {
    fields.push_back(field("style", WorkoutFile::jsonQuoted(rawValue(line.call.style))));
  }
  appendCallText(fields, line.call);
  return fields;
}

/// The lines of one step; `ramps` counts ramp steps over the whole workout.
std::vector<std::string> stepLines(const WorkoutStep& step, const std::string& indent, int& ramps) {
  if (step.role == WorkoutStep::Role::ramp) ++ramps;
  std::vector<std::string> fields;
  fields.push_back(field("type", WorkoutFile::jsonQuoted(rawValue(step.role))));
  fields.push_back(field("duration", WorkoutFile::durationText(step.seconds, true)));
  if (step.from != step.to) {
    fields.push_back(field("from", WorkoutFile::number(step.from * 100)));
    fields.push_back(field("to", WorkoutFile::number(step.to * 100)));
  } else {
    fields.push_back(field("power", WorkoutFile::number(step.from * 100)));
  }
  if (step.cue != WorkoutFile::defaultCue(step.role)) {
    fields.push_back(field("cue", WorkoutFile::jsonQuoted(rawValue(step.cue))));
  }
  if (step.cadence) fields.push_back(field("cadence", formatInteger(*step.cadence)));
  if (step.heartZone) fields.push_back(field("heartZone", formatInteger(*step.heartZone)));
  if (step.label != WorkoutFile::defaultLabel(step.role, step.cue, ramps)) {
    fields.push_back(field("label", WorkoutFile::jsonQuoted(step.label)));
  }
  if (step.free) fields.push_back(field("free", *step.free ? "true" : "false"));

  if (!step.calls) return {indent + "{ " + joined(fields, ", ") + " }"};
  if (step.calls->empty()) {
    fields.push_back(field("calls", "[]"));
    return {indent + "{ " + joined(fields, ", ") + " }"};
  }
  std::vector<std::string> lines;
  lines.push_back(indent + "{");
  lines.push_back(indent + "  " + joined(fields, ", ") + ",");
  lines.push_back(indent + "  " + field("calls", "["));
  for (std::size_t i = 0; i < step.calls->size(); ++i) {
    std::string line = indent + "    { " + joined(callFields((*step.calls)[i], step.role), ", ") + " }";
    if (i + 1 < step.calls->size()) line += ",";
    lines.push_back(std::move(line));
  }
  lines.push_back(indent + "  ]");
  lines.push_back(indent + "}");
  return lines;
}

/// A work step whose set number another work step shares.
bool isMultiStepSet(const std::vector<WorkoutStep>& steps, std::size_t index) {
  const WorkoutStep& step = steps[index];
  if (step.role != WorkoutStep::Role::work || !step.set) return false;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i != index && steps[i].role == WorkoutStep::Role::work && steps[i].set == step.set) {
      return true;
    }
  }
  return false;
}

struct Group {
  std::size_t first;
  std::size_t last;  // inclusive
  bool isSet;
};

/// A shared set runs from its first work step to its last, everything in
/// between included; every other step stands alone.
std::vector<Group> groupSteps(const std::vector<WorkoutStep>& steps) {
  std::vector<Group> groups;
  std::size_t i = 0;
  while (i < steps.size()) {
    if (isMultiStepSet(steps, i)) {
      std::size_t last = i;
      for (std::size_t j = i + 1; j < steps.size(); ++j) {
        if (steps[j].role == WorkoutStep::Role::work && steps[j].set == steps[i].set) last = j;
      }
      groups.push_back({i, last, true});
      i = last + 1;
    } else {
      groups.push_back({i, i, false});
      ++i;
    }
  }
  return groups;
}

}  // namespace

Data WorkoutFile::encode(const Workout& workout, std::optional<std::int64_t> order) {
  std::vector<std::string> lines;
  lines.push_back("{");
  auto head = [&](std::string_view key, const std::string& value) {
    lines.push_back("  " + field(key, value) + ",");
  };
  head("format", jsonQuoted(format));
  head("version", formatInteger(version));
  head("id", jsonQuoted(workout.id()));
  head("name", jsonQuoted(workout.name()));
  if (workout.origin() == Workout::Origin::test) {
    head("test", jsonQuoted("ramp"));
  } else {
    head("focus", jsonQuoted(focusName(workout.focus())));
  }
  if (!workout.summary().empty()) head("summary", jsonQuoted(workout.summary()));
  if (workout.note()) head("note", jsonQuoted(*workout.note()));
  if (order) head("order", formatInteger(*order));
  lines.push_back("  \"steps\": [");

  const std::vector<WorkoutStep>& steps = workout.steps();
  const std::vector<Group> groups = groupSteps(steps);
  int ramps = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Group& group = groups[g];
    std::vector<std::string> groupLines;
    if (group.isSet || group.last > group.first) {
      groupLines.push_back("    {");
      groupLines.push_back("      \"type\": \"set\",");
      groupLines.push_back("      \"steps\": [");
      for (std::size_t i = group.first; i <= group.last; ++i) {
        std::vector<std::string> step = stepLines(steps[i], std::string(8, ' '), ramps);
        if (i < group.last) step.back() += ",";
        groupLines.insert(groupLines.end(), step.begin(), step.end());
      }
      groupLines.push_back("      ]");
      groupLines.push_back("    }");
    } else {
      groupLines = stepLines(steps[group.first], std::string(4, ' '), ramps);
    }
    if (g + 1 < groups.size()) groupLines.back() += ",";
    lines.insert(lines.end(), groupLines.begin(), groupLines.end());
  }

  lines.push_back(workout.finish() ? "  ]," : "  ]");
  if (workout.finish()) {
    std::vector<std::string> fields;
    appendCallText(fields, *workout.finish());
    lines.push_back("  \"finish\": { " + joined(fields, ", ") + " }");
  }
  lines.push_back("}");

  std::string text = joined(lines, "\n");
  text += "\n";
  return toData(text);
}

}  // namespace rivok
