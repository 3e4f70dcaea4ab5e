#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokCore/Workout/Workout.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokCore/Workout/WorkoutCatalog.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {

namespace {

std::string indexed(const std::string& path, std::size_t index) {
  return JSONValue::elementPath(path, index);
}

void putOptionalInteger(RecordWriter& writer, std::string_view key,
                        const std::optional<int>& value) {
  if (value) writer.putInteger(key, *value);
}

}  // namespace

// MARK: CoachCall

int CoachCall::priority(Style style) {
  switch (style) {
    case Style::go:
      return 3;
    case Style::push:
      return 2;
    case Style::info:
      return 0;
    case Style::relax:
      return 1;
    case Style::done:
      return 4;
  }
  return 0;
}

CoachCall CoachCall::go(std::string text, std::optional<std::string> detail, std::optional<std::string> say) {
  return {std::move(text), std::move(detail), Style::go, std::move(say)};
}

CoachCall CoachCall::push(std::string text, std::optional<std::string> detail,
                          std::optional<std::string> say) {
  return {std::move(text), std::move(detail), Style::push, std::move(say)};
}

CoachCall CoachCall::info(std::string text, std::optional<std::string> detail,
                          std::optional<std::string> say) {
  return {std::move(text), std::move(detail), Style::info, std::move(say)};
}

CoachCall CoachCall::relax(std::string text, std::optional<std::string> detail,
                           std::optional<std::string> say) {
  return {std::move(text), std::move(detail), Style::relax, std::move(say)};
}

CoachCall CoachCall::done(std::string text, std::optional<std::string> detail,
                          std::optional<std::string> say) {
  return {std::move(text), std::move(detail), Style::done, std::move(say)};
}

Json CoachCall::toJson() const {
  RecordWriter writer("call");
  writer.putText("text", text);
  if (detail) writer.putText("detail", *detail);
  writer.putText("style", rawValue(style));
  if (spoken) writer.putText("spoken", *spoken);
  return std::move(writer).take();
}

CoachCall CoachCall::fromJson(const Json& object, std::string context) {
  RecordReader reader(object, std::move(context));
  CoachCall call;
  call.text = reader.require<std::string>("text");
  call.detail = reader.optional<std::string>("detail");
  call.style = reader.requireCase<Style>("style");
  call.spoken = reader.optional<std::string>("spoken");
  return call;
}

// MARK: ScriptLine

ScriptLine ScriptLine::at(double seconds, CoachCall call) {
  return {{Anchor::Kind::start, seconds}, std::move(call)};
}

ScriptLine ScriptLine::toGo(double seconds, CoachCall call) {
  return {{Anchor::Kind::end, seconds}, std::move(call)};
}

ScriptLine ScriptLine::ahead(double seconds, CoachCall call) {
  return {{Anchor::Kind::ahead, seconds}, std::move(call)};
}

std::optional<double> ScriptLine::time(double start, double seconds) const {
  if (!(seconds > 0)) return std::nullopt;
  const double t = anchor.seconds;
  switch (anchor.kind) {
    case Anchor::Kind::start:
      // A line must begin more than 2 s before its step ends.
      if (t == 0 || t < seconds - 2) return start + t;
      return std::nullopt;
    case Anchor::Kind::end:
      if (t <= seconds - 3) return start + seconds - t;
      return std::nullopt;
    case Anchor::Kind::ahead:
      return start - t;
  }
  return std::nullopt;
}

Json ScriptLine::toJson() const {
  Json seconds = Json::object();
  putNumber(seconds, "_0", anchor.seconds);
  Json anchorObject = Json::object();
  anchorObject[std::string(rawValue(anchor.kind))] = std::move(seconds);
  RecordWriter writer("line");
  writer.putJson("anchor", std::move(anchorObject));
  writer.putJson("call", call.toJson());
  return std::move(writer).take();
}

ScriptLine ScriptLine::fromJson(const Json& object, std::string context) {
  RecordReader reader(object, std::move(context));
  RecordReader anchorReader = reader.object("anchor");
  std::optional<Anchor::Kind> kind;
  int found = 0;
  for (const auto& entry : EnumTraits<Anchor::Kind>::table) {
    if (anchorReader.json().contains(std::string(entry.second))) {
      kind = entry.first;
      ++found;
    }
  }
  if (found != 1) reader.fail("anchor", "Invalid number of keys found, expected one.");
  const std::string_view key = rawValue(*kind);
  ScriptLine line;
  line.anchor.kind = *kind;
  line.anchor.seconds = anchorReader.object(key).require<double>("_0");
  const Json* call = reader.find("call");
  if (call == nullptr) reader.fail("call", "missing");
  line.call = CoachCall::fromJson(*call, reader.pathOf("call"));
  return line;
}

// MARK: WorkoutStep

double WorkoutStep::pct(double t) const {
  if (!(seconds > 0)) return from;
  const double x = std::clamp(t / seconds, 0.0, 1.0);
  return from + (to - from) * x;
}

bool WorkoutStep::isShortFree() const {
  return isFree() && role == Role::work && seconds <= 30;
}

bool WorkoutStep::isLastRepOfSet() const {
  return rep && repCount && *rep == *repCount;
}

std::string WorkoutStep::title() const { return trData(label); }

Json WorkoutStep::toJson() const {
  RecordWriter writer("step");
  writer.putText("role", rawValue(role));
  writer.putNumber("seconds", seconds);
  writer.putNumber("from", from);
  writer.putNumber("to", to);
  writer.putText("cue", rawValue(cue));
  putOptionalInteger(writer, "cadence", cadence);
  writer.putText("label", label);
  if (free) writer.putBool("free", *free);
  putOptionalInteger(writer, "heartZone", heartZone);
  putOptionalInteger(writer, "rep", rep);
  putOptionalInteger(writer, "repCount", repCount);
  putOptionalInteger(writer, "set", set);
  putOptionalInteger(writer, "setCount", setCount);
  putOptionalInteger(writer, "work", work);
  if (calls) {
    Json lines = Json::array();
    for (const auto& line : *calls) lines.push_back(line.toJson());
    writer.putJson("calls", std::move(lines));
  }
  return std::move(writer).take();
}

WorkoutStep WorkoutStep::fromJson(const Json& object, std::string context) {
  RecordReader reader(object, std::move(context));
  WorkoutStep step;
  step.role = reader.requireCase<Role>("role");
  step.seconds = reader.require<double>("seconds");
  // Step starts and ride stress are sums over the steps' lengths, so a
  // negative or non-finite length would corrupt every figure after it.
  if (!std::isfinite(step.seconds) || step.seconds < 0) {
    reader.fail("seconds", "must be a finite number of at least 0");
  }
  step.from = reader.require<double>("from");
  step.to = reader.require<double>("to");
  step.cue = reader.requireCase<Cue>("cue");
  step.cadence = reader.optional<int>("cadence");
  step.label = reader.require<std::string>("label");
  step.free = reader.optional<bool>("free");
  step.heartZone = reader.optional<int>("heartZone");
  step.rep = reader.optional<int>("rep");
  step.repCount = reader.optional<int>("repCount");
  step.set = reader.optional<int>("set");
  step.setCount = reader.optional<int>("setCount");
  step.work = reader.optional<int>("work");
  if (const Json* lines = reader.find("calls")) {
    if (!lines->is_array()) reader.fail("calls", "expected a list");
    const std::string path = reader.pathOf("calls");
    std::vector<ScriptLine> read;
    read.reserve(lines->size());
    for (std::size_t i = 0; i < lines->size(); ++i) {
      read.push_back(ScriptLine::fromJson((*lines)[i], indexed(path, i)));
    }
    step.calls = std::move(read);
  }
  return step;
}

// MARK: Workout

Workout::Workout(std::string id, std::string name, Focus focus, std::string summary,
                 std::vector<WorkoutStep> steps, Origin origin, std::optional<std::string> note,
                 std::optional<CoachCall> finish)
    : id_(std::move(id)),
      name_(std::move(name)),
      focus_(focus),
      summary_(std::move(summary)),
      steps_(std::move(steps)),
      origin_(origin),
      note_(std::move(note)),
      finish_(std::move(finish)) {
  starts_.reserve(steps_.size());
  double at = 0;
  for (const auto& step : steps_) {
    starts_.push_back(at);
    at += step.seconds;
  }
  duration_ = at;
}

bool Workout::operator==(const Workout& other) const {
  // starts and duration follow from the steps.
  return id_ == other.id_ && name_ == other.name_ && focus_ == other.focus_ &&
         summary_ == other.summary_ && steps_ == other.steps_ && origin_ == other.origin_ &&
         note_ == other.note_ && finish_ == other.finish_;
}

int Workout::minutes() const { return saturatingCast<int>(std::round(duration_ / 60.0)); }

double Workout::tss() const {
  if (!(duration_ > 0)) return 0;
  double sum = 0;
  for (const auto& step : steps_) {
    // A ramp is weighed at the middles of its six sixths.
    const int parts = step.from == step.to ? 1 : 6;
    for (int j = 0; j < parts; ++j) {
      const double p = step.from + (step.to - step.from) * (j + 0.5) / parts;
      sum += step.seconds * std::pow(p, 4.0) / parts;
    }
  }
  const double factor = std::pow(sum / duration_, 0.25);
  return factor * (duration_ / 3600.0 * factor) * 100.0;
}

double Workout::intensity() const {
  if (!(duration_ > 0)) return 0;
  return std::sqrt(tss() / (duration_ / 3600.0) / 100.0);
}

Workout::Stress Workout::stress() const { return stressOf(tss()); }

Workout::LengthBand Workout::lengthBand() const { return lengthBandOf(minutes()); }

int Workout::workCount() const {
  return saturatingCast<int>(static_cast<double>(std::count_if(
      steps_.begin(), steps_.end(),
      [](const WorkoutStep& step) { return step.role == WorkoutStep::Role::work; })));
}

std::string Workout::title() const {
  if (origin_ == Origin::library || origin_ == Origin::test) return trData(name_);
  return name_;
}

std::string Workout::subtitle() const {
  if (origin_ == Origin::library || origin_ == Origin::test) return trData(summary_);
  return summary_;
}

std::string Workout::why() const {
  if (note_ && !note_->empty()) return *note_;
  return rivok::why(focus_);
}

std::size_t Workout::stepIndex(double t) const {
  if (starts_.size() < 2) return 0;
  std::size_t low = 0;
  std::size_t high = starts_.size() - 1;
  while (low < high) {
    const std::size_t mid = (low + high + 1) / 2;
    if (t >= starts_[mid]) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

double Workout::pct(double t) const {
  if (steps_.empty()) return 0.6;
  const std::size_t i = stepIndex(t);
  return steps_[i].pct(t - starts_[i]);
}

std::optional<std::size_t> Workout::nextWork(double t) const {
  for (std::size_t j = stepIndex(t) + 1; j < steps_.size(); ++j) {
    if (steps_[j].role == WorkoutStep::Role::work) return j;
  }
  return std::nullopt;
}

std::vector<WorkoutStep> Workout::numbered(std::vector<WorkoutStep> steps) {
  using Role = WorkoutStep::Role;
  // Set numbers are only compared until they are renumbered 1…n, so they are
  // held wide: a stored set of INT_MAX must not overflow the next number.
  std::int64_t next = 1;
  for (const auto& step : steps) {
    if (step.set) next = std::max<std::int64_t>(next, std::int64_t{*step.set} + 1);
  }
  std::vector<std::int64_t> setOf(steps.size(), 0);
  std::vector<std::int64_t> distinct;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].role != Role::work) continue;
    // A lone effort is a set of its own.
    setOf[i] = steps[i].set ? std::int64_t{*steps[i].set} : next++;
    if (std::find(distinct.begin(), distinct.end(), setOf[i]) == distinct.end()) {
      distinct.push_back(setOf[i]);
    }
  }
  const int setCount = saturatingCast<int>(static_cast<double>(distinct.size()));
  std::vector<int> repsPerSet(distinct.size(), 0);
  std::vector<std::size_t> positionOf(steps.size(), 0);
  int efforts = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].role != Role::work) continue;
    const auto k = static_cast<std::size_t>(
        std::find(distinct.begin(), distinct.end(), setOf[i]) - distinct.begin());
    positionOf[i] = k;
    ++efforts;
    WorkoutStep& step = steps[i];
    step.set = static_cast<int>(k) + 1;
    step.setCount = setCount;
    step.rep = ++repsPerSet[k];
    step.work = efforts;
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].role == Role::work) steps[i].repCount = repsPerSet[positionOf[i]];
  }
  return steps;
}

Workout::LengthBand Workout::lengthBandOf(int minutes) {
  if (minutes < 36) return LengthBand::short_;
  if (minutes < 53) return LengthBand::medium;
  if (minutes < 68) return LengthBand::hour;
  if (minutes < 100) return LengthBand::long_;
  return LengthBand::epic;
}

Workout::Stress Workout::stressOf(double tss) {
  if (tss < 35) return Stress::light;
  if (tss < 60) return Stress::moderate;
  if (tss < 90) return Stress::hard;
  return Stress::veryHard;
}

const std::vector<Workout>& Workout::library() {
  return WorkoutCatalog::bundled().library;
}

const std::vector<int>& Workout::lengths() {
  static const std::vector<int> lengths = [] {
    std::vector<int> minutes;
    for (const auto& workout : library()) minutes.push_back(workout.minutes());
    std::sort(minutes.begin(), minutes.end());
    minutes.erase(std::unique(minutes.begin(), minutes.end()), minutes.end());
    return minutes;
  }();
  return lengths;
}

const Workout& Workout::rampTest() {
  static const Workout test = [] {
    if (const auto& bundled = WorkoutCatalog::bundled().rampTest) return *bundled;
    return Workout("ramp-test", "Ramp Test", Focus::test, "", {}, Origin::test);
  }();
  return test;
}

std::optional<Workout> Workout::find(std::string_view id) {
  if (rampTest().id() == id) return rampTest();
  for (const auto& workout : library()) {
    if (workout.id() == id) return workout;
  }
  return std::nullopt;
}

int Workout::rampThreshold(double bestMinute) {
  return saturatingCast<int>(std::round(bestMinute * rampFactor));
}

Json Workout::toJson() const {
  RecordWriter writer("workout");
  writer.putText("id", id_);
  writer.putText("name", name_);
  writer.putText("focus", rawValue(focus_));
  writer.putText("summary", summary_);
  Json steps = Json::array();
  for (const auto& step : steps_) steps.push_back(step.toJson());
  writer.putJson("steps", std::move(steps));
  writer.putText("origin", rawValue(origin_));
  if (note_) writer.putText("note", *note_);
  if (finish_) writer.putJson("finish", finish_->toJson());
  return std::move(writer).take();
}

Workout Workout::fromJson(const Json& object, std::string context) {
  RecordReader reader(object, std::move(context));
  auto id = reader.require<std::string>("id");
  auto name = reader.require<std::string>("name");
  const Json* stepsJson = reader.find("steps");
  if (stepsJson == nullptr) reader.fail("steps", "missing");
  if (!stepsJson->is_array()) reader.fail("steps", "expected a list");
  const std::string stepsPath = reader.pathOf("steps");
  std::vector<WorkoutStep> steps;
  steps.reserve(stepsJson->size());
  for (std::size_t i = 0; i < stepsJson->size(); ++i) {
    steps.push_back(WorkoutStep::fromJson((*stepsJson)[i], indexed(stepsPath, i)));
  }
  std::optional<CoachCall> finish;
  if (const Json* call = reader.find("finish")) {
    // A closing call that does not read falls back to the standard one.
    try {
      finish = CoachCall::fromJson(*call, reader.pathOf("finish"));
    } catch (const RecordError&) {
      finish.reset();
    }
  }
  return Workout(std::move(id), std::move(name), reader.lenientCase("focus", Focus::mixed),
                 reader.get<std::string>("summary", "", FieldMode::lenient), std::move(steps),
                 reader.lenientCase("origin", Origin::imported),
                 reader.optional<std::string>("note", FieldMode::lenient), std::move(finish));
}

}  // namespace rivok
