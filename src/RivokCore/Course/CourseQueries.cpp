// What lies at a distance on a course, asked many times a second during a
// ride, and the rider's choice at a fork.

#include <algorithm>
#include <cmath>
#include <optional>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/GradeTables.hpp"

namespace rivok {

double Course::grade(double x) const {
  if (road_) {
    const LapPosition at = place(x);
    return road_->profile(at.line).grade(at.s);
  }
  if (ownProfile_) return ownProfile_->grade(std::clamp(x, 0.0, totalLength_));
  return 0;
}

double Course::targetPct(double x) const {
  const Segment& here = segment(x);
  if (request_.solo && request_.solo->mode != SoloMode::workout &&
      here.kind != Segment::Kind::effort) {
    return CourseGenerator::roadPct(grade(x), here.kind, request_.solo->mode);
  }
  return here.targetPct;
}

std::optional<CourseFeature> Course::feature(double x) const {
  for (const CourseFeature& feature : features_) {
    if (feature.start <= x && x < feature.end) return feature;
  }
  return std::nullopt;
}

std::optional<CourseFeature> Course::nextFeature(double x) const {
  for (const CourseFeature& feature : features_) {
    if (feature.start > x) return feature;
  }
  return std::nullopt;
}

std::optional<CourseFork> Course::nextFork(double x) const {
  const CourseFork* best = nullptr;
  for (const CourseFork& fork : forks_) {
    // A split up to 1 m behind the rider is still offered.
    if (fork.tookAlt || !(fork.start >= x - 1)) continue;
    if (best == nullptr || fork.start < best->start) best = &fork;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

double Course::remainingTime(double x) const {
  if (!(x < totalLength_) || segments_.empty()) return 0;
  const std::size_t i = segmentIndex(x);
  const Segment& here = segments_.at(i);
  double part = x - starts_[i];
  if (here.length > 1) part /= here.length;
  part = std::clamp(part, 0.0, 1.0);
  double seconds = here.estDuration * (1 - part);
  for (std::size_t k = i + 1; k < segments_.size(); ++k) seconds += segments_[k].estDuration;
  return seconds;
}

double Course::minElevation() const noexcept {
  if (elevations_.empty()) return 0;
  return *std::min_element(elevations_.begin(), elevations_.end());
}

double Course::maxElevation() const noexcept {
  if (elevations_.empty()) return 0;
  return *std::max_element(elevations_.begin(), elevations_.end());
}

double Course::estimatedTSS() const {
  const double duration = estDuration_ <= 1 ? 1.0 : estDuration_;
  double weighted = 0;
  for (const Segment& segment : segments_) {
    const double square = segment.targetPct * segment.targetPct;
    weighted += segment.estDuration * (square * square);
  }
  const double factor = std::pow(weighted / duration, 0.25);
  return duration / 3600 * factor * factor * 100;
}

int Course::effortCount() const noexcept {
  return static_cast<int>(std::count_if(features_.begin(), features_.end(), [](const auto& f) {
    return f.kind == CourseFeature::Kind::effort;
  }));
}

int Course::climbCount() const noexcept {
  return static_cast<int>(std::count_if(features_.begin(), features_.end(), [](const auto& f) {
    return f.kind == CourseFeature::Kind::climb;
  }));
}

namespace {

/// The segment boundary at d: the segment count at the course's end, else the
/// first segment starting within 0.5 m of d.
std::optional<std::size_t> boundaryAt(const std::vector<double>& starts, double totalLength,
                                      double d) {
  if (std::abs(d - totalLength) <= 0.5) return starts.size();
  for (std::size_t i = 0; i < starts.size(); ++i) {
    if (std::abs(starts[i] - d) <= 0.5) return i;
  }
  return std::nullopt;
}

}  // namespace

Course Course::resolving(int forkID, bool alt) const {
  const auto found = std::find_if(forks_.begin(), forks_.end(),
                                  [forkID](const CourseFork& fork) { return fork.id == forkID; });
  if (found == forks_.end() || found->tookAlt) return *this;
  const std::size_t index = static_cast<std::size_t>(found - forks_.begin());
  std::vector<CourseFork> forks = forks_;
  CourseFork& fork = forks[index];
  fork.tookAlt = alt;

  if (alt) {
    const auto b1 = boundaryAt(starts_, totalLength_, fork.start);
    const auto b2 = boundaryAt(starts_, totalLength_, fork.start + fork.mainLength);
    if (b1 && b2 && *b1 < *b2) {
      std::vector<Segment> segments(segments_.begin(),
                                    segments_.begin() + static_cast<std::ptrdiff_t>(*b1));
      segments.insert(segments.end(), fork.altSegments.begin(), fork.altSegments.end());
      segments.insert(segments.end(), segments_.begin() + static_cast<std::ptrdiff_t>(*b2),
                      segments_.end());
      const double shift = fork.altLength - fork.mainLength;
      const double split = fork.start;
      for (CourseFork& later : forks) {
        if (later.start > split) later.start += shift;
      }
      return Course(name_, subtitle_, request_, std::move(segments), std::move(forks), road_, id_);
    }
    // Ends that miss the segment boundaries: recorded as the main way.
    fork.tookAlt = false;
  }
  return Course(name_, subtitle_, request_, segments_, std::move(forks), road_, id_);
}

}  // namespace rivok
