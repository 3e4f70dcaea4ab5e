#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "RivokNet/Core/CryptoChecks.hpp"
#include "RivokNet/Core/Endpoint.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

class ByteWriter;

enum class NodeRole : std::uint8_t { peer = 0, observer = 1, relay = 2 };
/// Nothing for raw values above 2.
std::optional<NodeRole> nodeRoleFrom(std::uint8_t raw);

/// A node's calling card, carried in every greeting.
struct NodeCard {
  NodeRole role = NodeRole::peer;
  std::string network;
  std::string app;
  std::uint64_t pow = 0;  // the identity's proof-of-work nonce
  Data profile;           // opaque here: the application's rider card
  friend bool operator==(const NodeCard&, const NodeCard&) = default;
};

/// The payload of a signed hello or welcome.
struct Handshake {
  static constexpr std::size_t maxAddresses = 4;

  NodeCard card;
  Data exchange;  // the sender's 32-byte X25519 public key
  std::uint32_t linkSalt = 0;
  std::uint8_t channel = 0;
  std::optional<float> position;
  bool relays = false;
  std::vector<Endpoint> addresses;
  std::uint64_t echo = 0;            // a welcome's copy of the hello's time stamp
  std::optional<Endpoint> seen;      // where a welcome's sender saw the hello come from
  std::optional<Data> cookie;        // 16 bytes, in a hello repeated after a cookie packet
  bool withheld = false;             // the profile travels as an empty string
  bool archives = false;
  bool ledgerClient = false;

  /// The wire form. Longer texts and profiles are cut, an exchange key of the
  /// wrong length is written as 32 zero bytes, at most 4 addresses go out,
  /// and a withheld profile is written as an empty long string.
  Data encoded() const;
  /// Nothing for a malformed payload. Unusable addresses are dropped; bytes
  /// after the last field (hello padding) are ignored.
  static std::optional<Handshake> decode(ByteView bytes);

  friend bool operator==(const Handshake&, const Handshake&) = default;
};

/// One known peer in a peers list.
struct PeerEntry {
  static constexpr std::size_t maxEndpoints = 3;
  static constexpr std::size_t maxEntries = 255;

  Data key;  // 32-byte Ed25519 public key
  NodeRole role = NodeRole::peer;
  bool relays = false;
  std::uint8_t channel = 0;
  float position = 0;
  std::vector<Endpoint> endpoints;

  /// Appends one entry with at most 3 endpoints.
  void write(ByteWriter& writer) const;

  struct Encoded {
    Data data;
    std::size_t count = 0;
  };
  /// A peers list of as many entries, in order, as fit within `limit` bytes
  /// (count byte included) and at most 255; it stops at the first entry that
  /// does not fit.
  static Encoded encode(std::span<const PeerEntry> entries, std::size_t limit);
  /// The entries before the first damaged one; never fails as a whole.
  static std::vector<PeerEntry> decode(ByteView bytes);

  friend bool operator==(const PeerEntry&, const PeerEntry&) = default;
};

struct OpenedGossipItem;

/// The payload of a signed packet of kind `item`.
struct GossipItem {
  /// Flags over one byte. 0x02 is never a scope flag: on the wire it marks an
  /// addressee.
  struct Scope {
    std::uint8_t rawValue = 0;

    static constexpr Scope none() { return Scope{0}; }
    static constexpr Scope everywhere() { return Scope{0x01}; }
    static constexpr Scope durable() { return Scope{0x04}; }
    constexpr bool contains(Scope other) const {
      return (rawValue & other.rawValue) == other.rawValue;
    }
    friend constexpr Scope operator|(Scope a, Scope b) {
      return Scope{static_cast<std::uint8_t>(a.rawValue | b.rawValue)};
    }
    friend constexpr bool operator==(Scope, Scope) = default;
  };
  static constexpr std::uint8_t addresseeFlag = 0x02;

  std::uint8_t topic = 0;
  Scope scope;
  std::uint8_t channel = 0;
  std::optional<Data> to;  // the addressee's 32-byte key; none for everyone
  Data body;

  Data encoded() const;
  static std::optional<GossipItem> decode(ByteView bytes);

  /// A signed packet of kind `item` whose signature holds and whose payload
  /// decodes.
  static std::optional<OpenedGossipItem> open(ByteView packet,
                                              CryptoChecks checks = CryptoChecks::enforced);
  /// The same without the signature check.
  static std::optional<OpenedGossipItem> peek(ByteView packet);

  friend bool operator==(const GossipItem&, const GossipItem&) = default;
};

/// A gossip item with its writer (the signed packet's sender) and time stamp.
struct OpenedGossipItem {
  Data writer;
  std::uint64_t time = 0;
  GossipItem item;
  friend bool operator==(const OpenedGossipItem&, const OpenedGossipItem&) = default;
};

/// The id that link frames carry: the first 4 bytes, big-endian, of SHA-256
/// over the salt (big-endian) and the two keys in the order given.
std::uint32_t linkID(std::uint32_t salt, ByteView first, ByteView second);

}  // namespace rivok
