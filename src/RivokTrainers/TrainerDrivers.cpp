#include "RivokTrainers/TrainerDrivers.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokTrainers/WattbikeAtom.hpp"

namespace rivok {

static_assert(enumTableIsValid<FTMS::OpCode>());
static_assert(enumTableIsValid<FTMS::ResultCode>());

namespace {

// Little-endian reads; the caller has checked that the bytes are there.
std::uint16_t u16(ByteView b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::int16_t s16(ByteView b, std::size_t at) { return static_cast<std::int16_t>(u16(b, at)); }
std::uint32_t u24(ByteView b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16);
}

void appendLE16(Data& out, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
  out.push_back(static_cast<std::uint8_t>(bits >> 8));
}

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

Data requestControl() { return {0x00}; }
Data reset() { return {0x01}; }
Data start() { return {0x07}; }

Data targetPower(int watts) {
  Data out{0x05};
  appendLE16(out, static_cast<std::int16_t>(std::clamp(watts, -32768, 32767)));
  return out;
}

std::optional<Data> simulation(double grade) {
  if (!std::isfinite(grade)) {
    return std::nullopt;
  }
  // std::round rounds half away from zero; the saturating cast clamps.
  const auto hundredths = saturatingCast<std::int16_t>(std::round(grade * 100.0));
  Data out{0x11, 0x00, 0x00};
  appendLE16(out, hundredths);
  out.push_back(0x28);  // rolling resistance 0.0040
  out.push_back(0x33);  // wind resistance 0.51 kg/m
  return out;
}

std::optional<BikeData> parseIndoorBikeData(ByteView bytes) {
  if (bytes.size() < 2) {
    return std::nullopt;
  }
  const unsigned flags = bytes[0] | (bytes[1] << 8);
  BikeData data;
  std::size_t at = 2;
  // True when `width` more bytes are there; otherwise the reading ends.
  auto has = [&](std::size_t width) { return at + width <= bytes.size(); };

  if ((flags & 0x0001) == 0) {  // More Data clear: instantaneous speed present
    if (!has(2)) return data;
    data.speedKph = u16(bytes, at) / 100.0;
    at += 2;
  }
  if (flags & 0x0002) {  // average speed
    if (!has(2)) return data;
    at += 2;
  }
  if (flags & 0x0004) {
    if (!has(2)) return data;
    data.cadence = u16(bytes, at) / 2.0;
    at += 2;
  }
  if (flags & 0x0008) {  // average cadence
    if (!has(2)) return data;
    at += 2;
  }
  if (flags & 0x0010) {
    if (!has(3)) return data;
    data.distance = static_cast<double>(u24(bytes, at));
    at += 3;
  }
  if (flags & 0x0020) {  // resistance level
    if (!has(2)) return data;
    at += 2;
  }
  if (flags & 0x0040) {
    if (!has(2)) return data;
    data.power = static_cast<double>(s16(bytes, at));
    at += 2;
  }
  if (flags & 0x0080) {  // average power
    if (!has(2)) return data;
    at += 2;
  }
  if (flags & 0x0100) {  // expended energy
    if (!has(5)) return data;
    at += 5;
  }
  if (flags & 0x0200) {
    if (!has(1)) return data;
    if (bytes[at] != 0) data.heartRate = static_cast<double>(bytes[at]);
    at += 1;
  }
  return data;
}

std::optional<BikeData> parseCyclingPower(ByteView bytes, CrankState& crank, double now) {
  if (bytes.size() < 4) {
    return std::nullopt;
  }
  BikeData data;
  data.power = static_cast<double>(s16(bytes, 2));
  const unsigned flags = bytes[0];
  std::size_t at = 4;
  if (flags & 0x01) at += 1;  // pedal power balance
  if (flags & 0x04) at += 2;  // accumulated torque
  if (flags & 0x10) at += 6;  // wheel revolution data
  if ((flags & 0x20) == 0 || at + 4 > bytes.size()) {
    return data;
  }
  const std::uint16_t revs = u16(bytes, at);
  const std::uint16_t time = u16(bytes, at + 2);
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
  if (bytes[0] & 0x01) {
    if (bytes.size() < 3) return std::nullopt;
    return static_cast<int>(u16(bytes, 1));
  }
  if (bytes.size() < 2) return std::nullopt;
  return static_cast<int>(bytes[1]);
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
    case 0x08:
      if (bytes.size() >= 3) return Status::targetPowerChanged(s16(bytes, 1));
      return Status::other(0x08);
    case 0xFF: return Status::simple(Status::Kind::controlLost);
    default: return Status::other(bytes[0]);
  }
}

std::optional<PowerRange> parsePowerRange(ByteView bytes) {
  if (bytes.size() < 4) {
    return std::nullopt;
  }
  const int minimum = s16(bytes, 0);
  const int maximum = s16(bytes, 2);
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
