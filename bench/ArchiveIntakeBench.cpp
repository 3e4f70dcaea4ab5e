// Archive records taken in as a server takes them (the policy's admission,
// the Ed25519 check through the crypto wrapper, the store's insert) against
// raw OpenSSL verifying the same records in the same run.

#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "Ratio.hpp"
#include "RivokNet/Core/Packets.hpp"
#include "RivokNet/Mesh/MeshNode.hpp"
#include "RivokNet/Store/ArchivePolicy.hpp"
#include "RivokNet/Store/ArchiveStore.hpp"

namespace {

using namespace rivok;

constexpr int kIntakeBatch = 2000;

ArchivePolicy intakeBenchPolicy() {
  return ArchivePolicy({9}, [](std::uint8_t, const Data& body, const Data&) -> std::optional<Data> {
    if (body.size() < 2) return std::nullopt;
    return Data{body[0], body[1]};
  });
}

// 2,000 records of 64 writers, 200 bytes of body each.
std::vector<Data> intakeBenchRecords() {
  std::vector<Identity> writers;
  for (int w = 0; w < 64; ++w) {
    Data seed(32, static_cast<std::uint8_t>(w));
    seed[0] = 0xA7;
    writers.emplace_back(*crypto::Ed25519PrivateKey::fromRaw(seed), 0);
  }
  std::vector<Data> records;
  for (int i = 0; i < kIntakeBatch; ++i) {
    GossipItem item;
    item.topic = 9;
    item.scope = GossipItem::Scope::durable();
    item.body = Data(200, 0x33);
    item.body[0] = static_cast<std::uint8_t>(i);
    item.body[1] = static_cast<std::uint8_t>(i >> 8);
    records.push_back(*MeshNode::sign(item, writers[static_cast<std::size_t>(i % 64)], 1'800'000'000'000ULL));
  }
  return records;
}

void ArchiveVerifiedStoresAgainstRawEd25519(benchmark::State& state) {
  const ArchivePolicy policy = intakeBenchPolicy();
  const std::vector<Data> records = intakeBenchRecords();
  std::vector<Wire::Signed> packets;
  for (const Data& raw : records) packets.push_back(*Wire::peek(raw));
  std::int64_t stored = 0;
  bench::compare(
      state,
      [&] {
        ArchiveStore store;
        for (const Data& raw : records) {
          auto admitted = policy.admit(raw);
          const auto packet = Wire::peek(raw);
          if (!admitted || !packet || !Wire::verify(*packet)) continue;
          if (store.insert(admitted->record, admitted->slot).kind == ArchiveStore::Outcome::Kind::stored)
            ++stored;
        }
        benchmark::DoNotOptimize(store.root());
      },
      [&] {
        // One key and context per record, as the wrapper makes them.
        for (const Wire::Signed& packet : packets) {
          const std::size_t signedBytes = packet.raw.size() - 64;
          EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, packet.sender.data(),
                                                      packet.sender.size());
          EVP_MD_CTX* context = EVP_MD_CTX_new();
          int ok = EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key);
          if (ok == 1) {
            ok = EVP_DigestVerify(context, packet.raw.data() + signedBytes, 64, packet.raw.data(),
                                  signedBytes);
          }
          benchmark::DoNotOptimize(ok);
          EVP_MD_CTX_free(context);
          EVP_PKEY_free(key);
        }
      });
  if (stored != state.iterations() * kIntakeBatch) state.SkipWithError("records were not all stored");
  state.SetItemsProcessed(state.iterations() * kIntakeBatch);
}
BENCHMARK(ArchiveVerifiedStoresAgainstRawEd25519)->Unit(benchmark::kMillisecond);

}  // namespace
