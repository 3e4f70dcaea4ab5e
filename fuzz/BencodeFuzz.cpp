// Fuzzes the bencode decoder and the DHT client's datagram handling: what
// decodes must re-encode to bytes that decode to the same value, and any
// input handed to a client (as a response to its own pending queries, too)
// must leave it within its limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "RivokNet/Discovery/BValue.hpp"
#include "RivokNet/Discovery/MainlineDHT.hpp"

namespace {

using namespace rivok;

void require(bool condition) {
  if (!condition) std::abort();
}

// The router the client asks first; seeds answer from it. The client's
// draws count up from 0, so its id takes draws 0-2, the "find_node" of the
// bootstrap has transaction 3 and the lookup's "get_peers" transaction 4.
const Endpoint fuzzRouter = Endpoint::fromV4(0x2D000001, 6881);

void exercise(Endpoint::Family family, ByteView bytes, const Endpoint& from) {
  double now = 1000;
  std::uint64_t draws = 0;
  std::size_t sent = 0;
  MainlineDHT dht(
      family, [&] { return now; }, [&](const Data&, const Endpoint&) { ++sent; },
      [&draws] { return draws++; });
  dht.onPeers = [](const Data&, const std::vector<Endpoint>& peers) { require(!peers.empty()); };
  dht.bootstrap({fuzzRouter}, {});
  const Data target(MainlineDHT::idSize, 0x42);
  dht.lookup(target, true);
  const bool taken = dht.handle(bytes, from);
  require(!taken || MainlineDHT::looksLikeDHT(bytes));
  for (int i = 0; i < 4; ++i) {
    now += 10;
    dht.tick();
  }
  require(!dht.isLooking(target));
  require(dht.knownNodes().size() <= 64);
  require(dht.stats().nodes <= 800);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView bytes(data, size);
  std::size_t position = 0;
  if (const auto value = BValue::decode(bytes, position)) {
    require(position <= size);
    const Data encoded = value->encoded();
    std::size_t again = 0;
    const auto back = BValue::decode(encoded, again);
    require(back && *back == *value && again == encoded.size());
    require(back->encoded() == encoded);
  }
  exercise(Endpoint::Family::v4, bytes, fuzzRouter);
  exercise(Endpoint::Family::v6, bytes, Endpoint(0x20010DB800000000ULL, 1, 6881));
  return 0;
}
