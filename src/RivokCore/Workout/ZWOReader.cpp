#include "RivokCore/Workout/ZWOReader.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

namespace {

using ZwoReadRole = WorkoutStep::Role;
using ZwoReadCue = WorkoutStep::Cue;

// Element and attribute names match in any letter case.
std::string zwoLowered(std::string_view name) {
  const bool ascii =
      std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) return lowercased(name, "");
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// An element's attributes by lower-cased name; when two names differ only in
// case, the first in the document counts.
class ZwoAttributes {
 public:
  explicit ZwoAttributes(std::span<const XmlAttribute> attributes) {
    for (const XmlAttribute& attribute : attributes) {
      std::string name = zwoLowered(attribute.name);
      const bool seen = std::any_of(entries_.begin(), entries_.end(),
                                    [&](const auto& entry) { return entry.first == name; });
      if (!seen) entries_.emplace_back(std::move(name), attribute.value);
    }
  }

  /// The attribute's value by the number rule; nothing when absent or unreadable.
  std::optional<double> number(std::string_view name) const {
    for (const auto& [key, value] : entries_) {
      if (key == name) return WorkoutImport::number(value);
    }
    return std::nullopt;
  }

  /// A whole number of at least 1, the fraction cut off.
  std::optional<int> cadence(std::string_view name) const {
    const std::optional<double> value = number(name);
    if (!value || !(*value >= 1)) return std::nullopt;
    return saturatingCast<int>(*value);
  }

 private:
  std::vector<std::pair<std::string, std::string_view>> entries_;
};

WorkoutStep zwoStep(ZwoReadRole role, double seconds, double from, double to, ZwoReadCue cue,
                    std::optional<int> cadence, std::string label) {
  WorkoutStep step;
  step.role = role;
  step.seconds = seconds;
  step.from = from;
  step.to = to;
  step.cue = cue;
  step.cadence = cadence;
  step.label = std::move(label);
  return step;
}

// A held or ramping target's step kind: a hard effort of at most an hour is
// work; an easy one is rest; anything else (a long block at 0.95, say) is
// steady riding.
WorkoutStep zwoByTarget(double m, double seconds, double from, double to, std::optional<int> cadence) {
  if (m >= 0.88 && seconds <= 3600) {
    return zwoStep(ZwoReadRole::work, seconds, from, to, ZwoReadCue::effort, cadence, Workout::zoneLabel(m));
  }
  if (m < 0.6) {
    return zwoStep(ZwoReadRole::rest, seconds, from, to, ZwoReadCue::steady, cadence, "Easy");
  }
  return zwoStep(ZwoReadRole::steady, seconds, from, to, ZwoReadCue::steady, cadence, Workout::zoneLabel(m));
}

}  // namespace

std::optional<WorkoutImport::Reading> ZWOReader::read(ByteView bytes) {
  ZWOReader reader;
  if (readXml(bytes, reader) || !reader.sawWorkout_) return std::nullopt;
  return std::move(reader.reading_);
}

void ZWOReader::elementStart(std::string_view rawName, std::span<const XmlAttribute> attributes) {
  text_.clear();
  const std::string name = zwoLowered(rawName);
  if (name == "workout") {
    inWorkout_ = true;
    sawWorkout_ = true;
    return;
  }
  if (!inWorkout_) return;

  const ZwoAttributes values(attributes);
  const double duration = values.number("duration").value_or(0);
  const std::optional<int> cadence = values.cadence("cadence");
  if (name == "warmup") {
    reading_.keep(zwoStep(ZwoReadRole::warmup, duration, values.number("powerlow").value_or(0.45),
                          values.number("powerhigh").value_or(0.7), ZwoReadCue::steady, cadence, "Warm up"));
  } else if (name == "cooldown") {
    // Written either way round by other applications; a cool-down falls.
    const double low = values.number("powerlow").value_or(0.6);
    const double high = values.number("powerhigh").value_or(0.4);
    reading_.keep(zwoStep(ZwoReadRole::cooldown, duration, std::max(low, high), std::min(low, high),
                          ZwoReadCue::steady, cadence, "Cool down"));
  } else if (name == "steadystate") {
    const double u = values.number("power").value_or(values.number("powerlow").value_or(0.6));
    reading_.keep(zwoByTarget(u, duration, u, u, cadence));
  } else if (name == "ramp") {
    const double low = values.number("powerlow").value_or(0.5);
    const double high = values.number("powerhigh").value_or(low);
    reading_.keep(zwoByTarget(std::max(low, high), duration, low, high, cadence));
  } else if (name == "intervalst") {
    ++set_;
    const double repeat = values.number("repeat").value_or(1);
    const int reps = std::clamp(saturatingCast<int>(repeat), 1, mostRepeats);
    const double on = values.number("onduration").value_or(60);
    const double off = values.number("offduration").value_or(60);
    const double onPower = values.number("onpower").value_or(values.number("powerhigh").value_or(1.0));
    const double offPower = values.number("offpower").value_or(values.number("powerlow").value_or(0.5));
    const std::optional<int> resting = values.cadence("cadenceresting");
    WorkoutStep effort = zwoStep(ZwoReadRole::work, on, onPower, onPower, ZwoReadCue::effort, cadence,
                                 Workout::zoneLabel(onPower));
    effort.set = set_;
    const WorkoutStep recovery =
        zwoStep(ZwoReadRole::rest, off, offPower, offPower, ZwoReadCue::steady, resting, "Easy");
    for (int r = 0; r < reps && !reading_.overLong; ++r) {
      reading_.keep(effort);
      if (off > 0) reading_.keep(recovery);
    }
  } else if (name == "freeride") {
    WorkoutStep step =
        zwoStep(ZwoReadRole::steady, duration, 0.65, 0.65, ZwoReadCue::steady, cadence, "Free ride");
    step.free = true;
    reading_.keep(std::move(step));
  } else if (name == "maxeffort") {
    ++set_;
    WorkoutStep step =
        zwoStep(ZwoReadRole::work, duration, 1.7, 1.7, ZwoReadCue::sprint, std::nullopt, "Max effort");
    step.free = true;
    step.set = set_;
    reading_.keep(std::move(step));
  }
}

void ZWOReader::elementEnd(std::string_view rawName) {
  const std::string name = zwoLowered(rawName);
  if (name == "workout") {
    inWorkout_ = false;
  } else if (name == "name") {
    if (!reading_.name) reading_.name = text_;
  } else if (name == "description") {
    if (!reading_.note) reading_.note = text_;
  }
  text_.clear();
}

void ZWOReader::characters(std::string_view text) {
  text_ += text;
}

}  // namespace rivok
