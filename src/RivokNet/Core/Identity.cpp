#include "RivokNet/Core/Identity.hpp"

#include <array>

namespace rivok {

Identity::Identity(crypto::Ed25519PrivateKey privateKey, std::uint64_t nonce)
    : privateKey_(std::move(privateKey)), nonce_(nonce) {}

std::optional<Identity> Identity::fromExported(ByteView exported) {
  if (exported.size() != exportedSize) return std::nullopt;
  auto key = crypto::Ed25519PrivateKey::fromRaw(exported.first(crypto::kKeyLength));
  if (!key) return std::nullopt;
  return Identity(std::move(*key), readBE<std::uint64_t>(exported, crypto::kKeyLength));
}

Identity Identity::generate(int bits) {
  auto key = crypto::Ed25519PrivateKey::generate();
  const Data pub = key.publicKey();
  return Identity(std::move(key), findNonce(pub, bits));
}

Identity Identity::meetingWork(int bits) const {
  if (meetsWork(bits)) return *this;
  return Identity(privateKey_, findNonce(publicKey(), bits));
}

bool Identity::meetsWork(int bits) const { return checkWork(publicKey(), nonce_, bits); }

std::uint64_t Identity::findNonce(ByteView key, int bits) {
  // Unbounded on purpose: the expected number of tries is 2^bits, and the
  // counter wraps harmlessly long after any search would have ended.
  std::uint64_t candidate = crypto::randomUInt64() >> 1;
  while (!checkWork(key, candidate, bits)) ++candidate;
  return candidate;
}

bool Identity::checkWork(ByteView key, std::uint64_t nonce, int bits) {
  if (bits <= 0) return true;
  if (bits > 256) return false;
  Data input(key.begin(), key.end());
  appendBE(input, nonce);
  return hasLeadingZeroBits(sha256(input), bits);
}

bool Identity::hasLeadingZeroBits(ByteView digest, int bits) {
  if (bits <= 0) return true;
  if (static_cast<std::size_t>(bits) > digest.size() * 8) return false;
  const auto whole = static_cast<std::size_t>(bits / 8);
  for (std::size_t i = 0; i < whole; ++i) {
    if (digest[i] != 0) return false;
  }
  const int remainder = bits % 8;
  return remainder == 0 || (digest[whole] >> (8 - remainder)) == 0;
}

std::optional<Data> Identity::sign(ByteView message) const { return privateKey_.sign(message); }

bool Identity::verify(ByteView signature, ByteView message, ByteView key) {
  return crypto::verify(signature, message, key);
}

std::string Identity::shortID(ByteView key) {
  static constexpr char digits[] = "0123456789ABCDEF";
  const Data digest = sha256(key);
  std::string out;
  for (std::size_t i = 0; i < 2; ++i) {
    out.push_back(digits[digest[i] >> 4]);
    out.push_back(digits[digest[i] & 0x0F]);
  }
  return out;
}

Data Identity::exported() const {
  Data out = privateKey_.rawRepresentation();
  appendBE(out, nonce_);
  return out;
}

bool operator==(const Identity& a, const Identity& b) {
  return a.nonce_ == b.nonce_ &&
         crypto::constantTimeEqual(a.privateKey_.rawRepresentation(),
                                   b.privateKey_.rawRepresentation());
}

}  // namespace rivok
