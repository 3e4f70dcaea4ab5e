// The strict reader of workout files: it stops at the first problem and says
// where it is and what to write instead. It never repairs a file or returns
// part of a workout.


#include <algorithm>
#include <cmath>
#include <memory>

#include "RivokCore/Workout/TrimmedText.hpp"
#include "RivokCore/Workout/WorkoutFile.hpp"
#include "RivokCore/Workout/WorkoutOutline.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Text/Joined.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok {

namespace {

constexpr double largestNumber = 1e9;
constexpr std::size_t idLimit = 60;
constexpr std::size_t nameLimit = 60;
constexpr std::string_view tooLargeMessage =
    "The file is over 1 MiB; a workout file can be at most 1 MiB.";

std::string inQuotes(std::string_view key) {
  return "\"" + std::string(key) + "\"";
}

/// Characters as the rider sees them (grapheme clusters).
std::size_t characterCount(std::string_view text) { return graphemeCount(text); }

bool isLineBreak(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

/// White space and line breaks.
std::string trimmedAll(std::string_view text) {
  return trimmedWhitespace(text);
}

/// Spaces and tabs only: line breaks stay.
std::string trimmedSpaces(std::string_view text) {
  return trimmedWhere(text, [](char32_t c) { return isUnicodeWhiteSpace(c) && !isLineBreak(c); });
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
  std::size_t at = 0;
  while ((at = text.find(what, at)) != std::string::npos) {
    text.replace(at, what.size(), with);
    at += with.size();
  }
}

/// One part of an "m:ss" text; nothing when it is not a whole number of digits.
std::optional<std::int64_t> clockPart(std::string_view raw) {
  std::string part = trimmedSpaces(raw);
  std::string_view digits = part;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+') return std::nullopt;
  return parseInt64(digits);
}

enum class ClockText { ok, tooLarge, invalid };

/// An "m:ss" or "h:mm:ss" text folded into seconds.
ClockText parseClock(std::string_view text, double& seconds) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) return ClockText::invalid;
  double total = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::optional<std::int64_t> part = clockPart(parts[i]);
    if (!part || *part < 0 || (i > 0 && *part >= 60)) return ClockText::invalid;
    // Folded in doubles so that a huge first part cannot overflow; anything
    // that large is refused below anyway.
    total = total * 60 + static_cast<double>(*part);
  }
  if (total > largestNumber) return ClockText::tooLarge;
  seconds = total;
  return ClockText::ok;
}

/// The clock text of a whole workout for the length problem, always with
/// ASCII digits: problem texts are not localised.
std::string clockText(double seconds) {
  const auto s = static_cast<std::int64_t>(std::round(std::max(seconds, 0.0)));
  auto two = [](std::int64_t v) {
    std::string t = formatInteger(v);
    return t.size() < 2 ? "0" + t : t;
  };
  if (s < 3600) return formatInteger(s / 60) + ":" + two(s % 60);
  return formatInteger(s / 3600) + ":" + two(s % 3600 / 60) + ":" + two(s % 60);
}

bool isValidId(std::string_view id) {
  if (id.empty() || id.size() > idLimit) return false;
  bool afterHyphen = true;  // the start behaves like a hyphen: a run must follow
  for (char c : id) {
    if (c == '-') {
      if (afterHyphen) return false;
      afterHyphen = true;
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      afterHyphen = false;
    } else {
      return false;
    }
  }
  return !afterHyphen;
}

// MARK: Steps

/// One step object as read, before it is repeated.
struct Template {
  WorkoutStep step;
  std::optional<std::vector<ScriptLine>> calls;
  std::optional<std::vector<ScriptLine>> first;
  std::optional<std::vector<ScriptLine>> last;

  /// The step for repetition `rep` of `reps`; `lastRep` is the repetition that
  /// takes the last calls (one earlier for steps between repetitions).
  WorkoutStep make(int rep, int reps, std::optional<int> set, int lastRep) const {
    WorkoutStep out = step;
    const std::optional<std::vector<ScriptLine>>* chosen = &calls;
    if (rep == lastRep && last) {
      chosen = &last;
    } else if (rep == 1 && first) {
      chosen = &first;
    }
    if (*chosen) {
      std::vector<ScriptLine> lines = **chosen;
      const std::string repText = formatInteger(rep);
      const std::string repsText = formatInteger(reps);
      auto fill = [&](std::string& text) {
        replaceAll(text, "{rep}", repText);
        replaceAll(text, "{reps}", repsText);
      };
      for (ScriptLine& line : lines) {
        fill(line.call.text);
        if (line.call.detail) fill(*line.call.detail);
        if (line.call.spoken) fill(*line.call.spoken);
      }
      out.calls = std::move(lines);
    }
    if (out.role == WorkoutStep::Role::work) out.set = set;
    return out;
  }
};

class StepReader {
 public:
  explicit StepReader(bool allowRamp) : allowRamp_(allowRamp) {}

  std::vector<WorkoutStep> readSteps(const JSONValue::Array& elements) {
    std::vector<WorkoutStep> steps;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const std::string location = "step " + formatInteger(i + 1);
      WorkoutFile::ObjectReader reader(objectAt(elements[i], location, stepShape), location);
      const std::optional<std::string> type = reader.readString("type");
      if (type == "set") {
        std::vector<WorkoutStep> unfolded = readSet(reader);
        steps.insert(steps.end(), unfolded.begin(), unfolded.end());
      } else {
        steps.push_back(readStep(reader, false).make(1, 1, std::nullopt, 1));
      }
      reader.checkUnknownKeys();
    }
    return steps;
  }

 private:
  static constexpr std::string_view stepShape = " should be an object, { \"type\": \u2026 }.";
  static constexpr std::string_view callShape = " should be an object, { \"at\": 0, \"text\": \u2026 }.";

  static const JSONObject& objectAt(const JSONValue& element, const std::string& location,
                                    std::string_view shape) {
    const JSONObject* object = element.ifObject();
    if (object == nullptr) throw WorkoutFile::Problem(location + std::string(shape));
    return *object;
  }

  std::vector<Template> readSetElements(const JSONValue::Array& elements, const std::string& prefix) {
    std::vector<Template> templates;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const std::string location = prefix + formatInteger(i + 1);
      WorkoutFile::ObjectReader reader(objectAt(elements[i], location, stepShape), location);
      if (reader.readString("type") == "set") reader.fail("a set can't hold another set.");
      templates.push_back(readStep(reader, true));
      reader.checkUnknownKeys();
    }
    return templates;
  }

  std::vector<WorkoutStep> readSet(WorkoutFile::ObjectReader& reader) {
    const std::int64_t reps = reader.readInt("repeat").value_or(1);
    if (reps < 1 || reps > WorkoutFile::mostReps) reader.fail("\"repeat\" should be from 1 to 50.");
    const JSONValue::Array* stepList = reader.readList("steps");
    if (stepList == nullptr || stepList->empty()) {
      reader.fail("a set needs \"steps\": what to ride each time round.");
    }
    const std::vector<Template> body = readSetElements(*stepList, reader.location() + ", step ");
    std::vector<Template> between;
    if (const JSONValue::Array* list = reader.readList("between")) {
      between = readSetElements(*list, reader.location() + ", between step ");
    }
    bool hasWork = false;
    for (const Template& t : body) hasWork = hasWork || t.step.role == WorkoutStep::Role::work;
    if (!hasWork) reader.fail("a set needs at least one \"work\" step.");

    const int set = nextSet_++;
    const int n = static_cast<int>(reps);
    std::vector<WorkoutStep> steps;
    for (int r = 1; r <= n; ++r) {
      for (const Template& t : body) steps.push_back(t.make(r, n, set, n));
      if (r < n) {
        for (const Template& t : between) steps.push_back(t.make(r, n, set, n - 1));
      }
    }
    return steps;
  }

  Template readStep(WorkoutFile::ObjectReader& reader, bool inSet) {
    using Role = WorkoutStep::Role;
    const std::string typeNames = joined(WorkoutFile::stepTypes(), ", ");
    const std::optional<std::string> type = reader.readString("type");
    if (!type) reader.fail("needs a \"type\": " + typeNames + ".");
    const std::optional<Role> role = enumFromRaw<Role>(*type);
    if (!role) reader.fail("unknown type " + inQuotes(*type) + ". Use " + typeNames + ".");
    if (*role == Role::ramp && !allowRamp_) {
      reader.fail("\"ramp\" steps belong to the ramp test (\"test\": \"ramp\").");
    }

    const std::optional<double> duration = reader.readDuration("duration");
    if (!duration || *duration <= 0) {
      reader.fail("needs a \"duration\": seconds (90) or minutes and seconds (\"1:30\").");
    }

    const std::optional<double> power = reader.readNumber("power");
    const std::optional<double> from = reader.readNumber("from");
    const std::optional<double> to = reader.readNumber("to");
    const bool single = power && !from && !to;
    const bool ramp = !power && from && to;
    if (!single && !ramp) {
      reader.fail(
          "give either \"power\" (one target) or \"from\" and \"to\" (a ramp), as a percentage "
          "of FTP.");
    }
    const double start = single ? *power : *from;
    const double end = single ? *power : *to;
    for (double value : {start, end}) {
      if (value < WorkoutFile::powerRangeLow || value > WorkoutFile::powerRangeHigh) {
        reader.fail("a target of " + WorkoutFile::number(value) +
                    "% is out of range: use 20 to 300 (percent of FTP, so 95 not 0.95).");
      }
    }

    WorkoutStep step;
    step.role = *role;
    step.seconds = *duration;
    step.from = start / 100;
    step.to = end / 100;

    step.cue = WorkoutFile::defaultCue(*role);
    if (const std::optional<std::string> cue = reader.readString("cue")) {
      const std::optional<WorkoutStep::Cue> known = enumFromRaw<WorkoutStep::Cue>(*cue);
      if (!known) {
        reader.fail("unknown cue " + inQuotes(*cue) + ". Use " + joined(WorkoutFile::cues(), ", ") + ".");
      }
      step.cue = *known;
    }
    if (const std::optional<std::int64_t> cadence = reader.readInt("cadence")) {
      if (*cadence < WorkoutFile::cadenceRangeLow || *cadence > WorkoutFile::cadenceRangeHigh) {
        reader.fail("a cadence of " + formatInteger(*cadence) + " rpm is out of range (30 to 200).");
      }
      step.cadence = static_cast<int>(*cadence);
    }
    if (const std::optional<std::int64_t> zone = reader.readInt("heartZone")) {
      if (*zone < WorkoutFile::heartZoneLow || *zone > WorkoutFile::heartZoneHigh) {
        reader.fail("\"heartZone\" should be a heart-rate zone from 1 to 5.");
      }
      step.heartZone = static_cast<int>(*zone);
    }
    if (*role == Role::ramp) ++ramps_;
    step.label = reader.readString("label").value_or(WorkoutFile::defaultLabel(*role, step.cue, ramps_));
    step.free = reader.readBool("free");

    Template result;
    result.calls = readCalls(reader, "calls", ", call ", *role);
    result.first = readCalls(reader, "firstCalls", ", firstCalls ", *role);
    result.last = readCalls(reader, "lastCalls", ", lastCalls ", *role);
    if (!inSet && (result.first || result.last)) {
      reader.fail("\"firstCalls\" and \"lastCalls\" belong to steps in a set.");
    }
    result.step = std::move(step);
    return result;
  }

  std::optional<std::vector<ScriptLine>> readCalls(WorkoutFile::ObjectReader& reader, std::string_view key,
                                                   std::string_view name, WorkoutStep::Role role) {
    const JSONValue::Array* list = reader.readList(key);
    if (list == nullptr) return std::nullopt;
    std::vector<ScriptLine> lines;
    for (std::size_t i = 0; i < list->size(); ++i) {
      const std::string location = reader.location() + std::string(name) + formatInteger(i + 1);
      WorkoutFile::ObjectReader call(objectAt((*list)[i], location, callShape), location);
      lines.push_back(readCall(call, role));
    }
    return lines;
  }

  static ScriptLine readCall(WorkoutFile::ObjectReader& reader, WorkoutStep::Role role) {
    using Kind = ScriptLine::Anchor::Kind;
    struct Option {
      std::string_view key;
      Kind kind;
      std::optional<double> seconds;
    };
    Option options[] = {{"at", Kind::start, {}}, {"toGo", Kind::end, {}}, {"before", Kind::ahead, {}}};
    for (Option& option : options) option.seconds = reader.readDuration(option.key);
    int given = 0;
    ScriptLine line;
    for (const Option& option : options) {
      if (!option.seconds) continue;
      if (*option.seconds < 0) reader.fail(inQuotes(option.key) + " can't be negative.");
      ++given;
      line.anchor = {option.kind, *option.seconds};
    }
    if (given != 1) {
      reader.fail(
          "give exactly one of \"at\" (seconds after the step starts), \"toGo\" (before it ends) "
          "or \"before\" (before it starts).");
    }
    CoachCall::Style style = WorkoutFile::defaultStyle(role, line.anchor);
    if (const std::optional<std::string> name = reader.readString("style")) {
      const std::optional<CoachCall::Style> known = enumFromRaw<CoachCall::Style>(*name);
      if (!known) {
        reader.fail("unknown style " + inQuotes(*name) + ". Use go, push, info, relax, done.");
      }
      style = *known;
    }
    line.call = readCallText(reader, style);
    reader.checkUnknownKeys();
    return line;
  }

 public:
  static CoachCall readCallText(WorkoutFile::ObjectReader& reader, CoachCall::Style style) {
    CoachCall call;
    call.style = style;
    const std::optional<std::string> text = reader.readString("text");
    call.text = text ? trimmedSpaces(*text) : std::string();
    if (call.text.empty()) reader.fail("needs \"text\": the big words on screen.");
    if (const std::size_t n = characterCount(call.text); n > WorkoutFile::titleLimit) {
      reader.fail("\"text\" is " + formatInteger(n) + " characters; keep it to about 22 (40 at most).");
    }
    call.detail = reader.readString("detail");
    if (call.detail) {
      if (const std::size_t n = characterCount(*call.detail); n > WorkoutFile::detailLimit) {
        reader.fail("\"detail\" is " + formatInteger(n) + " characters; keep it to about 48 (100 at most).");
      }
    }
    call.spoken = reader.readString("say");
    if (call.spoken) {
      if (const std::size_t n = characterCount(*call.spoken); n > WorkoutFile::spokenLimit) {
        reader.fail("\"say\" is " + formatInteger(n) + " characters; keep it to a sentence or two.");
      }
    }
    return call;
  }

 private:
  bool allowRamp_;
  int nextSet_ = 1;
  int ramps_ = 0;
};

/// The parsed document, or the "Not valid JSON" problem. Riders edit these
/// files by hand, so what common editors write is read: one UTF-8 byte-order
/// mark before the text (it holds no line feed, so line notes stay the same),
/// and a key written twice in one object, whose last value counts.
JSONValue parseDocument(ByteView bytes) {
  static constexpr std::string_view advice = ": check for a missing comma, quote or bracket.";
  static constexpr std::uint8_t byteOrderMark[] = {0xEF, 0xBB, 0xBF};
  if (bytes.size() >= 3 && std::equal(bytes.begin(), bytes.begin() + 3, byteOrderMark)) {
    bytes = bytes.subspan(3);
  }
  JSONValue document;
  try {
    // No string limit of the reader's own: the file's size limit is the only
    // one, so a long note is not mistaken for broken JSON.
    JSONParseLimits limits;
    limits.stringBytes = static_cast<std::int64_t>(WorkoutFile::maxFileBytes);
    limits.lastRepeatedKeyWins = true;
    document = JSONValue::parse(bytes, limits);
  } catch (const JSONParseError& error) {
    // The strict reader counts lines by line feeds, as the line note does.
    throw WorkoutFile::Problem("Not valid JSON (line " + formatInteger(error.line) + ")" +
                               std::string(advice));
  }
  if (document.kind() != JSONValue::Kind::object && document.kind() != JSONValue::Kind::array) {
    // Only an object or a list may stand at the top: a lone value is a
    // syntax error at its first character.
    std::size_t at = 0;
    while (at < bytes.size() &&
           (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\n' || bytes[at] == '\r')) {
      ++at;
    }
    throw WorkoutFile::Problem("Not valid JSON" + WorkoutFile::jsonErrorLineNote(at, bytes) +
                               std::string(advice));
  }
  return document;
}

}  // namespace

// MARK: ObjectReader

WorkoutFile::ObjectReader::ObjectReader(const JSONObject& object, std::string location)
    : object_(&object), location_(std::move(location)) {}

void WorkoutFile::ObjectReader::fail(const std::string& message) const {
  throw Problem(prefixLocation(message, location_));
}

const JSONValue* WorkoutFile::ObjectReader::readField(std::string_view key) {
  if (seen_.find(key) == seen_.end()) seen_.emplace(key);
  const JSONValue* value = object_->find(key);
  return value == nullptr || value->isNull() ? nullptr : value;
}

std::optional<std::string> WorkoutFile::ObjectReader::readString(std::string_view key) {
  const JSONValue* value = readField(key);
  if (value == nullptr) return std::nullopt;
  const std::string* text = value->ifString();
  if (text == nullptr) fail(inQuotes(key) + " should be text in quotes.");
  return *text;
}

std::optional<double> WorkoutFile::ObjectReader::readNumber(std::string_view key) {
  const JSONValue* value = readField(key);
  if (value == nullptr) return std::nullopt;
  const std::optional<double> number = value->ifNumber();
  if (!number) fail(inQuotes(key) + " should be a number.");
  if (std::fabs(*number) > largestNumber) fail(inQuotes(key) + " is out of range.");
  return number;
}

std::optional<std::int64_t> WorkoutFile::ObjectReader::readInt(std::string_view key) {
  const std::optional<double> number = readNumber(key);
  if (!number) return std::nullopt;
  if (std::trunc(*number) != *number) fail(inQuotes(key) + " should be a whole number.");
  return static_cast<std::int64_t>(*number);  // within 1e9, so exact
}

std::optional<bool> WorkoutFile::ObjectReader::readBool(std::string_view key) {
  const JSONValue* value = readField(key);
  if (value == nullptr) return std::nullopt;
  const std::optional<bool> flag = value->ifBool();
  if (!flag) fail(inQuotes(key) + " should be true or false.");
  return flag;
}

const JSONValue::Array* WorkoutFile::ObjectReader::readList(std::string_view key) {
  const JSONValue* value = readField(key);
  if (value == nullptr) return nullptr;
  const JSONValue::Array* list = value->ifArray();
  if (list == nullptr) fail(inQuotes(key) + " should be a list, [ \u2026 ].");
  return list;
}

const JSONObject* WorkoutFile::ObjectReader::readObject(std::string_view key) {
  const JSONValue* value = readField(key);
  if (value == nullptr) return nullptr;
  const JSONObject* object = value->ifObject();
  if (object == nullptr) fail(inQuotes(key) + " should be an object, { \u2026 }.");
  return object;
}

std::optional<double> WorkoutFile::ObjectReader::readDuration(std::string_view key) {
  const JSONValue* value = readField(key);
  if (value == nullptr) return std::nullopt;
  if (const std::optional<double> number = value->ifNumber()) {
    if (std::fabs(*number) > largestNumber) fail(inQuotes(key) + " is out of range.");
    return number;
  }
  if (const std::string* text = value->ifString()) {
    double seconds = 0;
    switch (parseClock(*text, seconds)) {
      case ClockText::ok:
        return seconds;
      case ClockText::tooLarge:
        fail(inQuotes(key) + " is out of range.");
      case ClockText::invalid:
        break;
    }
  }
  fail(inQuotes(key) + " should be seconds (90) or minutes and seconds (\"1:30\").");
}

void WorkoutFile::ObjectReader::checkUnknownKeys() const {
  std::vector<std::string> unknown;
  for (const auto& [key, value] : *object_) {  // ascending by key bytes
    if (seen_.find(key) == seen_.end()) unknown.push_back(inQuotes(key));
  }
  if (unknown.empty()) return;
  if (unknown.size() == 1) fail("unknown field " + unknown.front() + ".");
  fail("unknown fields " + joined(unknown, ", ") + ".");
}

// MARK: decode

WorkoutFile::Entry WorkoutFile::decode(ByteView bytes, Workout::Origin origin) {
  if (bytes.size() > maxFileBytes) {
    throw Problem(std::string(tooLargeMessage));
  }
  const JSONValue document = parseDocument(bytes);
  const JSONObject* object = document.ifObject();
  if (object == nullptr) throw Problem("Should be one JSON object, { \u2026 }, holding a workout.");
  ObjectReader reader(*object, "");

  if (reader.readString("format") != format) {
    reader.fail("Not a Rivok workout: it needs \"format\": \"rivok-workout\".");
  }
  const std::optional<std::int64_t> fileVersion = reader.readInt("version");
  if (!fileVersion) reader.fail("Needs \"version\": 1.");
  if (*fileVersion > version) {
    reader.fail("Written for a newer Rivok (version " + formatInteger(*fileVersion) +
                "); this one reads version 1.");
  }
  if (*fileVersion < version) {
    reader.fail("Has \"version\": " + formatInteger(*fileVersion) + "; the first version is 1.");
  }

  const std::optional<std::string> id = reader.readString("id");
  if (!id) reader.fail("Needs an \"id\", like \"my-hill-repeats\".");
  if (!isValidId(*id)) {
    reader.fail("The id " + inQuotes(*id) +
                " won't do: use lowercase letters, digits and single hyphens, like "
                "\"my-hill-repeats\".");
  }

  const std::string name = trimmedAll(reader.readString("name").value_or(""));
  if (name.empty()) reader.fail("Needs a \"name\", like \"My Hill Repeats\".");
  if (characterCount(name) > nameLimit) reader.fail("The name is over 60 characters.");

  const std::optional<std::string> test = reader.readString("test");
  if (test && *test != "ramp") reader.fail("\"test\" can only be \"ramp\" (the FTP ramp test).");
  const bool isRampTest = test.has_value();

  std::optional<Workout::Focus> focus;
  if (const std::optional<std::string> focusText = reader.readString("focus")) {
    focus = focusNamed(*focusText);
    if (!focus) {
      std::vector<std::string> names;
      for (Workout::Focus f : allCases<Workout::Focus>()) names.emplace_back(focusName(f));
      reader.fail("unknown focus " + inQuotes(*focusText) + ". Use one of: " + joined(names, ", ") + ".");
    }
  }

  const std::optional<std::string> summary = reader.readString("summary");
  const std::optional<std::string> note = reader.readString("note");
  const std::optional<std::int64_t> order = reader.readInt("order");

  const JSONValue::Array* stepList = reader.readList("steps");
  if (stepList == nullptr || stepList->empty()) {
    reader.fail("Needs \"steps\": a list of at least one step.");
  }
  StepReader steps(isRampTest);
  std::vector<WorkoutStep> unfolded = steps.readSteps(*stepList);

  double total = 0;
  for (const WorkoutStep& step : unfolded) total += step.seconds;
  if (total > longest) {
    reader.fail("It's " + clockText(total) + " long; a workout can be up to six hours.");
  }

  std::optional<CoachCall> finish;
  if (const JSONObject* finishObject = reader.readObject("finish")) {
    ObjectReader finishReader(*finishObject, "finish");
    finish = StepReader::readCallText(finishReader, CoachCall::Style::done);
    finishReader.checkUnknownKeys();
  }
  reader.checkUnknownKeys();

  std::vector<WorkoutStep> numbered = Workout::numbered(std::move(unfolded));
  const Workout::Focus workoutFocus =
      isRampTest ? Workout::Focus::test : focus.value_or(Workout::focusOf(numbered));
  const Workout::Origin workoutOrigin = isRampTest ? Workout::Origin::test : origin;
  Workout workout(*id, name, workoutFocus, summary.value_or(""), std::move(numbered), workoutOrigin, note,
                  finish);
  if (!summary) {
    // Only the generated summary is taken; the focus stays as worked out above.
    workout = Workout(workout.id(), workout.name(), workout.focus(), described(workout).summary(),
                      workout.steps(), workout.origin(), workout.note(), workout.finish());
  }
  return Entry{std::move(workout), order};
}

WorkoutFile::Entry WorkoutFile::readFile(const std::filesystem::path& path, Workout::Origin origin) {
  Data bytes;
  try {
    bytes = readFileBounded(path, maxFileBytes);
  } catch (const FileError& error) {
    if (error.kind() == FileErrorKind::tooLarge) {
      throw Problem(std::string(tooLargeMessage));
    }
    throw;
  }
  return decode(bytes, origin);
}

}  // namespace rivok
