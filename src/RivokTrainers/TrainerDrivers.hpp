#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"
#include "RivokTrainers/BikeData.hpp"
#include "RivokTrainers/BluetoothUUID.hpp"
#include "RivokTrainers/TrainerTypes.hpp"

namespace rivok {

/// The standard Bluetooth fitness services: identifiers, control-point
/// messages and parsers. Everything here is a pure function of its input
/// (the cycling-power parser also updates the crank state it is given).
namespace FTMS {

// Identifiers, made once on first use.
const BluetoothUUID& service();                // 1826 Fitness Machine
const BluetoothUUID& powerService();           // 1818 Cycling Power
const BluetoothUUID& heartRateService();       // 180D Heart Rate
const BluetoothUUID& bikeData();               // 2AD2 Indoor Bike Data
const BluetoothUUID& controlPoint();           // 2AD9 Fitness Machine Control Point
const BluetoothUUID& status();                 // 2ADA Fitness Machine Status
const BluetoothUUID& feature();                // 2ACC Fitness Machine Feature
const BluetoothUUID& powerRange();             // 2AD8 Supported Power Range
const BluetoothUUID& powerMeasurement();       // 2A63 Cycling Power Measurement
const BluetoothUUID& heartRateMeasurement();   // 2A37 Heart Rate Measurement

/// Control-point request codes.
enum class OpCode : std::uint8_t {
  requestControl = 0x00,
  reset = 0x01,
  setTargetPower = 0x05,
  setSimulation = 0x11,
  start = 0x07,
  stop = 0x08,
  response = 0x80,
};

/// Results of a control-point request. 0x00 is not a result.
enum class ResultCode : std::uint8_t {
  success = 0x01,
  notSupported = 0x02,
  invalidParameter = 0x03,
  failed = 0x04,
  notPermitted = 0x05,
};

std::optional<OpCode> opCode(std::uint8_t byte);
std::optional<ResultCode> resultCode(std::uint8_t byte);

// Control-point messages. Multi-byte values are little-endian.
Data requestControl();  // 00
Data reset();           // 01
Data start();           // 07
/// 05 and the watts as signed 16 bits, clamped to −32768 … 32767.
Data targetPower(int watts);
/// 11, wind 00 00, the grade in hundredths of a percent (rounded half away
/// from zero, clamped to signed 16 bits), rolling resistance 28, wind
/// resistance 33. A grade that is not finite is refused: nothing to send.
std::optional<Data> simulation(double grade);

/// A Fitness Machine Status event. `targetPower` is set only for
/// `targetPowerChanged`, `code` only for `other`.
struct Status {
  enum class Kind : std::uint8_t { targetPowerChanged, other, reset, stoppedByUser, startedByUser, controlLost };

  Kind kind = Kind::other;
  int targetPower = 0;
  std::uint8_t code = 0;

  static Status targetPowerChanged(int watts) { return {Kind::targetPowerChanged, watts, 0}; }
  static Status other(std::uint8_t code) { return {Kind::other, 0, code}; }
  static Status simple(Kind kind) { return {kind, 0, 0}; }
  friend bool operator==(const Status&, const Status&) = default;
};

/// A control-point indication: the request code answered and its result
/// code, both as the raw bytes.
struct Response {
  std::uint8_t requestOpCode = 0;
  std::uint8_t result = 0;
  friend bool operator==(const Response&, const Response&) = default;
};

/// Turns crank-revolution data into a cadence across measurements.
struct CrankState {
  std::optional<std::uint16_t> revs;
  std::optional<std::uint16_t> eventTime;  // 1/1024 s
  double cadence = 0;                      // rpm
  double lastChange = 0;                   // s, when cadence last came from new revolutions

  friend bool operator==(const CrankState&, const CrankState&) = default;
};

/// Indoor Bike Data. A field cut short ends the reading but keeps what was
/// read before it; fewer than 2 bytes give nothing.
std::optional<BikeData> parseIndoorBikeData(ByteView bytes);
/// Cycling Power Measurement; updates `crank` and reads its cadence.
std::optional<BikeData> parseCyclingPower(ByteView bytes, CrankState& crank, double now);
/// Heart Rate Measurement, bpm.
std::optional<int> heartRate(ByteView bytes);
std::optional<Response> parseResponse(ByteView bytes);
std::optional<Status> parseStatus(ByteView bytes);
/// Minimum and maximum watts; none unless minimum < maximum.
std::optional<PowerRange> parsePowerRange(ByteView bytes);

}  // namespace FTMS

/// Drives a trainer's own extra service beside the Fitness Machine service;
/// one instance per driver type, kept by the trainer control across
/// connections. Every operation does nothing unless a driver overrides it.
class TrainerDriver {
 public:
  explicit TrainerDriver(TrainerLink& link) : link_(link) {}
  virtual ~TrainerDriver() = default;
  TrainerDriver(const TrainerDriver&) = delete;
  TrainerDriver& operator=(const TrainerDriver&) = delete;

  /// A characteristic of the driver's service was found.
  virtual void found(const BluetoothUUID& characteristic) { (void)characteristic; }
  /// Data arrived from a characteristic the driver asked to be notified of.
  virtual void received(ByteView value, const BluetoothUUID& from) { (void)value, (void)from; }
  virtual void disconnected() {}
  /// The trainer has gears of its own that the driver can set.
  virtual bool hasOwnGears() const { return false; }
  virtual void setGear(int gear) { (void)gear; }
  /// Switch to the trainer's own gears in this gear; `afterFTMSReset` says
  /// the trainer's Fitness Machine state was just reset.
  virtual void rideOwnGears(int gear, bool afterFTMSReset) { (void)gear, (void)afterFTMSReset; }
  virtual void leaveOwnGears() {}

 protected:
  TrainerLink& link() const { return link_; }

 private:
  TrainerLink& link_;
};

/// The static side of a driver kind: what the registry and the trainer
/// control know of it before an instance exists.
struct TrainerDriverType {
  std::string_view name;
  std::vector<std::string> advertisedNames;  // lower case
  std::vector<std::string> neverConnect;     // lower case
  BluetoothUUID service;
  std::vector<BluetoothUUID> notifies;
  /// Whether control is requested as soon as the control point is ready on a
  /// new connection.
  bool takesFTMSControlAtConnect = true;
  std::function<std::unique_ptr<TrainerDriver>(TrainerLink&)> make;
};

namespace TrainerDrivers {

/// The driver kinds, made once on first use.
const std::vector<const TrainerDriverType*>& all();
/// The first kind in `kinds` whose service a trainer offers; null for none.
const TrainerDriverType* driver(const std::vector<BluetoothUUID>& services,
                                const std::vector<const TrainerDriverType*>& kinds = all());
/// An advertised name that belongs to a known trainer (and is not refused).
bool isKnownTrainer(const std::optional<std::string>& name,
                    const std::vector<const TrainerDriverType*>& kinds = all());
/// An advertised name that must never be connected (e.g. a shifter that
/// shares a trainer's name).
bool isNeverConnect(const std::optional<std::string>& name,
                    const std::vector<const TrainerDriverType*>& kinds = all());

}  // namespace TrainerDrivers

template <>
struct EnumTraits<FTMS::OpCode> {
  static constexpr auto table = std::to_array<EnumEntry<FTMS::OpCode, std::uint8_t>>({
      {FTMS::OpCode::requestControl, static_cast<std::uint8_t>(FTMS::OpCode::requestControl)},
      {FTMS::OpCode::reset, static_cast<std::uint8_t>(FTMS::OpCode::reset)},
      {FTMS::OpCode::setTargetPower, static_cast<std::uint8_t>(FTMS::OpCode::setTargetPower)},
      {FTMS::OpCode::setSimulation, static_cast<std::uint8_t>(FTMS::OpCode::setSimulation)},
      {FTMS::OpCode::start, static_cast<std::uint8_t>(FTMS::OpCode::start)},
      {FTMS::OpCode::stop, static_cast<std::uint8_t>(FTMS::OpCode::stop)},
      {FTMS::OpCode::response, static_cast<std::uint8_t>(FTMS::OpCode::response)},
  });
};

template <>
struct EnumTraits<FTMS::ResultCode> {
  static constexpr auto table = std::to_array<EnumEntry<FTMS::ResultCode, std::uint8_t>>({
      {FTMS::ResultCode::success, static_cast<std::uint8_t>(FTMS::ResultCode::success)},
      {FTMS::ResultCode::notSupported, static_cast<std::uint8_t>(FTMS::ResultCode::notSupported)},
      {FTMS::ResultCode::invalidParameter, static_cast<std::uint8_t>(FTMS::ResultCode::invalidParameter)},
      {FTMS::ResultCode::failed, static_cast<std::uint8_t>(FTMS::ResultCode::failed)},
      {FTMS::ResultCode::notPermitted, static_cast<std::uint8_t>(FTMS::ResultCode::notPermitted)},
  });
};

}  // namespace rivok
