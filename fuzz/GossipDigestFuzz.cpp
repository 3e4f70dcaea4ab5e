// Fuzzes the gossip reconciliation payloads a linked peer sends: summaries,
// id ranges and wants. What decodes must encode back to the bytes it came
// from (up to the count it announced) and never be larger than they allow.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "RivokNet/Store/GossipStore.hpp"

namespace {

using namespace rivok;

void require(bool condition) {
  if (!condition) std::abort();
}

Data prefixOf(ByteView bytes, std::size_t n) {
  return Data(bytes.begin(), bytes.begin() + n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView bytes(data, size);

  if (const auto summary = GossipStore::decodeSummary(bytes)) {
    require(summary->second.size() == bytes[1]);
    // Beyond 80 digests the encoder cuts the list.
    if (summary->second.size() <= GossipStore::maxSummaryDigests) {
      require(GossipStore::encode(summary->second, summary->first) ==
              prefixOf(bytes, 2 + 14 * summary->second.size()));
    }
  }

  if (const auto range = GossipStore::decodeRange(bytes)) {
    require(range->second.ids.size() == bytes[21]);
    require(GossipStore::encode(range->second, range->first) ==
            prefixOf(bytes, 22 + 8 * range->second.ids.size()));
    // A store answers any range without failing.
    GossipStore store(1200, 30);
    store.insert(GossipStore::id(bytes), Data(bytes.begin(), bytes.end()), range->first, false, true, 0, 1,
                 Data{});
    const auto reconciled = store.reconcile(range->second, range->first);
    require(reconciled.want.size() <= range->second.ids.size());
  }

  const auto wanted = GossipStore::decodeWanted(bytes);
  require(wanted.size() <= 255);
  for (const Data& id : wanted) require(id.size() == GossipStore::idSize);
  require(GossipStore::decodeWanted(GossipStore::encode(wanted, 255)) == wanted);
  return 0;
}
