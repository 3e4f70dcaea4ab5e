#include "RivokCore/Physics/VirtualGears.hpp"

#include "RivokCore/Physics/Physics.hpp"
#include "RivokCore/Physics/RoadSlope.hpp"
#include "RivokPlatform/Storage/DefaultsStore.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace rivok {

namespace {

int clampGear(std::int64_t gear) {
  return static_cast<int>(std::clamp<std::int64_t>(gear, 1, VirtualGears::count));
}

}  // namespace

const std::array<double, VirtualGears::count>& VirtualGears::development() {
  // 2.1 × RN(pow(RN(33/7), RN(k/21))), the power correctly rounded. Written
  // out rather than computed with std::pow, whose last bit may differ between
  // libm builds; the ends are exactly 2.1 and 9.9.
  static constexpr std::array<double, count> table{
      0x1.0cccccccccccdp+1, 0x1.2166161b479a2p+1, 0x1.37937a1dbac5cp+1, 0x1.4f73f07fb53a5p+1,
      0x1.6928d070dc5fdp+1, 0x1.84d5ff3319203p+1, 0x1.a2a2223a16448p+1, 0x1.c2b6d5220d895p+1,
      0x1.e540e3c93dd1ep+1, 0x1.0538446e9593fp+2, 0x1.193cd8998060ep+2, 0x1.2eca22248f68fp+2,
      0x1.45fe392b89568p+2, 0x1.5ef9842c7d0a7p+2, 0x1.79dee545d667dp+2, 0x1.96d3eaec0304dp+2,
      0x1.b601045aaad45p+2, 0x1.d791ba0ab7346p+2, 0x1.fbb4ea7bff5fep+2, 0x1.114e85d3bdf80p+3,
      0x1.264038bab2240p+3, 0x1.3cccccccccccdp+3,
  };
  return table;
}

int VirtualGears::saved(const DefaultsStore& store) {
  const std::optional<std::int64_t> stored = store.integer(savedKey);
  return stored ? clampGear(*stored) : start;
}

bool VirtualGears::setSaved(DefaultsStore& store, int gear) { return store.setInteger(savedKey, gear); }

void VirtualGears::up() { gear = clampGear(std::int64_t{gear} + 1); }

void VirtualGears::down() { gear = clampGear(std::int64_t{gear} - 1); }

void VirtualGears::shift(int steps) { gear = clampGear(std::int64_t{gear} + steps); }

std::string VirtualGears::title() const { return std::to_string(gear); }

double VirtualGears::speed(int gear, double cadence) {
  const std::int64_t index = std::clamp<std::int64_t>(std::int64_t{gear} - 1, 0, count - 1);
  return std::max(cadence, 0.0) / 60 * development()[static_cast<std::size_t>(index)];
}

double VirtualGears::target(double cadence, double grade, double mass, double drag, double floor,
                            double ceiling) const {
  const double v = speed(cadence);
  if (!(v > 0.3) || !std::isfinite(mass)) {
    return floor;
  }
  const RoadSlope slope = RoadSlope::of(grade);
  const double power =
      v *
      (Physics::airCoefficient * drag * v * v +
       mass * Physics::g * (slope.sine + Physics::rollingResistance * slope.cosine)) /
      Physics::drivetrain;
  // Floor first, then ceiling: when the floor exceeds the ceiling, the
  // ceiling wins.
  const double raised = std::max(power, floor);
  return std::min(raised, ceiling);
}

std::optional<int> VirtualGears::direction(int from, int to) {
  const std::int64_t change = std::int64_t{to} - from;
  if (change > 4) return 1;
  if (change < -4) return -1;
  return std::nullopt;
}

Json VirtualGears::toJson() const {
  RecordWriter writer;
  writer.putInteger("gear", gear);
  return std::move(writer).take();
}

VirtualGears VirtualGears::fromJson(const Json& object, std::string context) {
  const RecordReader reader(object, std::move(context));
  return VirtualGears{reader.require<int>("gear")};
}

}  // namespace rivok
