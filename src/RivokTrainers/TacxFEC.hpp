#pragma once

#include <cstdint>
#include <optional>

#include "RivokTrainers/MakerControl.hpp"

namespace rivok {

/// ANT+ fitness-equipment control (FE-C) carried over a Bluetooth serial
/// service: 8-byte data pages inside 13-byte ANT acknowledged-data messages,
/// written to one characteristic and notified on another. The page builders
/// are shared with the Bkool protocol, which writes the same pages unframed.
class TacxFEC final : public MakerControl {
 public:
  static constexpr std::string_view name = "Tacx FE-C";
  static const BluetoothUUID& service();
  /// Notified by the trainer.
  static const BluetoothUUID& fromTrainer();
  /// Written to; also the trigger.
  static const BluetoothUUID& toTrainer();
  static const MakerControlType& type();

  /// Byte 1 of the Target Power, Wind Resistance and Track Resistance pages.
  static constexpr std::uint8_t reservedByte = 0xFF;
  /// The fixed values this system sends.
  static constexpr double bicycleMass = 8.0;       // kg
  static constexpr double minimumUserMass = 20.0;  // kg
  static constexpr double wheelDiameter = 0.7;     // m
  static constexpr double windCoefficient = 0.51;  // kg/m
  static constexpr double windSpeed = 0.0;         // km/h
  static constexpr double draftingFactor = 1.0;
  static constexpr double rollingResistance = 0.004;  // Crr

  explicit TacxFEC(TrainerLink& link) : MakerControl(link) {}

  void start() override;
  void received(ByteView value, const BluetoothUUID& from) override;
  void setTargetPower(int watts) override;
  bool setSimulation(double gradePercent) override;
  void release() override;
  void disconnected() override;

  bool isReady() const { return ready_; }
  bool inSimulation() const { return inSimulation_; }

  // Data pages (8 bytes, little-endian fields, rounding half away from zero).
  // The builders taking reals give nothing when a value is not finite.

  /// Page 0x31: watts in 0.25 W units, negative as 0, at most 65535.
  static Data targetPowerPage(int watts, std::uint8_t byte1 = reservedByte);
  /// Page 0x32: wind coefficient (kg/m, 0.01 units), wind speed (km/h,
  /// offset 127) and drafting factor (0.01 units), each held to 0…255.
  static std::optional<Data> windResistancePage(double kgPerMetre, double windKph, double drafting,
                                                std::uint8_t byte1 = reservedByte);
  /// Page 0x33: grade in 0.01 % units offset by −200 % (grades held to
  /// −200…200 %) and the rolling resistance in 5×10⁻⁵ units, 0…255.
  static std::optional<Data> trackResistancePage(double gradePercent, double crr,
                                                 std::uint8_t byte1 = reservedByte);
  /// Page 0x37: user weight (0.01 kg), bicycle weight (0.05 kg, 12 bits) and
  /// wheel diameter (mm split into cm and the last digit).
  static std::optional<Data> userConfigurationPage(double userKg, double bicycleKg, double wheelMetres);
  /// The User Configuration page for a total mass of rider and bike: the
  /// rider weighs the larger of mass − 8 kg and 20 kg on an 8 kg bicycle
  /// with 0.7 m wheels.
  static std::optional<Data> riderConfigurationPage(double totalMass);

  /// The ANT message carrying a page: A4 09 4F 05, the page, and the
  /// exclusive-or of the bytes before it. `page` must be 8 bytes.
  static Data frame(ByteView page);
  /// The page inside a message: nothing when shorter than 13 bytes, without
  /// the sync and length bytes, or with a wrong checksum. Bytes after the
  /// 13th are not read.
  static std::optional<Data> unframe(ByteView message);
  /// A measurement from General FE Data (0x10: speed, heart rate) or
  /// Specific Trainer Data (0x19: cadence, power); nothing for other pages
  /// and for pages without a valid field.
  static std::optional<BikeData> readPage(ByteView page);

 private:
  void massChanged(double old) override;
  void write(const std::optional<Data>& page);

  bool ready_ = false;
  bool inSimulation_ = false;
};

}  // namespace rivok
