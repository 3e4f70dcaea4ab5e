#include "RivokCore/Workout/WorkoutZWO.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "RivokCore/Workout/WorkoutFile.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

using ZwoRole = WorkoutStep::Role;

// Steps that an IntervalsT may stand for must be alike to the precision the
// file keeps (whole seconds, thousandths of FTP).
bool zwoSameStep(const WorkoutStep& a, const WorkoutStep& b) {
  return a.role == b.role && std::abs(a.seconds - b.seconds) <= 0.5 && std::abs(a.from - b.from) <= 0.0005 &&
         std::abs(a.to - b.to) <= 0.0005 && a.cadence == b.cadence && a.isFree() == b.isFree() &&
         a.heartZone == b.heartZone;
}

bool zwoPairable(const WorkoutStep& work, const WorkoutStep& rest) {
  return work.role == ZwoRole::work && rest.role == ZwoRole::rest && work.from == work.to &&
         rest.from == rest.to && !work.isFree() && !rest.isFree() && !work.heartZone && !rest.heartZone;
}

/// How many times the (work, rest) pair at `i` repeats; 0 when it is no pair.
std::size_t zwoPairRepeats(const std::vector<WorkoutStep>& steps, std::size_t i) {
  if (i + 1 >= steps.size() || !zwoPairable(steps[i], steps[i + 1])) return 0;
  std::size_t k = 1;
  while (i + 2 * k + 1 < steps.size() && zwoSameStep(steps[i + 2 * k], steps[i]) &&
         zwoSameStep(steps[i + 2 * k + 1], steps[i + 1])) {
    ++k;
  }
  return k;
}

std::string zwoWhole(std::int64_t value) {
  return formatInteger(value);
}

std::string zwoUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string zwoElementHead(const WorkoutZWO::Element& element) {
  std::string line = "<" + element.tag;
  for (const auto& [name, value] : element.attributes) {
    line += " " + name + "=\"" + WorkoutZWO::escaped(value) + "\"";
  }
  return line;
}

std::string zwoDescription(const Workout& workout) {
  std::string text = workout.summary();
  if (workout.note() && !workout.note()->empty()) {
    if (!text.empty()) text += ". ";
    text += *workout.note();
  }
  return text;
}

}  // namespace

std::string WorkoutZWO::fileName(const Workout& workout) {
  return workout.id() + ".zwo";
}

std::string WorkoutZWO::escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\n':
      case '\r':
      case '\t':
        out += ' ';
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string WorkoutZWO::secondsText(double seconds) {
  return zwoWhole(std::max<std::int64_t>(saturatingCast<std::int64_t>(std::round(seconds)), 1));
}

std::string WorkoutZWO::fractionText(double fraction) {
  const double rounded = std::round(fraction * 1000) / 1000;
  // Room for the widest fixed text of a double (309 digits and the sign).
  char buffer[400];
  const bool whole = rounded == std::trunc(rounded);
  const auto result =
      whole ? std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 1)
            : std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

std::vector<WorkoutZWO::TextEvent> WorkoutZWO::textEvents(const Workout& workout) {
  std::vector<TextEvent> events;
  const auto& steps = workout.steps();
  const auto& starts = workout.starts();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const WorkoutStep& step = steps[i];
    if (step.heartZone) {
      events.push_back({starts[i], "Heart rate zone " + zwoWhole(*step.heartZone)});
    }
    if (!step.calls || !(step.seconds > 0)) continue;
    for (const ScriptLine& line : *step.calls) {
      const std::optional<double> time = line.time(starts[i], step.seconds);
      if (!time || !(*time >= 0 && *time < workout.duration())) continue;
      std::string message = line.call.text;
      if (line.call.detail && !line.call.detail->empty()) {
        if (!message.empty()) message += " · ";
        message += *line.call.detail;
      }
      events.push_back({*time, std::move(message)});
    }
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const TextEvent& a, const TextEvent& b) { return a.time < b.time; });
  return events;
}

WorkoutZWO::Element WorkoutZWO::element(const WorkoutStep& step, double start) {
  Element element;
  element.start = start;
  element.seconds = step.seconds;
  auto& attributes = element.attributes;
  attributes.emplace_back("Duration", secondsText(step.seconds));
  const bool isFlat = step.from == step.to;
  if (step.isFree()) {
    const bool maxEffort =
        step.role == ZwoRole::work && (step.cue == WorkoutStep::Cue::sprint || step.seconds <= 30);
    element.tag = maxEffort ? "MaxEffort" : "FreeRide";
  } else if ((step.role == ZwoRole::cooldown || step.role == ZwoRole::warmup) && !isFlat) {
    // The order is kept: PowerLow is where the step starts, even when higher.
    element.tag = step.role == ZwoRole::cooldown ? "Cooldown" : "Warmup";
    attributes.emplace_back("PowerLow", fractionText(step.from));
    attributes.emplace_back("PowerHigh", fractionText(step.to));
  } else if (isFlat) {
    element.tag = "SteadyState";
    attributes.emplace_back("Power", fractionText(step.from));
  } else {
    element.tag = "Ramp";
    attributes.emplace_back("PowerLow", fractionText(step.from));
    attributes.emplace_back("PowerHigh", fractionText(step.to));
  }
  if (step.cadence) attributes.emplace_back("Cadence", zwoWhole(*step.cadence));
  return element;
}

std::vector<WorkoutZWO::Element> WorkoutZWO::elements(const Workout& workout) {
  std::vector<Element> out;
  const auto& steps = workout.steps();
  const auto& starts = workout.starts();
  std::size_t i = 0;
  while (i < steps.size()) {
    const std::size_t k = zwoPairRepeats(steps, i);
    if (k < 2) {
      out.push_back(element(steps[i], starts[i]));
      ++i;
      continue;
    }
    const WorkoutStep& work = steps[i];
    const WorkoutStep& rest = steps[i + 1];
    Element intervals;
    intervals.tag = "IntervalsT";
    intervals.start = starts[i];
    intervals.seconds = (work.seconds + rest.seconds) * static_cast<double>(k);
    intervals.attributes = {
        {"Repeat", formatInteger(k)},
        {"OnDuration", secondsText(work.seconds)},
        {"OffDuration", secondsText(rest.seconds)},
        {"OnPower", fractionText(work.from)},
        {"OffPower", fractionText(rest.from)},
    };
    if (work.cadence) intervals.attributes.emplace_back("Cadence", zwoWhole(*work.cadence));
    if (rest.cadence) intervals.attributes.emplace_back("CadenceResting", zwoWhole(*rest.cadence));
    out.push_back(std::move(intervals));
    i += 2 * k;
  }
  return out;
}

Data WorkoutZWO::encode(const Workout& workout, std::string_view author) {
  std::string text;
  const auto line = [&text](std::string_view content) {
    text += content;
    text += '\n';
  };
  line("<workout_file>");
  line("    <author>" + escaped(author) + "</author>");
  line("    <name>" + escaped(workout.name()) + "</name>");
  line("    <description>" + escaped(zwoDescription(workout)) + "</description>");
  line("    <sportType>bike</sportType>");
  line("    <tags>");
  line("        <tag name=\"" + escaped(zwoUpperAscii(WorkoutFile::focusName(workout.focus()))) + "\"/>");
  line("    </tags>");
  line("    <workout>");
  const std::vector<TextEvent> events = textEvents(workout);
  for (const Element& element : elements(workout)) {
    const double end = element.start + element.seconds;
    auto first = std::lower_bound(events.begin(), events.end(), element.start,
                                  [](const TextEvent& event, double time) { return event.time < time; });
    auto last = first;
    while (last != events.end() && last->time < end) ++last;
    const std::string head = "        " + zwoElementHead(element);
    if (first == last) {
      line(head + "/>");
      continue;
    }
    line(head + ">");
    for (auto event = first; event != last; ++event) {
      const auto offset = saturatingCast<std::int64_t>(std::floor(event->time - element.start));
      line("            <textevent timeoffset=\"" + zwoWhole(offset) + "\" message=\"" +
           escaped(event->message) + "\"/>");
    }
    line("        </" + element.tag + ">");
  }
  line("    </workout>");
  line("</workout_file>");
  return Data(text.begin(), text.end());
}

}  // namespace rivok
