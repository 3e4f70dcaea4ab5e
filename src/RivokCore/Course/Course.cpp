#include "RivokCore/Course/Course.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "RivokCore/Maps/MapLibrary.hpp"

namespace rivok {

CourseRequest::CourseRequest(CourseType type, IntervalStyle intervalStyle, int durationMin,
                             Intensity intensity, std::uint64_t seed, std::string mapID,
                             bool isLap)
    : type(type), intervalStyle(intervalStyle), durationMin(durationMin), intensity(intensity),
      seed(seed), mapID(std::move(mapID)), isLap(isLap) {}

RouteDesign CourseRequest::design() const {
  if (auto found = MapLibrary::find(mapID)) return std::move(*found);
  return MapLibrary::autoDesign(type, WorldChoice::auto_, seed);
}

namespace {

/// The largest index whose value is at or below x, by a binary search whose
/// midpoint rounds up; 0 when x lies before the second value (or is NaN).
std::size_t lastIndexAtOrBefore(const std::vector<double>& values, double x) {
  if (values.size() < 2) return 0;
  std::size_t lo = 0;
  std::size_t hi = values.size() - 1;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (values[mid] <= x) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

/// The sample index of a distance: d ÷ 5 rounded half away from zero,
/// clamped into the table.
std::size_t sampleIndex(double d, std::size_t count) {
  const double index = std::round(d / Course::sampleStep);
  if (!(index > 0)) return 0;
  const double last = static_cast<double>(count - 1);
  return index >= last ? count - 1 : static_cast<std::size_t>(index);
}

bool isRunKind(Segment::Kind kind) {
  return kind == Segment::Kind::climb || kind == Segment::Kind::effort;
}

/// Climbs and efforts found on the segments; short or gentle climbs dropped
/// after numbering, so their ids are not reused.
std::vector<CourseFeature> findFeatures(const std::vector<Segment>& segments,
                                        const std::vector<double>& starts,
                                        const std::vector<double>& elevations) {
  std::vector<CourseFeature> runs;
  std::size_t i = 0;
  while (i < segments.size()) {
    const Segment& first = segments[i];
    if (!isRunKind(first.kind)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j + 1 < segments.size() && segments[j + 1].kind == first.kind &&
           (first.kind == Segment::Kind::climb || segments[j + 1].rep == first.rep)) {
      ++j;
    }
    CourseFeature feature;
    feature.id = static_cast<int>(runs.size());
    feature.kind = first.kind == Segment::Kind::climb ? CourseFeature::Kind::climb
                                                      : CourseFeature::Kind::effort;
    feature.start = starts[i];
    feature.end = starts[j] + segments[j].length;
    for (std::size_t k = i; k <= j; ++k) feature.estDuration += segments[k].estDuration;
    feature.rep = first.rep;
    feature.repCount = first.repCount;
    const double h1 = elevations[sampleIndex(feature.start, elevations.size())];
    const double h2 = elevations[sampleIndex(feature.end, elevations.size())];
    const double span = feature.end - feature.start;
    feature.avgGrade = (h2 - h1) / (span <= 1 ? 1.0 : span) * 100;
    if (feature.kind == CourseFeature::Kind::climb) {
      for (std::size_t k = i; k <= j && !feature.name; ++k) feature.name = segments[k].label;
    } else {
      feature.name = first.label;
    }
    runs.push_back(std::move(feature));
    i = j + 1;
  }

  std::vector<CourseFeature> kept;
  for (CourseFeature& feature : runs) {
    if (feature.kind == CourseFeature::Kind::climb &&
        !(feature.length() >= 250 && feature.avgGrade >= 2.5)) {
      continue;
    }
    kept.push_back(std::move(feature));
  }
  return kept;
}

}  // namespace

Course::Course(std::string name, std::string subtitle, CourseRequest request,
               std::vector<Segment> segments, std::vector<CourseFork> forks,
               std::optional<LapRoad> road, Uuid id)
    : id_(id), name_(std::move(name)), subtitle_(std::move(subtitle)),
      request_(std::move(request)), segments_(std::move(segments)), forks_(std::move(forks)),
      road_(std::move(road)) {
  // Starts and totals.
  starts_.reserve(segments_.size());
  double sum = 0;
  for (const Segment& segment : segments_) {
    starts_.push_back(sum);
    sum += segment.length;
    estDuration_ += segment.estDuration;
  }
  totalLength_ = sum;
  if (!std::isfinite(totalLength_)) {
    throw std::invalid_argument("course length is not a finite number");
  }

  // Race bounds.
  raceStart_ = 0;
  raceFinish_ = totalLength_;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    if (segments_[i].kind == Segment::Kind::warmup) raceStart_ = starts_[i] + segments_[i].length;
  }
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    if (segments_[i].kind == Segment::Kind::cooldown) {
      raceFinish_ = starts_[i];
      break;
    }
  }

  // Lap layout.
  lapStarts_ = {0.0};
  if (road_ && road_->length() > 0) {
    const double lap = road_->length();
    std::vector<int> order(forks_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
      return forks_[static_cast<std::size_t>(a)].baseStart <
             forks_[static_cast<std::size_t>(b)].baseStart;
    });
    for (std::size_t v = 0; v < maxLaps; ++v) {
      const double from = static_cast<double>(v) * lap;
      const double to = static_cast<double>(v + 1) * lap;
      std::vector<int> onLap;
      double extra = 0;
      for (int position : order) {
        const CourseFork& fork = forks_[static_cast<std::size_t>(position)];
        if (from <= fork.baseStart && fork.baseStart < to) {
          onLap.push_back(position);
          if (fork.tookAlt == true) extra += fork.altLength - fork.mainLength;
        }
      }
      lapForks_.push_back(std::move(onLap));
      const double next = lapStarts_.back() + lap + extra;
      lapStarts_.push_back(next);
      if (next > totalLength_ + lap) break;
    }
  } else {
    std::vector<RoadProfile::Run> runs;
    runs.reserve(segments_.size());
    for (const Segment& segment : segments_) runs.push_back({segment.length, segment.grade});
    ownProfile_ = RoadProfile(runs, false);
  }

  // Elevations, the last one at the total length exactly.
  const double samples = std::ceil(totalLength_ / sampleStep);
  if (samples >= static_cast<double>(elevations_.max_size() - 1)) {
    throw std::length_error("course too long to sample");
  }
  const std::size_t n = samples > 0 ? static_cast<std::size_t>(samples) : 0;
  elevations_.reserve(n + 1);
  for (std::size_t i = 0; i <= n; ++i) {
    elevations_.push_back(elevation(std::min(totalLength_, static_cast<double>(i) * sampleStep)));
  }

  for (std::size_t i = 1; i < elevations_.size(); ++i) {
    const double rise = elevations_[i] - elevations_[i - 1];
    if (rise > 0) ascent_ += rise;
  }

  features_ = findFeatures(segments_, starts_, elevations_);
}

LapPosition Course::place(double x) const {
  if (!road_ || !(road_->length() > 0)) return {-1, x};
  const double lap = road_->length();
  std::size_t k = lastIndexAtOrBefore(lapStarts_, x);
  if (lapForks_.empty()) {
    k = 0;
  } else {
    k = std::min(k, lapForks_.size() - 1);
  }
  const double s = x - lapStarts_[k];
  double off = 0;
  if (k < lapForks_.size()) {
    for (int position : lapForks_[k]) {
      const CourseFork& fork = forks_[static_cast<std::size_t>(position)];
      const double m = fork.baseStart - lap * static_cast<double>(k);
      if (s < off + m) break;
      if (fork.tookAlt == true) {
        if (s < off + m + fork.altLength) return {fork.id, s - m - off};
        off += fork.altLength - fork.mainLength;
      }
    }
  }
  return {-1, s - off};
}

std::size_t Course::segmentIndex(double x) const { return lastIndexAtOrBefore(starts_, x); }

const Segment& Course::segment(double x) const { return segments_.at(segmentIndex(x)); }

double Course::elevation(double x) const {
  if (road_) {
    const LapPosition at = place(x);
    return road_->profile(at.line).elevation(at.s) + startElevation;
  }
  if (ownProfile_) return ownProfile_->elevation(std::clamp(x, 0.0, totalLength_)) + startElevation;
  return startElevation;
}

}  // namespace rivok
