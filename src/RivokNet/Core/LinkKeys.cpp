#include "RivokNet/Core/LinkKeys.hpp"

#include <algorithm>

namespace rivok {

std::optional<LinkSecret> LinkSecret::derive(const LinkExchange& mine, ByteView theirExchange,
                                             ByteView myID, ByteView theirID) {
  const auto shared = crypto::agree(mine.privateKey, theirExchange);
  if (!shared) return std::nullopt;

  // Both ends order themselves by identity key, so the info bytes don't
  // depend on who computes them. Equal ids put the peer first.
  const bool meFirst = std::lexicographical_compare(myID.begin(), myID.end(), theirID.begin(),
                                                    theirID.end());
  const Data myExchange = mine.publicKey();
  Data info;
  info.reserve(myID.size() + theirID.size() + myExchange.size() + theirExchange.size());
  auto append = [&info](ByteView part) { info.insert(info.end(), part.begin(), part.end()); };
  if (meFirst) {
    append(myID);
    append(theirID);
    append(myExchange);
    append(theirExchange);
  } else {
    append(theirID);
    append(myID);
    append(theirExchange);
    append(myExchange);
  }

  auto key = crypto::hkdfSha256(*shared, asBytes(linkLabel), info, 32);
  if (!key) return std::nullopt;
  LinkSecret secret;
  secret.key = std::move(*key);
  secret.outbound = !meFirst;
  return secret;
}

Data LinkSecret::codeWithDirection(std::uint8_t direction, ByteView covered) const {
  Data message;
  message.reserve(covered.size() + 1);
  message.push_back(direction);
  message.insert(message.end(), covered.begin(), covered.end());
  Data mac = crypto::hmacSha256(key, message);
  mac.resize(codeSize);
  return mac;
}

Data LinkSecret::code(ByteView covered, CryptoChecks checks) const {
  if (checks == CryptoChecks::skipped) return Data(codeSize, 0);
  return codeWithDirection(outbound ? 1 : 0, covered);
}

bool LinkSecret::verify(ByteView received, ByteView covered, CryptoChecks checks) const {
  if (checks == CryptoChecks::skipped) return true;
  if (received.size() != codeSize) return false;
  // The peer coded with the other direction byte.
  return crypto::constantTimeEqual(received, codeWithDirection(outbound ? 0 : 1, covered));
}

bool ReplayWindow::accept(std::uint32_t counter) {
  if (!started) {
    started = true;
    highest = counter;
    seen = 1;
    return true;
  }
  if (counter <= highest) {
    const std::uint32_t behind = highest - counter;
    if (behind >= 64) return false;
    const std::uint64_t bit = std::uint64_t{1} << behind;
    if (seen & bit) return false;
    seen |= bit;
    return true;
  }
  const std::uint32_t ahead = counter - highest;
  seen = ahead < 64 ? (seen << ahead) | 1 : 1;
  highest = counter;
  return true;
}

}  // namespace rivok
