// Fuzzes the peer network's datagram and record decoders. Every input is
// offered to each reader; what reads must keep its invariants and, where the
// format allows, write back to the same bytes or read back to the same value.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "RivokNet/Core/LinkKeys.hpp"
#include "RivokNet/Core/NodeRecords.hpp"
#include "RivokNet/Core/Packets.hpp"
#include "RivokNet/Store/ArchiveSlot.hpp"
#include "RivokPlatform/Bytes/ByteReader.hpp"

namespace {

using namespace rivok;

void require(bool condition) {
  if (!condition) std::abort();
}

Data concat(const Data& a, const Data& b) {
  Data out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

void checkHandshake(ByteView bytes) {
  const auto hs = Handshake::decode(bytes);
  if (!hs) return;
  require(hs->exchange.size() == 32);
  require(hs->addresses.size() <= Handshake::maxAddresses);
  for (const auto& address : hs->addresses) require(address.isUsable());
  require(!hs->cookie || hs->cookie->size() == 16);
  // A withheld profile is written empty, so that is what comes back.
  Handshake expected = *hs;
  if (expected.withheld) expected.card.profile.clear();
  require(Handshake::decode(hs->encoded()) == expected);
}

void checkPeers(ByteView bytes) {
  const auto entries = PeerEntry::decode(bytes);
  require(entries.size() <= PeerEntry::maxEntries);
  for (const auto& entry : entries) {
    require(entry.key.size() == 32);
    require(entry.endpoints.size() <= PeerEntry::maxEndpoints);
  }
  const auto encoded = PeerEntry::encode(entries, std::numeric_limits<std::size_t>::max());
  require(encoded.count == entries.size());
  require(PeerEntry::decode(encoded.data) == entries);
}

void checkGossip(ByteView bytes) {
  const auto item = GossipItem::decode(bytes);
  if (!item) return;
  require((item->scope.rawValue & GossipItem::addresseeFlag) == 0);
  // The item format has no slack: it writes back byte for byte.
  const Data again = item->encoded();
  require(again.size() == bytes.size() && std::equal(again.begin(), again.end(), bytes.begin()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView bytes(data, size);
  const Data input(bytes.begin(), bytes.end());

  if (const auto packet = Wire::peek(bytes)) {
    require(Wire::isSigned(bytes));
    require(packet->raw == input);
    require(packet->sender.size() == 32);
    require(packet->payload.size() + Wire::signedOverhead == size);
    (void)Wire::verify(*packet);
    checkHandshake(packet->payload);
    if (GossipItem::peek(bytes)) require(packet->kind == Wire::SignedKind::item);
  }

  if (const auto frame = Wire::frame(bytes)) {
    require(Wire::isLink(bytes));
    require(concat(frame->covered, frame->code) == input);
    require(frame->code.size() == LinkSecret::codeSize);
    require(frame->payload.size() + Wire::linkOverhead == size);
    LinkSecret secret;
    secret.key = Data(32, 0x5A);
    const Data resealed =
        Wire::seal(frame->kind, frame->payload, frame->link, frame->counter, secret);
    require(Data(resealed.begin(), resealed.end() - 12) == frame->covered);
    checkPeers(frame->payload);
  }

  if (const auto cookie = Wire::readCookie(bytes)) {
    require(Wire::cookie(cookie->cookie, cookie->echo) == input);
  }

  checkHandshake(bytes);
  checkPeers(bytes);
  checkGossip(bytes);
  (void)GossipItem::peek(bytes);

  if (const auto slot = ArchiveSlot::fromData(bytes)) require(slot->data() == input);

  // Counters from the input: a counter just accepted is never accepted again.
  ReplayWindow window;
  ByteReader reader(bytes);
  while (const auto counter = reader.u32()) {
    if (window.accept(*counter)) require(!window.accept(*counter));
  }
  return 0;
}
