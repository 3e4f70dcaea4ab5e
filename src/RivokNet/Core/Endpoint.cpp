#include "RivokNet/Core/Endpoint.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>
#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "RivokPlatform/Bytes/ByteReader.hpp"
#include "RivokPlatform/Bytes/ByteWriter.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {

namespace {

// Decimal digits only (leading zeros allowed), no sign, no spaces, and the
// value must fit T.
template <class T>
std::optional<T> decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  T value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> split(std::string_view text, char separator, bool keepEmpty) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    const std::string_view piece =
        text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
    if (keepEmpty || !piece.empty()) pieces.push_back(piece);
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return pieces;
}

std::optional<Endpoint> parseBracketed(std::string_view text) {
  const std::size_t close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view after = text.substr(close + 1);
  if (after.empty() || after.front() != ':') return std::nullopt;
  const auto port = decimal<std::uint16_t>(after.substr(1));
  if (!port) return std::nullopt;
  const std::string address(text.substr(1, close - 1));
  // inet_pton stops at a NUL; text with one inside is not an address.
  if (address.find('\0') != std::string::npos) return std::nullopt;
  in6_addr raw{};
  if (inet_pton(AF_INET6, address.c_str(), &raw) != 1) return std::nullopt;
  return Endpoint::fromBytes(ByteView(raw.s6_addr, 16), *port);
}

std::optional<Endpoint> parseV4(std::string_view text) {
  const auto pieces = split(text, ':', false);
  if (pieces.size() != 2) return std::nullopt;
  const auto port = decimal<std::uint16_t>(pieces[1]);
  if (!port) return std::nullopt;
  std::uint32_t address = 0;
  int octets = 0;
  // Lenient on purpose: pieces that aren't octets are skipped, so
  // "1.2.3.x.4:80" reads as 1.2.3.4 port 80; stored texts rely on it.
  for (std::string_view piece : split(pieces[0], '.', true)) {
    const auto octet = decimal<std::uint8_t>(piece);
    if (!octet) continue;
    if (++octets > 4) return std::nullopt;
    address = (address << 8) | *octet;
  }
  if (octets != 4) return std::nullopt;
  return Endpoint::fromV4(address, *port);
}

template <class JsonType>
void endpointFromJson(const JsonType& json, Endpoint& endpoint) {
  if (!json.is_string()) {
    throw RecordError("not an address: " + json.dump());
  }
  endpoint = decodeEndpoint(json.template get_ref<const std::string&>());
}

}  // namespace

std::optional<Endpoint> Endpoint::fromBytes(ByteView bytes, std::uint16_t port) {
  if (bytes.size() != 16) return std::nullopt;
  return Endpoint(readBE<std::uint64_t>(bytes, 0), readBE<std::uint64_t>(bytes, 8), port);
}

std::optional<Endpoint> Endpoint::parse(std::string_view text) {
  if (!text.empty() && text.front() == '[') return parseBracketed(text);
  return parseV4(text);
}

std::optional<Endpoint> Endpoint::readTagged(ByteReader& reader) {
  const auto tag = reader.u8();
  if (!tag) return std::nullopt;
  if (*tag == static_cast<std::uint8_t>(Family::v4)) {
    const auto address = reader.u32();
    if (!address) return std::nullopt;
    const auto port = reader.u16();
    if (!port) return std::nullopt;
    return fromV4(*address, *port);
  }
  if (*tag == static_cast<std::uint8_t>(Family::v6)) {
    const auto high = reader.u64();
    if (!high) return std::nullopt;
    const auto low = reader.u64();
    if (!low) return std::nullopt;
    const auto port = reader.u16();
    if (!port) return std::nullopt;
    return Endpoint(*high, *low, *port);
  }
  return std::nullopt;
}

std::optional<Endpoint> Endpoint::fromCompact(ByteView bytes) {
  if (bytes.size() == compactSizeV4) {
    return fromV4(readBE<std::uint32_t>(bytes, 0), readBE<std::uint16_t>(bytes, 4));
  }
  if (bytes.size() == compactSizeV6) {
    return Endpoint(readBE<std::uint64_t>(bytes, 0), readBE<std::uint64_t>(bytes, 8),
                    readBE<std::uint16_t>(bytes, 16));
  }
  return std::nullopt;
}

std::array<std::uint8_t, 16> Endpoint::bytes() const {
  std::array<std::uint8_t, 16> out{};
  for (int i = 0; i < 8; ++i) {
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
    out[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
  }
  return out;
}

std::string Endpoint::host() const {
  if (const auto address = v4()) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
      if (!text.empty()) text += '.';
      text += std::to_string((*address >> shift) & 0xFF);
    }
    return text;
  }
  const auto raw = bytes();
  char buffer[INET6_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET6, raw.data(), buffer, sizeof buffer) == nullptr) return "?";
  return std::string(buffer);
}

std::string Endpoint::description() const {
  if (isV4()) return host() + ":" + std::to_string(port);
  return "[" + host() + "]:" + std::to_string(port);
}

bool Endpoint::isLoopback() const {
  if (const auto address = v4()) return (*address >> 24) == 127;
  return high == 0 && low == 1;
}

bool Endpoint::isPrivate() const {
  if (const auto a = v4()) {
    return (*a >> 24) == 10 ||                  // 10.0.0.0/8
           (*a & 0xFFC00000u) == 0x64400000u ||  // 100.64.0.0/10
           (*a >> 24) == 127 ||                 // 127.0.0.0/8
           (*a >> 16) == 0xA9FE ||              // 169.254.0.0/16
           (*a & 0xFFF00000u) == 0xAC100000u ||  // 172.16.0.0/12
           (*a >> 16) == 0xC0A8;                // 192.168.0.0/16
  }
  if (high != 0) {
    return (high >> 54) == (0xFE80ULL >> 6) ||  // fe80::/10
           (high >> 57) == (0xFC00ULL >> 9);    // fc00::/7
  }
  return low == 1;
}

bool Endpoint::isUsable() const {
  if (port == 0) return false;
  if (const auto a = v4()) {
    return (*a >> 24) != 0 && (*a >> 28) != 0xE && *a != 0xFFFFFFFFu;
  }
  if (high != 0) return (high >> 56) != 0xFF;
  return low != 0;
}

Data Endpoint::compact() const {
  ByteWriter writer(compactSizeV6);
  writeCompact(writer);
  return std::move(writer.data);
}

void Endpoint::writeCompact(ByteWriter& writer) const {
  if (const auto address = v4()) {
    writer.u32(*address);
  } else {
    writer.u64(high);
    writer.u64(low);
  }
  writer.u16(port);
}

void Endpoint::writeTagged(ByteWriter& writer) const {
  writer.u8(static_cast<std::uint8_t>(family()));
  writeCompact(writer);
}

std::optional<Endpoint> NAT64Prefix::synthesize(const Endpoint& endpoint) const {
  const auto address = endpoint.v4();
  if (!address) return std::nullopt;
  return Endpoint(high, (static_cast<std::uint64_t>(mid) << 32) | *address, endpoint.port);
}

std::optional<Endpoint> NAT64Prefix::extract(const Endpoint& endpoint) const {
  if (endpoint.isV4() || endpoint.high != high || (endpoint.low >> 32) != mid) {
    return std::nullopt;
  }
  return Endpoint::fromV4(static_cast<std::uint32_t>(endpoint.low), endpoint.port);
}

std::optional<NAT64Prefix> NAT64Prefix::fromAnswer(const Endpoint& answer) {
  if (answer.isV4()) return std::nullopt;
  const auto last = static_cast<std::uint32_t>(answer.low);
  if (last != 0xC00000AAu && last != 0xC00000ABu) return std::nullopt;
  return NAT64Prefix{answer.high, static_cast<std::uint32_t>(answer.low >> 32)};
}

Endpoint decodeEndpoint(std::string_view text) {
  auto endpoint = Endpoint::parse(text);
  if (!endpoint) throw RecordError("not an address: " + std::string(text));
  return *endpoint;
}

void to_json(nlohmann::json& json, const Endpoint& endpoint) { json = endpoint.description(); }
void to_json(nlohmann::ordered_json& json, const Endpoint& endpoint) {
  json = endpoint.description();
}
void from_json(const nlohmann::json& json, Endpoint& endpoint) { endpointFromJson(json, endpoint); }
void from_json(const nlohmann::ordered_json& json, Endpoint& endpoint) {
  endpointFromJson(json, endpoint);
}

std::ostream& operator<<(std::ostream& out, const Endpoint& endpoint) {
  return out << endpoint.description();
}

}  // namespace rivok

std::size_t std::hash<rivok::Endpoint>::operator()(const rivok::Endpoint& endpoint) const noexcept {
  rivok::Hasher hasher;
  hasher.mix(static_cast<std::size_t>(endpoint.high));
  hasher.mix(static_cast<std::size_t>(endpoint.low));
  hasher.mix(endpoint.port);
  return hasher.value();
}

std::size_t std::hash<rivok::NAT64Prefix>::operator()(const rivok::NAT64Prefix& prefix) const noexcept {
  rivok::Hasher hasher;
  hasher.mix(static_cast<std::size_t>(prefix.high));
  hasher.mix(prefix.mid);
  return hasher.value();
}
