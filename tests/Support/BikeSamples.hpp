#pragma once

#include <optional>

#include "RivokTrainers/BikeData.hpp"

namespace rivok::testing {

/// A measurement sample with the given fields; the rest absent.
inline BikeData sample(std::optional<double> power, std::optional<double> cadence,
                       std::optional<double> speedKph = std::nullopt,
                       std::optional<double> heartRate = std::nullopt,
                       std::optional<double> distance = std::nullopt) {
  BikeData d;
  d.power = power;
  d.cadence = cadence;
  d.speedKph = speedKph;
  d.heartRate = heartRate;
  d.distance = distance;
  return d;
}

}  // namespace rivok::testing
