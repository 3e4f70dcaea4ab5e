#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// Where a rider is and how hard the rider pushes: a fixed big-endian record
/// of 39 bytes (43 with its send time) carried as the node's presence many
/// times a second. The reader is also its plausibility check.
struct RiderState {
  /// What the rider is doing; receivers take the bits as they come.
  struct Flags {
    std::uint8_t rawValue = 0;

    static constexpr Flags drafting() { return Flags{0x01}; }  // saving more than 5 % in a slipstream
    static constexpr Flags sittingIn() { return Flags{0x02}; }
    static constexpr Flags tucked() { return Flags{0x04}; }
    static constexpr Flags sprinting() { return Flags{0x08}; }
    static constexpr Flags finished() { return Flags{0x10}; }
    static constexpr Flags paused() { return Flags{0x20}; }
    static constexpr Flags eliminated() { return Flags{0x40}; }
    static constexpr Flags inPen() { return Flags{0x80}; }

    constexpr bool contains(Flags other) const { return (rawValue & other.rawValue) == other.rawValue; }
    friend constexpr Flags operator|(Flags a, Flags b) {
      return Flags{static_cast<std::uint8_t>(a.rawValue | b.rawValue)};
    }
    friend constexpr bool operator==(Flags, Flags) = default;
  };

  /// Bytes of a record without `sentAt`.
  static constexpr std::size_t size = 39;
  /// Metres between lanes.
  static constexpr float laneWidth = 1.6f;

  std::uint32_t seq = 0;     // one higher for every record the sender builds
  std::uint8_t map = 0;      // 1 to 255; 0 for no map
  std::uint8_t mode = 0;     // the ride mode's raw value; only 7 bits travel
  bool ready = false;        // said ready in the start pen
  std::uint64_t race = 0;    // 0 when not in a race
  std::uint16_t lap = 0;     // laps completed
  std::int8_t line = -1;     // -1 on the main line, else the fork whose branch the rider is on
  float s = 0;               // metres along the current line
  float progress = 0;        // metres from the start, whole laps included
  float speed = 0;           // metres per second
  std::uint16_t power = 0;   // watts
  std::uint8_t cadence = 0;  // revolutions per minute
  std::int8_t lane = 0;      // sideways position, tenths of a metre
  Flags flags;
  std::uint8_t matches = 255;           // anaerobic reserve, 255 full
  float raceTime = 0;                   // the rider's race clock, seconds
  std::optional<std::uint32_t> sentAt;  // send stamp, milliseconds (`stamp`)

  /// The wire form: 39 bytes, 43 with `sentAt`.
  Data encoded() const;
  /// Reads the first 39 or 43 bytes; nothing when fewer than 39 are given or
  /// a float is not finite or out of range (|s| and |progress| below 1e8,
  /// speed above -1 and below 200, |raceTime| below 1e7). Integer fields are
  /// taken as they come.
  static std::optional<RiderState> decode(ByteView bytes);

  /// Sideways position in metres (`lane` / 10).
  float across() const;
  /// Sets `lane` to metres × 10, rounded half away from zero and clamped to
  /// -128…127; a value that is not finite saturates (NaN gives 0).
  void setAcross(float metres);
  /// The lane number: `across` / `laneWidth` rounded half away from zero,
  /// clamped to -2…2.
  int laneIndex() const;

  /// The send stamp of `t` seconds: whole milliseconds (half away from zero)
  /// modulo 2^32; 0 when they are not finite or reach 9e18 in magnitude.
  static std::uint32_t stamp(double t);
  /// How old a record stamped `sentAt` is at `now` (same clock), across the
  /// stamp's wrap; nothing more than 150 ms ahead or 5 s behind, and 0 for
  /// anything not behind.
  static std::optional<double> age(std::uint32_t sentAt, double now);

  friend bool operator==(const RiderState&, const RiderState&) = default;
};

}  // namespace rivok
