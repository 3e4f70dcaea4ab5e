#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokCore/Course/RoadProfile.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {

namespace {

// Raw samples before the start (16 × 5 m = 80 m, the lead-in) and the
// smoothing window's half-width in samples (± 30 m).
constexpr std::ptrdiff_t kRawLead = 16;
constexpr std::size_t kWindow = 6;
// The kept table starts 20 m (4 samples) before the start; sample 4 is 0 m.
constexpr std::size_t kKeptLead = 4;
// Metres over which a branch's missing height fades in before the rejoin.
constexpr double kFade = 150.0;
// Tolerance and minimum step when cutting runs.
constexpr double kCutEpsilon = 1e-9;
constexpr double kCutHair = 1e-6;

// The last `metres` of `runs`, padded in front when the runs are shorter.
std::vector<RoadProfile::Run> tail(const std::vector<RoadProfile::Run>& runs, double metres) {
  std::vector<RoadProfile::Run> reversed;
  double remaining = metres;
  for (auto it = runs.rbegin(); it != runs.rend() && remaining > 0; ++it) {
    const double take = std::min(remaining, it->length);
    reversed.push_back({take, it->grade});
    remaining -= take;
  }
  if (remaining > 0) {
    const double grade = reversed.empty() ? 0.0 : reversed.back().grade;
    reversed.push_back({remaining, grade});
  }
  return {reversed.rbegin(), reversed.rend()};
}

// The first `metres` of `runs`, padded at the end when the runs are shorter.
std::vector<RoadProfile::Run> head(const std::vector<RoadProfile::Run>& runs, double metres) {
  std::vector<RoadProfile::Run> pieces;
  double remaining = metres;
  for (auto it = runs.begin(); it != runs.end() && remaining > 0; ++it) {
    const double take = std::min(remaining, it->length);
    pieces.push_back({take, it->grade});
    remaining -= take;
  }
  if (remaining > 0) {
    const double grade = pieces.empty() ? 0.0 : pieces.back().grade;
    pieces.push_back({remaining, grade});
  }
  return pieces;
}

// One moving-average pass over the whole table; the window is cut short only
// at the table's ends.
void smooth(std::vector<double>& h) {
  const std::size_t n = h.size();
  std::vector<double> prefix(n + 1, 0.0);
  for (std::size_t j = 0; j < n; ++j) prefix[j + 1] = prefix[j] + h[j];
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t lo = i >= kWindow ? i - kWindow : 0;
    const std::size_t hi = std::min(i + kWindow, n - 1);
    h[i] = (prefix[hi + 1] - prefix[lo]) / static_cast<double>(hi - lo + 1);
  }
}


}  // namespace

// ---- Run ----

Json RoadProfile::Run::toJson() const {
  RecordWriter writer("run");
  writer.putNumber("length", length).putNumber("grade", grade);
  return std::move(writer).take();
}

RoadProfile::Run RoadProfile::Run::fromJson(const RecordReader& record) {
  return {record.require<double>("length"), record.require<double>("grade")};
}

// ---- RoadProfile ----

RoadProfile::RoadProfile() : RoadProfile({}, false) {}

RoadProfile::RoadProfile(const std::vector<Run>& runs, bool loop,
                         const std::optional<std::vector<Run>>& before,
                         const std::optional<std::vector<Run>>& after)
    : isLoop_(loop) {
  for (const Run& run : runs) {
    length_ += run.length;
    rise_ += run.length * (run.grade / 100);
  }

  std::vector<Run> leadIn;
  std::vector<Run> leadOut;
  if (loop) {
    leadIn = tail(runs, reach);
    leadOut = head(runs, reach);
  } else {
    leadIn = before ? tail(*before, reach)
                    : std::vector<Run>{{reach, runs.empty() ? 0.0 : runs.front().grade}};
    leadOut = after ? head(*after, reach)
                    : std::vector<Run>{{reach, runs.empty() ? 0.0 : runs.back().grade}};
  }
  double lambda = 0;
  for (const Run& run : leadIn) lambda += run.length;

  std::vector<Run> chain = std::move(leadIn);
  chain.insert(chain.end(), runs.begin(), runs.end());
  chain.insert(chain.end(), leadOut.begin(), leadOut.end());

  // A negative or NaN length gives no samples beyond the fixed margins; a
  // length too large to tabulate is refused rather than wrapped.
  const std::size_t c = saturatingCast<std::size_t>(std::ceil(length_ / step));
  constexpr std::size_t kMargins = 33;
  if (c > heights_.max_size() - kMargins) {
    throw std::length_error("road profile too long to tabulate");
  }
  const std::size_t n = c + kMargins;

  // Integrate the chain's grades; the walk resumes where the previous sample
  // left it and the last run extends without end.
  std::vector<double> raw(n);
  std::size_t current = 0;
  double start = 0;
  double passed = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double f =
        lambda + static_cast<double>(static_cast<std::ptrdiff_t>(i) - kRawLead) * step;
    while (current + 1 < chain.size() && f >= start + chain[current].length) {
      passed += chain[current].length * chain[current].grade / 100;
      start += chain[current].length;
      ++current;
    }
    raw[i] = passed + (f - start) * (chain[current].grade / 100);
  }

  smooth(raw);
  smooth(raw);

  // Keep 20 m before the start to 5 × (c + 4) m after it: every kept sample is
  // at least 60 m inside the raw table, so both passes saw a full window.
  const auto first = raw.begin() + (kRawLead - static_cast<std::ptrdiff_t>(kKeptLead));
  heights_.assign(first, first + static_cast<std::ptrdiff_t>(c + 9));
  const double base = heights_[kKeptLead];
  for (double& h : heights_) h -= base;
}

RoadProfile::RoadProfile(double length, bool isLoop, std::vector<double> heights, double rise)
    : length_(length), isLoop_(isLoop), heights_(std::move(heights)), rise_(rise) {}

RoadProfile RoadProfile::fromStored(double length, bool isLoop, std::vector<double> heights,
                                    double rise) {
  return RoadProfile(length, isLoop, std::move(heights), rise);
}

double RoadProfile::elevation(double s) const noexcept {
  double laps = 0;
  if (isLoop_ && length_ > 0) {
    laps = std::floor(s / length_);
    s = s - length_ * laps;
  }
  const std::size_t m = heights_.size();
  // Only a stored table can be this short; it is read as flat.
  if (m == 0) return rise_ * laps;
  if (m == 1) return heights_[0] + rise_ * laps;

  const double f = s / step + static_cast<double>(kKeptLead);
  const double last = static_cast<double>(m - 1);
  double h;
  if (f <= 0) {
    h = heights_[0] + f * (heights_[1] - heights_[0]);
  } else if (f >= last) {
    h = heights_[m - 1] + (f - last) * (heights_[m - 1] - heights_[m - 2]);
  } else {
    // f is in (0, m − 1) here, or NaN, which yields 0 and a NaN height.
    const std::size_t k = saturatingCast<std::size_t>(std::floor(f));
    h = heights_[k] + (f - static_cast<double>(k)) * (heights_[k + 1] - heights_[k]);
  }
  return h + rise_ * laps;
}

double RoadProfile::grade(double s) const noexcept {
  return (elevation(s + halfSpan) - elevation(s - halfSpan)) / (2 * halfSpan) * 100;
}

std::vector<RoadProfile::Run> RoadProfile::runs(const std::vector<Run>& runs, double from,
                                                double to) {
  std::vector<Run> pieces;
  if (!(from < to) || runs.empty() || !(from < to - kCutEpsilon)) return pieces;
  double total = 0;
  for (const Run& run : runs) total += run.length;

  double a = from;
  while (a < to - kCutEpsilon) {
    double d = 0;
    if (total > 0) {
      d = std::fmod(a, total);
      if (d < 0) d += total;
    }
    std::size_t index = 0;
    double e = 0;
    while (index + 1 < runs.size() && d + kCutEpsilon >= e + runs[index].length) {
      e += runs[index].length;
      ++index;
    }
    double g = std::min(to - a, e + runs[index].length - d);
    if (g > kCutEpsilon) {
      pieces.push_back({g, runs[index].grade});
    } else {
      g = kCutHair;
    }
    const double next = a + g;
    // Far from 0 a step can be lost to rounding; stop instead of spinning.
    if (!(next > a)) break;
    a = next;
  }
  return pieces;
}

RoadProfile RoadProfile::branch(const std::vector<Run>& alt, const std::vector<Run>& mainRuns,
                                const RoadProfile& mainProfile, double start, double rejoin) {
  const std::vector<Run> leadIn = runs(mainRuns, start - reach, start);
  const std::vector<Run> leadOut = runs(mainRuns, rejoin, rejoin + reach);
  const RoadProfile b(alt, false, leadIn, leadOut);
  const double lb = b.length_;

  const double hS = mainProfile.elevation(start);
  const double hE = mainProfile.elevation(rejoin);
  const double bE = b.elevation(lb);
  // Differences of slope where the roads part and where they meet again.
  const double dS = (mainProfile.grade(start) - b.grade(0)) / 100;
  const double dE = (mainProfile.grade(rejoin) - b.grade(lb)) / 100;
  // The height the alternative still lacks at the rejoin.
  const double offset = hE - (hS + bE);
  const double r = std::min(lb * 0.5, kFade);
  const auto bump = [r](double x) {
    if (!(0 < x && x < r)) return 0.0;
    const double q = 1 - x / r;
    return x * (q * q);
  };

  std::vector<double> heights(b.heights_.size());
  for (std::size_t k = 0; k < heights.size(); ++k) {
    const double n =
        static_cast<double>(static_cast<std::ptrdiff_t>(k) - static_cast<std::ptrdiff_t>(kKeptLead)) *
        step;
    if (n < 0) {
      heights[k] = mainProfile.elevation(start + n);
    } else if (n > lb) {
      heights[k] = mainProfile.elevation(rejoin + (n - lb));
    } else {
      const double t = std::clamp((lb - n) / kFade, 0.0, 1.0);
      heights[k] = hS + b.heights_[k] + offset * (1 - t * t * (3 - 2 * t)) + dS * bump(n) -
                   dE * bump(lb - n);
    }
  }
  return fromStored(lb, false, std::move(heights), 0);
}

Json RoadProfile::toJson() const {
  Json heights = Json::array();
  for (double h : heights_) heights.push_back(h);
  RecordWriter writer("profile");
  writer.putNumber("length", length_)
      .putBool("isLoop", isLoop_)
      .putJson("heights", std::move(heights))
      .putNumber("rise", rise_);
  return std::move(writer).take();
}

RoadProfile RoadProfile::fromJson(const RecordReader& record) {
  const double length = record.require<double>("length");
  const bool isLoop = record.require<bool>("isLoop");
  const Json* list = record.find("heights");
  if (list == nullptr) record.fail("heights", "missing");
  if (!list->is_array()) record.fail("heights", "expected a list of numbers");
  std::vector<double> heights;
  heights.reserve(list->size());
  for (const Json& item : *list) {
    if (!item.is_number()) record.fail("heights", "expected a list of numbers");
    const double h = item.get<double>();
    if (!std::isfinite(h)) record.fail("heights", "expected a list of numbers");
    heights.push_back(h);
  }
  if (heights.size() < 2) record.fail("heights", "fewer than two heights");
  const double rise = record.require<double>("rise");
  return fromStored(length, isLoop, std::move(heights), rise);
}

}  // namespace rivok

std::size_t std::hash<rivok::RoadProfile::Run>::operator()(
    const rivok::RoadProfile::Run& run) const noexcept {
  rivok::Hasher hasher;
  hasher.add(run.length);
  hasher.add(run.grade);
  return hasher.value();
}

std::size_t std::hash<rivok::RoadProfile>::operator()(
    const rivok::RoadProfile& profile) const noexcept {
  rivok::Hasher hasher;
  hasher.add(profile.length());
  hasher.add(profile.isLoop());
  hasher.add(profile.heights());
  hasher.add(profile.rise());
  return hasher.value();
}
