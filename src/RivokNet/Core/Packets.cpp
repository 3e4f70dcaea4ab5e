#include "RivokNet/Core/Packets.hpp"

#include <algorithm>

#include "RivokPlatform/Bytes/ByteWriter.hpp"

namespace rivok {

namespace {

bool begins(ByteView bytes, std::uint8_t letter) {
  return bytes.size() >= 3 && bytes[0] == Wire::magic && bytes[1] == letter;
}

Data copy(ByteView bytes) { return Data(bytes.begin(), bytes.end()); }

}  // namespace

std::optional<Wire::LinkKind> Wire::linkKind(std::uint8_t raw) {
  if (raw < static_cast<std::uint8_t>(LinkKind::ping) ||
      raw > static_cast<std::uint8_t>(LinkKind::ledgerBusy)) {
    return std::nullopt;
  }
  return static_cast<LinkKind>(raw);
}

// MARK: Signed packets

std::optional<Data> Wire::seal(SignedKind kind, ByteView payload, const Identity& identity,
                               std::uint64_t time, CryptoChecks checks) {
  ByteWriter w(signedOverhead + payload.size());
  w.u8(magic);
  w.u8(signedLetter);
  w.u8(version);
  w.u8(static_cast<std::uint8_t>(kind));
  w.bytes(identity.publicKey());
  w.u64(time);
  w.bytes(payload);
  if (checks == CryptoChecks::skipped) {
    w.data.resize(w.data.size() + signatureSize, 0);
    return std::move(w.data);
  }
  const auto signature = identity.sign(w.data);
  if (!signature || signature->size() != signatureSize) return std::nullopt;
  w.bytes(*signature);
  return std::move(w.data);
}

bool Wire::isSigned(ByteView bytes) { return begins(bytes, signedLetter); }

std::optional<Wire::Signed> Wire::peek(ByteView bytes) {
  if (!isSigned(bytes)) return std::nullopt;
  if (bytes.size() < signedOverhead || bytes.size() > maxRead) return std::nullopt;
  if (bytes[2] != version) return std::nullopt;
  const std::uint8_t kind = bytes[3];
  if (kind < 1 || kind > 3) return std::nullopt;
  Signed packet;
  packet.kind = static_cast<SignedKind>(kind);
  packet.sender = copy(bytes.subspan(4, 32));
  packet.time = readBE<std::uint64_t>(bytes, 36);
  packet.payload = copy(bytes.subspan(44, bytes.size() - signedOverhead));
  packet.raw = copy(bytes);
  return packet;
}

bool Wire::verify(const Signed& packet, CryptoChecks checks) {
  if (checks == CryptoChecks::skipped) return true;
  if (packet.raw.size() < signatureSize) return false;
  const ByteView raw(packet.raw);
  const std::size_t signedBytes = raw.size() - signatureSize;
  return Identity::verify(raw.subspan(signedBytes), raw.first(signedBytes), packet.sender);
}

std::optional<Wire::Signed> Wire::open(ByteView bytes, CryptoChecks checks) {
  auto packet = peek(bytes);
  if (!packet || !verify(*packet, checks)) return std::nullopt;
  return packet;
}

// MARK: Link frames

Data Wire::seal(LinkKind kind, ByteView payload, std::uint32_t link, std::uint32_t counter,
                const LinkSecret& secret, CryptoChecks checks) {
  ByteWriter w(linkOverhead + payload.size());
  w.u8(magic);
  w.u8(linkLetter);
  w.u8(static_cast<std::uint8_t>(kind));
  w.u32(link);
  w.u32(counter);
  w.bytes(payload);
  const Data code = secret.code(w.data, checks);
  w.bytes(code);
  return std::move(w.data);
}

bool Wire::isLink(ByteView bytes) { return begins(bytes, linkLetter); }

std::optional<Wire::LinkFrame> Wire::frame(ByteView bytes) {
  if (!isLink(bytes)) return std::nullopt;
  if (bytes.size() < linkOverhead || bytes.size() > maxRead) return std::nullopt;
  const auto kind = linkKind(bytes[2]);
  if (!kind) return std::nullopt;
  const std::size_t coveredSize = bytes.size() - LinkSecret::codeSize;
  LinkFrame frame;
  frame.kind = *kind;
  frame.link = readBE<std::uint32_t>(bytes, 3);
  frame.counter = readBE<std::uint32_t>(bytes, 7);
  frame.payload = copy(bytes.subspan(11, coveredSize - 11));
  frame.covered = copy(bytes.first(coveredSize));
  frame.code = copy(bytes.subspan(coveredSize));
  return frame;
}

// MARK: Cookie packets

Data Wire::cookie(ByteView cookie, std::uint64_t echo) {
  ByteWriter w(cookiePacketSize);
  w.u8(magic);
  w.u8(cookieLetter);
  w.u8(version);
  w.bytes(cookie.first(std::min(cookie.size(), cookieSize)));
  w.u64(echo);
  return std::move(w.data);
}

bool Wire::isCookie(ByteView bytes) { return begins(bytes, cookieLetter); }

std::optional<Wire::Cookie> Wire::readCookie(ByteView bytes) {
  if (!isCookie(bytes) || bytes.size() != cookiePacketSize || bytes[2] != version) {
    return std::nullopt;
  }
  return Cookie{copy(bytes.subspan(3, cookieSize)), readBE<std::uint64_t>(bytes, 19)};
}

}  // namespace rivok
