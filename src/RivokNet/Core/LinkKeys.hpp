#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "RivokNet/Core/CryptoChecks.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Crypto/Crypto.hpp"

namespace rivok {

/// The HKDF salt of every link key on the network. Frozen: changing it splits
/// the network, since old and new nodes would derive different link keys.
inline constexpr std::string_view linkLabel = "rivok-link-2";

/// A node's key-agreement key; its public half travels in greetings.
struct LinkExchange {
  /// A fresh random key.
  LinkExchange() : privateKey(crypto::X25519PrivateKey::generate()) {}
  explicit LinkExchange(crypto::X25519PrivateKey key) : privateKey(std::move(key)) {}

  /// The 32-byte raw X25519 public key.
  Data publicKey() const { return privateKey.publicKey(); }

  crypto::X25519PrivateKey privateKey;
};

/// The key and direction of one link. Frames are not signed one by one: each
/// carries a 12-byte HMAC-SHA256 code whose first input byte is the sender's
/// direction, so a frame reflected back to its sender fails the check.
struct LinkSecret {
  static constexpr std::size_t codeSize = 12;

  /// X25519 with the peer's exchange key, then HKDF-SHA256 salted with
  /// `linkLabel` over both identity keys and both exchange keys, smaller id
  /// first. Nothing when the peer's key is unusable or the agreement fails.
  static std::optional<LinkSecret> derive(const LinkExchange& mine, ByteView theirExchange,
                                          ByteView myID, ByteView theirID);

  /// The code for bytes this end sends.
  Data code(ByteView covered, CryptoChecks checks = CryptoChecks::enforced) const;
  /// Whether `received` is the peer's code for `covered`; compared without an
  /// early exit, and a code of another length is refused.
  bool verify(ByteView received, ByteView covered,
              CryptoChecks checks = CryptoChecks::enforced) const;

  friend bool operator==(const LinkSecret&, const LinkSecret&) = default;

  Data key;
  /// True on the end whose identity key is not the smaller.
  bool outbound = false;

 private:
  Data codeWithDirection(std::uint8_t direction, ByteView covered) const;
};

/// Accepts each frame counter once within a sliding window of the highest
/// counter accepted and the 63 below it. Counters don't wrap: near 2^32 - 1 a
/// small counter is simply too old.
struct ReplayWindow {
  bool accept(std::uint32_t counter);

  friend bool operator==(const ReplayWindow&, const ReplayWindow&) = default;

  std::uint32_t highest = 0;
  std::uint64_t seen = 0;
  bool started = false;
};

}  // namespace rivok
