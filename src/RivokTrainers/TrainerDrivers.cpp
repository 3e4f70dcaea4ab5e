#include "RivokTrainers/TrainerDrivers.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "RivokPlatform/Bytes/ByteReader.hpp"
#include "RivokPlatform/Bytes/ByteWriter.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokTrainers/WattbikeAtom.hpp"

namespace rivok {

static_assert(enumTableIsValid<FTMS::OpCode>());
static_assert(enumTableIsValid<FTMS::ResultCode>());

namespace {

std::string asciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool containsAny(const std::string& haystack, const std::vector<std::string>& needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](const std::string& n) { return haystack.find(n) != std::string::npos; });
}

}  // namespace

namespace FTMS {

const BluetoothUUID& service() { static const BluetoothUUID id("1826"); return id; }
const BluetoothUUID& powerService() { static const BluetoothUUID id("1818"); return id; }
const BluetoothUUID& heartRateService() { static const BluetoothUUID id("180D"); return id; }
const BluetoothUUID& bikeData() { static const BluetoothUUID id("2AD2"); return id; }
const BluetoothUUID& controlPoint() { static const BluetoothUUID id("2AD9"); return id; }
const BluetoothUUID& status() { static const BluetoothUUID id("2ADA"); return id; }
const BluetoothUUID& feature() { static const BluetoothUUID id("2ACC"); return id; }
const BluetoothUUID& powerRange() { static const BluetoothUUID id("2AD8"); return id; }
const BluetoothUUID& powerMeasurement() { static const BluetoothUUID id("2A63"); return id; }
const BluetoothUUID& heartRateMeasurement() { static const BluetoothUUID id("2A37"); return id; }

std::optional<OpCode> opCode(std::uint8_t byte) { return enumFromRaw<OpCode>(byte); }
std::optional<ResultCode> resultCode(std::uint8_t byte) { return enumFromRaw<ResultCode>(byte); }

Data requestControl() { return {rawValue(OpCode::requestControl)}; }
Data reset() { return {rawValue(OpCode::reset)}; }
Data start() { return {rawValue(OpCode::start)}; }

Data targetPower(int watts) {
  ByteWriter out(ByteOrder::littleEndian, {rawValue(OpCode::setTargetPower)});
  out.s16(static_cast<std::int16_t>(std::clamp(watts, -32768, 32767)));
  return std::move(out.data);
}

std::optional<Data> simulation(double grade) {
  if (!std::isfinite(grade)) {
    return std::nullopt;
  }
  // std::round rounds half away from zero; the saturating cast clamps.
  const auto hundredths = saturatingCast<std::int16_t>(std::round(grade * 100.0));
  ByteWriter out(ByteOrder::littleEndian, {rawValue(OpCode::setSimulation), 0x00, 0x00});
  out.s16(hundredths);
  out.u8(0x28);  // rolling resistance 0.0040
  out.u8(0x33);  // wind resistance 0.51 kg/m
  return std::move(out.data);
}

std::optional<BikeData> parseIndoorBikeData(ByteView bytes) {
  ByteReader in(bytes, ByteOrder::littleEndian);
  const std::optional<std::uint16_t> flags = in.u16();
  if (!flags) {
    return std::nullopt;
  }
  // Fields come in flag order; the reading ends at the first one cut short.
  BikeData data;
  if ((*flags & 0x0001) == 0) {  // More Data clear: instantaneous speed present
    const auto speed = in.u16();
    if (!speed) return data;
    data.speedKph = *speed / 100.0;
  }
  if ((*flags & 0x0002) && !in.skip(2)) return data;  // average speed
  if (*flags & 0x0004) {
    const auto cadence = in.u16();
    if (!cadence) return data;
    data.cadence = *cadence / 2.0;
  }
  if ((*flags & 0x0008) && !in.skip(2)) return data;  // average cadence
  if (*flags & 0x0010) {
    const auto distance = in.u24();
    if (!distance) return data;
    data.distance = static_cast<double>(*distance);
  }
  if ((*flags & 0x0020) && !in.skip(2)) return data;  // resistance level
  if (*flags & 0x0040) {
    const auto power = in.s16();
    if (!power) return data;
    data.power = static_cast<double>(*power);
  }
  if ((*flags & 0x0080) && !in.skip(2)) return data;  // average power
  if ((*flags & 0x0100) && !in.skip(5)) return data;  // expended energy
  if (*flags & 0x0200) {
    const auto beats = in.u8();
    if (!beats) return data;
    if (*beats != 0) data.heartRate = static_cast<double>(*beats);
  }
  return data;
}

std::optional<BikeData> parseCyclingPower(ByteView bytes, CrankState& crank, double now) {
  if (bytes.size() < 4) {
    return std::nullopt;
  }
  ByteReader in(bytes, ByteOrder::littleEndian);
  const std::uint16_t flags = in.u16().value_or(0);
  BikeData data;
  data.power = static_cast<double>(in.s16().value_or(0));
  if ((flags & 0x01) && !in.skip(1)) return data;  // pedal power balance
  if ((flags & 0x04) && !in.skip(2)) return data;  // accumulated torque
  if ((flags & 0x10) && !in.skip(6)) return data;  // wheel revolution data
  const std::optional<std::uint16_t> crankRevs = in.u16();
  const std::optional<std::uint16_t> crankTime = in.u16();
  if ((flags & 0x20) == 0 || !crankRevs || !crankTime) {
    return data;
  }
  const std::uint16_t revs = *crankRevs;
  const std::uint16_t time = *crankTime;
  if (crank.revs && crank.eventTime && time != *crank.eventTime && revs != *crank.revs &&
      static_cast<std::uint16_t>(revs - *crank.revs) <= 19) {
    const auto count = static_cast<std::uint16_t>(revs - *crank.revs);
    const auto ticks = static_cast<std::uint16_t>(time - *crank.eventTime);
    crank.cadence = count / (ticks / 1024.0) * 60.0;
    crank.lastChange = now;
  } else if (now - crank.lastChange > 2.5) {
    crank.cadence = 0;
  }
  crank.revs = revs;
  crank.eventTime = time;
  data.cadence = crank.cadence;
  return data;
}

std::optional<int> heartRate(ByteView bytes) {
  if (bytes.empty()) {
    return std::nullopt;
  }
  ByteReader in(bytes, ByteOrder::littleEndian);
  const std::uint8_t flags = in.u8().value_or(0);
  if (flags & 0x01) {
    if (const auto wide = in.u16()) return static_cast<int>(*wide);
    return std::nullopt;
  }
  if (const auto narrow = in.u8()) return static_cast<int>(*narrow);
  return std::nullopt;
}

std::optional<Response> parseResponse(ByteView bytes) {
  if (bytes.size() < 3 || bytes[0] != 0x80) {
    return std::nullopt;
  }
  return Response{bytes[1], bytes[2]};
}

std::optional<Status> parseStatus(ByteView bytes) {
  if (bytes.empty()) {
    return std::nullopt;
  }
  switch (bytes[0]) {
    case 0x01: return Status::simple(Status::Kind::reset);
    case 0x02: return Status::simple(Status::Kind::stoppedByUser);
    case 0x04: return Status::simple(Status::Kind::startedByUser);
    case 0x08: {
      ByteReader in(bytes.subspan(1), ByteOrder::littleEndian);
      if (const auto watts = in.s16()) return Status::targetPowerChanged(*watts);
      return Status::other(0x08);
    }
    case 0xFF: return Status::simple(Status::Kind::controlLost);
    default: return Status::other(bytes[0]);
  }
}

std::optional<PowerRange> parsePowerRange(ByteView bytes) {
  ByteReader in(bytes, ByteOrder::littleEndian);
  const std::optional<std::int16_t> low = in.s16();
  const std::optional<std::int16_t> high = in.s16();
  if (!low || !high) {
    return std::nullopt;
  }
  const int minimum = *low;
  const int maximum = *high;
  if (!(minimum < maximum)) {
    return std::nullopt;
  }
  return PowerRange{minimum, maximum};
}

}  // namespace FTMS

namespace TrainerDrivers {

const std::vector<const TrainerDriverType*>& all() {
  static const std::vector<const TrainerDriverType*> kinds{&WattbikeAtom::type()};
  return kinds;
}

const TrainerDriverType* driver(const std::vector<BluetoothUUID>& services,
                                const std::vector<const TrainerDriverType*>& kinds) {
  for (const TrainerDriverType* kind : kinds) {
    if (std::find(services.begin(), services.end(), kind->service) != services.end()) {
      return kind;
    }
  }
  return nullptr;
}

bool isNeverConnect(const std::optional<std::string>& name,
                    const std::vector<const TrainerDriverType*>& kinds) {
  if (!name) {
    return false;
  }
  const std::string lower = asciiLower(*name);
  return std::any_of(kinds.begin(), kinds.end(),
                     [&](const TrainerDriverType* kind) { return containsAny(lower, kind->neverConnect); });
}

bool isKnownTrainer(const std::optional<std::string>& name,
                    const std::vector<const TrainerDriverType*>& kinds) {
  if (!name || isNeverConnect(name, kinds)) {
    return false;
  }
  const std::string lower = asciiLower(*name);
  return std::any_of(kinds.begin(), kinds.end(),
                     [&](const TrainerDriverType* kind) { return containsAny(lower, kind->advertisedNames); });
}

}  // namespace TrainerDrivers

}  // namespace rivok
