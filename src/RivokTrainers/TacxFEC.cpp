#include "RivokTrainers/TacxFEC.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "RivokPlatform/Bytes/ByteWriter.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

namespace {

// Rounds half away from zero and holds the result to lo…hi. Callers refuse
// values that are not finite first.
int roundClamped(double x, int lo, int hi) {
  return std::clamp(saturatingCast<int>(std::round(x)), lo, hi);
}

constexpr std::uint8_t kSync = 0xA4;
constexpr std::uint8_t kLength = 0x09;
constexpr std::uint8_t kAcknowledgedData = 0x4F;
constexpr std::uint8_t kChannel = 0x05;
constexpr std::size_t kMessageSize = 13;
constexpr std::size_t kPageSize = 8;

}  // namespace

const BluetoothUUID& TacxFEC::service() {
  static const BluetoothUUID uuid("6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E");
  return uuid;
}

const BluetoothUUID& TacxFEC::fromTrainer() {
  static const BluetoothUUID uuid("6E40FEC2-B5A3-F393-E0A9-E50E24DCCA9E");
  return uuid;
}

const BluetoothUUID& TacxFEC::toTrainer() {
  static const BluetoothUUID uuid("6E40FEC3-B5A3-F393-E0A9-E50E24DCCA9E");
  return uuid;
}

const MakerControlType& TacxFEC::type() {
  static const MakerControlType type{
      name,
      toTrainer(),
      {service()},
      {fromTrainer()},
      {service()},
      [](TrainerLink& link) -> std::unique_ptr<MakerControl> { return std::make_unique<TacxFEC>(link); }};
  return type;
}

// Pages

Data TacxFEC::targetPowerPage(int watts, std::uint8_t byte1) {
  // Quarter watts; computed wide so that no int overflows.
  const long long quarters = std::clamp(static_cast<long long>(watts) * 4, 0LL, 65535LL);
  ByteWriter page(ByteOrder::littleEndian, {0x31, byte1, 0xFF, 0xFF, 0xFF, 0xFF});
  page.u16(static_cast<std::uint16_t>(quarters));
  return std::move(page.data);
}

std::optional<Data> TacxFEC::windResistancePage(double kgPerMetre, double windKph, double drafting,
                                                std::uint8_t byte1) {
  if (!std::isfinite(kgPerMetre) || !std::isfinite(windKph) || !std::isfinite(drafting)) {
    return std::nullopt;
  }
  const int coefficient = roundClamped(kgPerMetre / 0.01, 0, 255);
  // Offset 127 added after rounding, then held to a byte.
  const int speed = std::clamp(roundClamped(windKph, -1000, 1000) + 127, 0, 255);
  const int factor = roundClamped(drafting / 0.01, 0, 255);
  return Data{0x32,
              byte1,
              0xFF,
              0xFF,
              0xFF,
              static_cast<std::uint8_t>(coefficient),
              static_cast<std::uint8_t>(speed),
              static_cast<std::uint8_t>(factor)};
}

std::optional<Data> TacxFEC::trackResistancePage(double gradePercent, double crr, std::uint8_t byte1) {
  if (!std::isfinite(gradePercent) || !std::isfinite(crr)) {
    return std::nullopt;
  }
  const double grade = std::min(gradePercent, 200.0);
  const int value = grade <= -200.0 ? 0 : roundClamped((grade + 200.0) / 0.01, 0, 65535);
  ByteWriter page(ByteOrder::littleEndian, {0x33, byte1, 0xFF, 0xFF, 0xFF});
  page.u16(static_cast<std::uint16_t>(value));
  page.u8(static_cast<std::uint8_t>(roundClamped(crr / 0.00005, 0, 255)));
  return std::move(page.data);
}

std::optional<Data> TacxFEC::userConfigurationPage(double userKg, double bicycleKg, double wheelMetres) {
  if (!std::isfinite(userKg) || !std::isfinite(bicycleKg) || !std::isfinite(wheelMetres)) {
    return std::nullopt;
  }
  const int user = roundClamped(userKg * 100.0, 0, 65535);
  const int bicycle = roundClamped(bicycleKg * 20.0, 0, 4095);
  // A negative diameter is read as 0; anything past 2559 mm has no byte form.
  const int wheel = roundClamped(wheelMetres * 1000.0, 0, 1000000);
  ByteWriter page(ByteOrder::littleEndian, {0x37});
  page.u16(static_cast<std::uint16_t>(user));
  page.u8(0xFF);
  page.u8(static_cast<std::uint8_t>((wheel % 10) | ((bicycle & 0x0F) << 4)));
  page.u8(static_cast<std::uint8_t>(bicycle >> 4));
  page.u8(wheel <= 2559 ? static_cast<std::uint8_t>(wheel / 10) : 0xFF);
  page.u8(0x00);
  return std::move(page.data);
}

std::optional<Data> TacxFEC::riderConfigurationPage(double totalMass) {
  if (!std::isfinite(totalMass)) {
    return std::nullopt;
  }
  return userConfigurationPage(std::max(totalMass - bicycleMass, minimumUserMass), bicycleMass,
                               wheelDiameter);
}

// ANT framing

Data TacxFEC::frame(ByteView page) {
  Data message;
  message.reserve(kMessageSize);
  message.push_back(kSync);
  message.push_back(kLength);
  message.push_back(kAcknowledgedData);
  message.push_back(kChannel);
  for (std::uint8_t byte : page) message.push_back(byte);
  std::uint8_t checksum = 0;
  for (std::uint8_t byte : message) checksum ^= byte;
  message.push_back(checksum);
  return message;
}

std::optional<Data> TacxFEC::unframe(ByteView message) {
  if (message.size() < kMessageSize || message[0] != kSync || message[1] != kLength) {
    return std::nullopt;
  }
  std::uint8_t checksum = 0;
  for (std::size_t i = 0; i < kMessageSize; ++i) checksum ^= message[i];
  if (checksum != 0) {
    return std::nullopt;
  }
  return Data(message.begin() + 4, message.begin() + 4 + kPageSize);
}

std::optional<BikeData> TacxFEC::readPage(ByteView page) {
  if (page.size() < kPageSize) {
    return std::nullopt;
  }
  BikeData sample;
  switch (page[0]) {
    case 0x10: {
      const int speed = page[4] | (page[5] << 8);  // 0.001 m/s
      if (speed != 0xFFFF) sample.speedKph = speed * 3.6 / 1000.0;
      if (page[6] >= 1 && page[6] <= 254) sample.heartRate = page[6];
      break;
    }
    case 0x19: {
      if (page[2] != 0xFF) sample.cadence = page[2];
      const int power = page[5] | ((page[6] & 0x0F) << 8);
      if (power != 0xFFF) sample.power = power;
      break;
    }
    default:
      return std::nullopt;
  }
  if (sample == BikeData{}) {
    return std::nullopt;
  }
  return sample;
}

// The control

void TacxFEC::write(const std::optional<Data>& page) {
  // Every page this control builds comes from finite values it checked.
  if (!page) return;
  link_.write(frame(*page), toTrainer(), false);
}

void TacxFEC::start() {
  ready_ = true;
  write(riderConfigurationPage(mass()));
  write(trackResistancePage(0.0, rollingResistance));
  reportReady();
}

void TacxFEC::massChanged(double /*old*/) {
  if (ready_) write(riderConfigurationPage(mass()));
}

void TacxFEC::setTargetPower(int watts) {
  if (!ready_) return;
  inSimulation_ = false;
  write(targetPowerPage(watts));
  reportSentTarget(watts);
}

bool TacxFEC::setSimulation(double gradePercent) {
  if (!ready_ || !std::isfinite(gradePercent)) return false;
  if (!inSimulation_) {
    inSimulation_ = true;
    write(windResistancePage(windCoefficient, windSpeed, draftingFactor));
  }
  write(trackResistancePage(gradePercent, rollingResistance));
  return true;
}

void TacxFEC::release() {
  if (ready_) setSimulation(0.0);
}

void TacxFEC::received(ByteView value, const BluetoothUUID& from) {
  if (from != fromTrainer()) return;
  const auto page = unframe(value);
  if (!page) return;
  if (const auto sample = readPage(*page)) reportData(*sample);
}

void TacxFEC::disconnected() {
  ready_ = false;
  inSimulation_ = false;
}

}  // namespace rivok
