#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "RivokNet/Core/CryptoChecks.hpp"
#include "RivokNet/Core/Identity.hpp"
#include "RivokNet/Core/LinkKeys.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// The three datagram formats of the peer network, all opened by 0xC4 and a
/// kind letter: signed packets ('K'), link frames ('L') and cookie packets
/// ('C'). Readers answer nothing for input they don't take and never throw.
struct Wire {
  Wire() = delete;

  static constexpr std::uint8_t magic = 0xC4;
  static constexpr std::uint8_t signedLetter = 0x4B;  // 'K'
  static constexpr std::uint8_t linkLetter = 0x4C;    // 'L'
  static constexpr std::uint8_t cookieLetter = 0x43;  // 'C'
  static constexpr std::uint8_t version = 2;
  /// What senders aim to stay within.
  static constexpr std::size_t maxPacket = 1200;
  /// The largest datagram any reader takes.
  static constexpr std::size_t maxRead = 65536;
  static constexpr std::size_t signedOverhead = 108;
  static constexpr std::size_t signatureSize = 64;
  static constexpr std::size_t linkOverhead = 23;
  static constexpr std::size_t cookieSize = 16;
  static constexpr std::size_t cookiePacketSize = 27;

  enum class SignedKind : std::uint8_t { hello = 1, welcome = 2, item = 3 };

  enum class LinkKind : std::uint8_t {
    ping = 1,
    pong,
    presence,
    peers,
    getPeers,
    introduce,
    introduced,
    relay,
    relayed,
    relayFailed,
    gossip,
    summary,
    ids,
    want,
    bye,
    relayRequest,
    relayGrant,
    relayDenied,
    ledgerOffer,
    ledgerWant,
    ledgerRecords,
    ledgerAck,
    ledgerDigests,
    ledgerEntries,
    ledgerBusy,
  };
  /// The kind of a raw byte; nothing for 0 and above 25.
  static std::optional<LinkKind> linkKind(std::uint8_t raw);
  /// The seven archive kinds.
  static bool isLedger(LinkKind kind) { return kind >= LinkKind::ledgerOffer; }

  /// A signed packet as read.
  struct Signed {
    SignedKind kind = SignedKind::hello;
    Data sender;  // 32-byte raw Ed25519 key
    std::uint64_t time = 0;
    Data payload;
    Data raw;  // the whole packet, signature included
    friend bool operator==(const Signed&, const Signed&) = default;
  };

  /// A link frame as read; its code is not yet checked.
  struct LinkFrame {
    LinkKind kind = LinkKind::ping;
    std::uint32_t link = 0;
    std::uint32_t counter = 0;
    Data payload;
    Data covered;  // every byte before the code
    Data code;     // the last 12 bytes
    bool isGenuine(const LinkSecret& secret, CryptoChecks checks = CryptoChecks::enforced) const {
      return secret.verify(code, covered, checks);
    }
    friend bool operator==(const LinkFrame&, const LinkFrame&) = default;
  };

  struct Cookie {
    Data cookie;  // 16 bytes
    std::uint64_t echo = 0;
    friend bool operator==(const Cookie&, const Cookie&) = default;
  };

  // Signed packets: 0xC4 'K', version, kind, sender key, time, payload, then
  // an Ed25519 signature over everything before it.

  /// The packet, or nothing when signing failed: never a packet with a
  /// made-up signature. With checks skipped the signature is 64 zero bytes.
  static std::optional<Data> seal(SignedKind kind, ByteView payload, const Identity& identity,
                                  std::uint64_t time,
                                  CryptoChecks checks = CryptoChecks::enforced);
  static bool isSigned(ByteView bytes);
  /// Reads a signed packet of 108 to 65,536 bytes without checking the signature.
  static std::optional<Signed> peek(ByteView bytes);
  static bool verify(const Signed& packet, CryptoChecks checks = CryptoChecks::enforced);
  /// `peek`, then `verify`.
  static std::optional<Signed> open(ByteView bytes, CryptoChecks checks = CryptoChecks::enforced);

  // Link frames: 0xC4 'L', kind, link id, counter, payload, 12-byte code.

  static Data seal(LinkKind kind, ByteView payload, std::uint32_t link, std::uint32_t counter,
                   const LinkSecret& secret, CryptoChecks checks = CryptoChecks::enforced);
  static bool isLink(ByteView bytes);
  /// Reads a frame of 23 to 65,536 bytes without checking its code.
  static std::optional<LinkFrame> frame(ByteView bytes);

  // Cookie packets: 0xC4 'C', version, 16-byte cookie, echo; 27 bytes.

  /// A longer cookie is cut to its first 16 bytes.
  static Data cookie(ByteView cookie, std::uint64_t echo);
  static bool isCookie(ByteView bytes);
  static std::optional<Cookie> readCookie(ByteView bytes);
};

}  // namespace rivok
