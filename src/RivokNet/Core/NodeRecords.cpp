#include "RivokNet/Core/NodeRecords.hpp"

#include <algorithm>

#include "RivokNet/Core/Packets.hpp"
#include "RivokPlatform/Bytes/ByteReader.hpp"
#include "RivokPlatform/Bytes/ByteWriter.hpp"

namespace rivok {

namespace {

constexpr std::size_t keySize = 32;
constexpr std::size_t cookieSize = 16;

enum HandshakeFlag : std::uint8_t {
  hasPosition = 0x01,
  offersRelay = 0x02,
  hasSeen = 0x04,
  hasCookie = 0x08,
  isWithheld = 0x10,
  servesArchive = 0x20,
  isLedgerClient = 0x40,
};

constexpr std::uint8_t relaysBit = 0x80;

bool keepable(const Endpoint& endpoint) { return endpoint.isUsable(); }

// A fixed-width key field: written as given when it has the right length,
// else as zeros, so the record's layout never shifts.
void writeKey(ByteWriter& w, const Data& key) {
  if (key.size() == keySize) {
    w.bytes(key);
  } else {
    w.bytes(Data(keySize, 0));
  }
}

}  // namespace

std::optional<NodeRole> nodeRoleFrom(std::uint8_t raw) {
  if (raw > static_cast<std::uint8_t>(NodeRole::relay)) return std::nullopt;
  return static_cast<NodeRole>(raw);
}

// MARK: Handshake

Data Handshake::encoded() const {
  const ByteView profile = withheld ? ByteView() : ByteView(card.profile);
  ByteWriter w(profile.size() + 160);
  w.u8(static_cast<std::uint8_t>(card.role));
  w.u64(card.pow);
  w.string(card.network);
  w.string(card.app);
  writeKey(w, exchange);
  w.u32(linkSalt);
  w.u8(channel);
  std::uint8_t flags = 0;
  if (position) flags |= hasPosition;
  if (relays) flags |= offersRelay;
  if (seen) flags |= hasSeen;
  if (cookie) flags |= hasCookie;
  if (withheld) flags |= isWithheld;
  if (archives) flags |= servesArchive;
  if (ledgerClient) flags |= isLedgerClient;
  w.u8(flags);
  w.f32(position.value_or(0.0f));
  const std::size_t count = std::min(addresses.size(), maxAddresses);
  w.u8(static_cast<std::uint8_t>(count));
  for (std::size_t i = 0; i < count; ++i) addresses[i].writeTagged(w);
  w.u64(echo);
  if (seen) seen->writeTagged(w);
  w.blob(profile);
  if (cookie) w.bytes(ByteView(*cookie).first(std::min(cookie->size(), cookieSize)));
  return std::move(w.data);
}

std::optional<Handshake> Handshake::decode(ByteView bytes) {
  ByteReader r(bytes);
  Handshake h;
  const auto role = r.u8();
  if (!role) return std::nullopt;
  const auto parsedRole = nodeRoleFrom(*role);
  const auto pow = r.u64();
  if (!parsedRole || !pow) return std::nullopt;
  auto network = r.string();
  if (!network) return std::nullopt;
  auto app = r.string();
  if (!app) return std::nullopt;
  auto exchange = r.bytes(keySize);
  const auto salt = exchange ? r.u32() : std::nullopt;
  const auto channel = salt ? r.u8() : std::nullopt;
  const auto flags = channel ? r.u8() : std::nullopt;
  // A NaN or infinite position fails the record even when the flag says
  // there is none.
  const auto position = flags ? r.f32() : std::nullopt;
  const auto count = position ? r.u8() : std::nullopt;
  if (!count || *count > maxAddresses) return std::nullopt;
  for (std::uint8_t i = 0; i < *count; ++i) {
    const auto address = Endpoint::readTagged(r);
    if (!address) return std::nullopt;
    if (keepable(*address)) h.addresses.push_back(*address);
  }
  const auto echo = r.u64();
  if (!echo) return std::nullopt;
  if (*flags & hasSeen) {
    h.seen = Endpoint::readTagged(r);
    if (!h.seen) return std::nullopt;
  }
  auto profile = r.blob();
  if (!profile) return std::nullopt;
  if (*flags & hasCookie) {
    h.cookie = r.bytes(cookieSize);
    if (!h.cookie) return std::nullopt;
  }
  h.card = NodeCard{*parsedRole, std::move(*network), std::move(*app), *pow, std::move(*profile)};
  h.exchange = std::move(*exchange);
  h.linkSalt = *salt;
  h.channel = *channel;
  if (*flags & hasPosition) h.position = *position;
  h.relays = (*flags & offersRelay) != 0;
  h.echo = *echo;
  h.withheld = (*flags & isWithheld) != 0;
  h.archives = (*flags & servesArchive) != 0;
  h.ledgerClient = (*flags & isLedgerClient) != 0;
  return h;
}

// MARK: Peers list

void PeerEntry::write(ByteWriter& w) const {
  w.bytes(key);
  w.u8(static_cast<std::uint8_t>((relays ? relaysBit : 0) | static_cast<std::uint8_t>(role)));
  w.u8(channel);
  w.f32(position);
  const std::size_t count = std::min(endpoints.size(), maxEndpoints);
  w.u8(static_cast<std::uint8_t>(count));
  for (std::size_t i = 0; i < count; ++i) endpoints[i].writeTagged(w);
}

PeerEntry::Encoded PeerEntry::encode(std::span<const PeerEntry> entries, std::size_t limit) {
  ByteWriter list(512);
  list.u8(0);
  std::size_t count = 0;
  for (const PeerEntry& entry : entries) {
    if (count == maxEntries) break;
    ByteWriter one(64);
    entry.write(one);
    if (list.data.size() + one.data.size() > limit) break;
    list.bytes(one.data);
    ++count;
  }
  list.data[0] = static_cast<std::uint8_t>(count);
  return Encoded{std::move(list.data), count};
}

std::vector<PeerEntry> PeerEntry::decode(ByteView bytes) {
  std::vector<PeerEntry> out;
  ByteReader r(bytes);
  const auto count = r.u8();
  if (!count) return out;
  for (std::uint8_t i = 0; i < *count; ++i) {
    PeerEntry entry;
    auto key = r.bytes(keySize);
    const auto roleByte = key ? r.u8() : std::nullopt;
    const auto channel = roleByte ? r.u8() : std::nullopt;
    const auto position = channel ? r.f32() : std::nullopt;
    const auto endpointCount = position ? r.u8() : std::nullopt;
    if (!endpointCount || *endpointCount > maxEndpoints) break;
    const auto role = nodeRoleFrom(*roleByte & 0x7F);
    if (!role) break;
    bool damaged = false;
    for (std::uint8_t e = 0; e < *endpointCount; ++e) {
      const auto endpoint = Endpoint::readTagged(r);
      if (!endpoint) {
        damaged = true;
        break;
      }
      if (keepable(*endpoint)) entry.endpoints.push_back(*endpoint);
    }
    if (damaged) break;
    entry.key = std::move(*key);
    entry.role = *role;
    entry.relays = (*roleByte & relaysBit) != 0;
    entry.channel = *channel;
    entry.position = *position;
    out.push_back(std::move(entry));
  }
  return out;
}

// MARK: Gossip items

Data GossipItem::encoded() const {
  ByteWriter w(body.size() + 8 + (to ? keySize : 0));
  w.u8(topic);
  w.u8(static_cast<std::uint8_t>(scope.rawValue | (to ? addresseeFlag : 0)));
  w.u8(channel);
  if (to) writeKey(w, *to);
  w.bytes(body);
  return std::move(w.data);
}

std::optional<GossipItem> GossipItem::decode(ByteView bytes) {
  if (bytes.size() < 3) return std::nullopt;
  GossipItem item;
  item.topic = bytes[0];
  const std::uint8_t flags = bytes[1];
  // Unknown bits stay in the scope; only the addressee bit is taken out.
  item.scope = Scope{static_cast<std::uint8_t>(flags & ~addresseeFlag)};
  item.channel = bytes[2];
  std::size_t at = 3;
  if (flags & addresseeFlag) {
    if (bytes.size() - at < keySize) return std::nullopt;
    item.to = Data(bytes.begin() + 3, bytes.begin() + 3 + keySize);
    at += keySize;
  }
  item.body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  return item;
}

std::optional<OpenedGossipItem> GossipItem::peek(ByteView packet) {
  auto read = Wire::peek(packet);
  if (!read || read->kind != Wire::SignedKind::item) return std::nullopt;
  auto item = decode(read->payload);
  if (!item) return std::nullopt;
  return OpenedGossipItem{std::move(read->sender), read->time, std::move(*item)};
}

std::optional<OpenedGossipItem> GossipItem::open(ByteView packet, CryptoChecks checks) {
  auto read = Wire::peek(packet);
  if (!read || !Wire::verify(*read, checks) || read->kind != Wire::SignedKind::item) {
    return std::nullopt;
  }
  auto item = decode(read->payload);
  if (!item) return std::nullopt;
  return OpenedGossipItem{std::move(read->sender), read->time, std::move(*item)};
}

// MARK: Link ids

std::uint32_t linkID(std::uint32_t salt, ByteView first, ByteView second) {
  Data input;
  input.reserve(4 + first.size() + second.size());
  appendBE(input, salt);
  input.insert(input.end(), first.begin(), first.end());
  input.insert(input.end(), second.begin(), second.end());
  return readBE<std::uint32_t>(sha256(input), 0);
}

}  // namespace rivok
