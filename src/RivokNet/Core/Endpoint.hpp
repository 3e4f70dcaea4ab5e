#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

class ByteReader;
class ByteWriter;
class HostLookup;

/// A UDP address on the peer network: a 128-bit IPv6 address and a port.
/// IPv4 is held in its IPv4-mapped form (::ffff:a.b.c.d), so one dual-stack
/// socket, one table key and one order serve both families.
///
/// Two binary forms exist and are not interchangeable:
/// - tagged (`writeTagged` / `readTagged`): a family byte (4 or 6) first;
///   7 or 19 bytes. Greetings and peer lists use it.
/// - compact (`writeCompact` / `compact` / `fromCompact`): no tag, 6 or 18
///   bytes, the DHT's compact address. Greeting cookies use it.
struct Endpoint {
  /// The raw value is also the tag byte of the tagged form.
  enum class Family : std::uint8_t { v4 = 4, v6 = 6 };

  static constexpr std::uint32_t loopback4 = 0x7F000001;
  static constexpr std::size_t taggedSizeV4 = 7;
  static constexpr std::size_t taggedSizeV6 = 19;
  static constexpr std::size_t compactSizeV4 = 6;
  static constexpr std::size_t compactSizeV6 = 18;

  /// Address bytes 0-7 and 8-15, each read as one big-endian number.
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  std::uint16_t port = 0;

  constexpr Endpoint() = default;
  constexpr Endpoint(std::uint64_t high, std::uint64_t low, std::uint16_t port)
      : high(high), low(low), port(port) {}

  /// a.b.c.d given as (a << 24 | b << 16 | c << 8 | d).
  static constexpr Endpoint fromV4(std::uint32_t address, std::uint16_t port) {
    return Endpoint(0, 0xFFFF00000000ULL | address, port);
  }
  /// Exactly 16 address bytes in network order; any other count gives none.
  static std::optional<Endpoint> fromBytes(ByteView bytes, std::uint16_t port);
  /// The text form: "a.b.c.d:port" or "[ipv6]:port". Unbracketed IPv6 text
  /// is never an address.
  static std::optional<Endpoint> parse(std::string_view text);
  /// 127.0.0.1 with the given port.
  static constexpr Endpoint local(std::uint16_t port) { return fromV4(loopback4, port); }

  /// Reads the tagged form. The tag byte stays consumed when the rest fails.
  static std::optional<Endpoint> readTagged(ByteReader& reader);
  /// Reads a compact buffer of exactly 6 or 18 bytes.
  static std::optional<Endpoint> fromCompact(ByteView bytes);

  constexpr bool isV4() const { return high == 0 && (low >> 32) == 0xFFFF; }
  constexpr Family family() const { return isV4() ? Family::v4 : Family::v6; }
  constexpr std::optional<std::uint32_t> v4() const {
    if (!isV4()) return std::nullopt;
    return static_cast<std::uint32_t>(low);
  }
  /// `high` then `low`, each big-endian.
  std::array<std::uint8_t, 16> bytes() const;
  /// The address alone as in the text form ("?" if the platform can't print it).
  std::string host() const;
  /// The text form with the port; also the JSON form.
  std::string description() const;
  /// The address's site with port 0: an IPv4 address itself, an IPv6
  /// address's /64 network.
  constexpr Endpoint site() const { return isV4() ? Endpoint(high, low, 0) : Endpoint(high, 0, 0); }

  bool isLoopback() const;
  bool isPrivate() const;
  /// Worth greeting: a non-zero port and neither unspecified, multicast nor
  /// broadcast.
  bool isUsable() const;
  bool isGlobal() const { return isUsable() && !isPrivate(); }

  /// The compact form as its own buffer.
  Data compact() const;
  /// Appends the compact form (6 or 18 bytes).
  void writeCompact(ByteWriter& writer) const;
  /// Appends the tagged form (7 or 19 bytes).
  void writeTagged(ByteWriter& writer) const;

  friend constexpr bool operator==(const Endpoint&, const Endpoint&) = default;
  /// By `high`, then `low`, then `port`, all unsigned.
  friend constexpr std::strong_ordering operator<=>(const Endpoint&, const Endpoint&) = default;
};

/// The first 96 bits of the IPv6 addresses by which a NAT64 gateway stands
/// for IPv4 hosts.
struct NAT64Prefix {
  std::uint64_t high = 0;  // prefix bytes 0-7, big-endian
  std::uint32_t mid = 0;   // prefix bytes 8-11, big-endian

  /// 64:ff9b::/96.
  static const NAT64Prefix wellKnown;

  /// The IPv6 stand-in for an IPv4 endpoint; none for an IPv6 one.
  std::optional<Endpoint> synthesize(const Endpoint& endpoint) const;
  /// The IPv4 endpoint behind an address under this prefix; none otherwise.
  std::optional<Endpoint> extract(const Endpoint& endpoint) const;
  /// The prefix shown by one IPv6 answer for "ipv4only.arpa" (its last 32
  /// bits 192.0.0.170 or .171), if it is one.
  static std::optional<NAT64Prefix> fromAnswer(const Endpoint& answer);
  /// Resolves "ipv4only.arpa" for IPv6 through `lookup` (blocking) and takes
  /// the first answer, in ascending order, that `fromAnswer` accepts.
  /// Defined with HostLookup.
  static std::optional<NAT64Prefix> discover(const HostLookup& lookup);

  friend constexpr bool operator==(const NAT64Prefix&, const NAT64Prefix&) = default;
};

inline constexpr NAT64Prefix NAT64Prefix::wellKnown{0x0064FF9B00000000ULL, 0};

/// JSON: one string, the description. Reading text that does not parse
/// throws RecordError "not an address: <text>".
void to_json(nlohmann::json& json, const Endpoint& endpoint);
void from_json(const nlohmann::json& json, Endpoint& endpoint);
void to_json(nlohmann::ordered_json& json, const Endpoint& endpoint);
void from_json(const nlohmann::ordered_json& json, Endpoint& endpoint);
/// Prints the description (test output, logs).
std::ostream& operator<<(std::ostream& out, const Endpoint& endpoint);

/// Reads the text form, throwing RecordError "not an address: <text>".
Endpoint decodeEndpoint(std::string_view text);

}  // namespace rivok

template <>
struct std::hash<rivok::Endpoint> {
  std::size_t operator()(const rivok::Endpoint& endpoint) const noexcept;
};

template <>
struct std::hash<rivok::NAT64Prefix> {
  std::size_t operator()(const rivok::NAT64Prefix& prefix) const noexcept;
};
