// Fuzzes the readers of what trainers and sensors send: the fitness-machine
// records, the Tacx FE-C messages and pages, and the Wattbike notifications.
// Every input is offered to each reader; a sample that reads must hold only
// finite values, since they flow into the ride's physics.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "RivokTrainers/TacxFEC.hpp"
#include "RivokTrainers/TrainerDrivers.hpp"
#include "RivokTrainers/WattbikeAtom.hpp"

namespace {

using namespace rivok;

void require(bool condition) {
  if (!condition) std::abort();
}

void requireFinite(const std::optional<double>& value) { require(!value || std::isfinite(*value)); }

void requireFinite(const std::optional<BikeData>& sample) {
  if (!sample) return;
  requireFinite(sample->power);
  requireFinite(sample->cadence);
  requireFinite(sample->speedKph);
  requireFinite(sample->heartRate);
  requireFinite(sample->distance);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView bytes(data, size);

  requireFinite(FTMS::parseIndoorBikeData(bytes));
  // Crank revolutions are read as differences from the previous record, so
  // feed the input twice, as two notifications a second apart.
  FTMS::CrankState crank;
  requireFinite(FTMS::parseCyclingPower(bytes, crank, 1.0));
  requireFinite(FTMS::parseCyclingPower(bytes, crank, 2.0));
  (void)FTMS::heartRate(bytes);
  (void)FTMS::parseResponse(bytes);
  (void)FTMS::parseStatus(bytes);
  if (const auto range = FTMS::parsePowerRange(bytes)) require(range->minimum < range->maximum);

  if (const auto page = TacxFEC::unframe(bytes)) requireFinite(TacxFEC::readPage(*page));
  requireFinite(TacxFEC::readPage(bytes));

  (void)WattbikeAtom::gearReport(bytes);
  (void)WattbikeAtom::resistanceLevel(bytes);
  return 0;
}
