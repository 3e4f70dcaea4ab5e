#pragma once

#include <optional>

namespace rivok {

/// One measurement sample. A field that is absent was not reported in this
/// sample; consumers keep their previous value for it.
struct BikeData {
  std::optional<double> power;      // W
  std::optional<double> cadence;    // rpm
  std::optional<double> speedKph;   // km/h
  std::optional<double> heartRate;  // bpm
  std::optional<double> distance;   // m, total reported by the trainer

  friend bool operator==(const BikeData&, const BikeData&) = default;
};

}  // namespace rivok
