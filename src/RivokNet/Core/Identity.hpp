#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Crypto/Crypto.hpp"

namespace rivok {

/// A node's signing key with a nonce that proves work: SHA-256 of the raw
/// public key followed by the nonce (8 bytes, big-endian) must begin with a
/// number of zero bits. Greetings carry both; receivers check the work before
/// spending a signature check on the sender.
class Identity {
 public:
  /// The bits the application asks of node identities. Callers that make or
  /// check identities take the count from their configuration, so tests and
  /// simulations can run at a low one.
  static constexpr int powBits = 20;
  static constexpr std::size_t exportedSize = 40;

  Identity(crypto::Ed25519PrivateKey privateKey, std::uint64_t nonce);

  /// From the 40-byte stored form: the raw private key, then the nonce
  /// big-endian. Nothing for any other length.
  static std::optional<Identity> fromExported(ByteView exported);
  /// A fresh random key with a nonce that meets `bits`. Costs about 2^bits
  /// hashes: keep it off the main thread.
  static Identity generate(int bits);

  /// This identity when it meets `bits`; else the same key with a new nonce.
  Identity meetingWork(int bits) const;
  bool meetsWork(int bits) const;

  /// Searches upwards from a secure random start below 2^63.
  static std::uint64_t findNonce(ByteView key, int bits);
  static bool checkWork(ByteView key, std::uint64_t nonce, int bits);
  /// Whether the first `bits` bits of a digest are zero (0 or less: always;
  /// more bits than the digest holds: never).
  static bool hasLeadingZeroBits(ByteView digest, int bits);

  /// The 64-byte Ed25519 signature, or nothing when signing failed. A caller
  /// must then send nothing: a zero signature would only be refused later.
  std::optional<Data> sign(ByteView message) const;
  /// Signature, signed bytes, raw public key; false for any malformed input.
  static bool verify(ByteView signature, ByteView message, ByteView key);

  /// Four upper-case hexadecimal digits from SHA-256 of the key: a display
  /// tag, not a unique key.
  static std::string shortID(ByteView key);

  const crypto::Ed25519PrivateKey& privateKey() const { return privateKey_; }
  std::uint64_t nonce() const { return nonce_; }
  Data publicKey() const { return privateKey_.publicKey(); }
  std::string shortID() const { return shortID(publicKey()); }
  /// The stored form. It holds the private key: keep it in the secret store,
  /// never in a log.
  Data exported() const;

  friend bool operator==(const Identity& a, const Identity& b);

 private:
  crypto::Ed25519PrivateKey privateKey_;
  std::uint64_t nonce_;
};

}  // namespace rivok
