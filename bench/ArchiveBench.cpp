// The archive's and the gossip store's hot paths, each beside a reference in
// the same run: inserts (each computing a mark through the shared SHA-256)
// against raw OpenSSL SHA-256 of the same inputs; loading a record log
// against a plain read of the file; a summary and a reconciliation over a
// 50,000-item gossip store against one pass over its items.

#include <openssl/evp.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Ratio.hpp"
#include "RivokNet/Store/ArchiveLog.hpp"
#include "RivokNet/Store/ArchiveStore.hpp"
#include "RivokNet/Store/GossipStore.hpp"

namespace {

using namespace rivok;

constexpr int kArchiveBatch = 10000;

std::vector<std::pair<ArchiveSlot, ArchiveStore::Record>> archiveRecords() {
  std::vector<std::pair<ArchiveSlot, ArchiveStore::Record>> records;
  records.reserve(kArchiveBatch);
  for (std::uint64_t i = 0; i < kArchiveBatch; ++i) {
    Data raw(300, static_cast<std::uint8_t>(i));
    appendBE(raw, i);
    Data writer(32, static_cast<std::uint8_t>(i % 64));
    const ArchiveSlot slot(writer, 1, raw);
    records.emplace_back(slot, ArchiveStore::Record(std::move(raw), std::move(writer), 1, i));
  }
  return records;
}

void ArchiveInsertsAgainstRawSha256(benchmark::State& state) {
  const auto records = archiveRecords();
  std::uint8_t digest[32];
  bench::compare(
      state,
      [&] {
        ArchiveStore store;
        for (const auto& [slot, record] : records) store.insert(record, slot);
        benchmark::DoNotOptimize(store.root());
      },
      [&] {
        for (const auto& [slot, record] : records) {
          Data input = slot.data();
          appendBE(input, record.time);
          unsigned length = 0;
          EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr);
          benchmark::DoNotOptimize(digest);
        }
      });
  state.SetItemsProcessed(state.iterations() * kArchiveBatch);
}
BENCHMARK(ArchiveInsertsAgainstRawSha256)->Unit(benchmark::kMillisecond);

void ArchiveLogLoadAgainstPlainRead(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / "rivok-archive-bench";
  std::filesystem::remove_all(folder);
  std::int64_t bytes = 0;
  {
    ArchiveLog log(folder);
    for (const auto& [slot, record] : archiveRecords()) log.append(record.raw);
    bytes = log.fileBytes;
    log.close();
  }
  bench::compare(
      state,
      [&] {
        ArchiveLog log(folder);
        benchmark::DoNotOptimize(log.load());
      },
      [&] {
        std::ifstream in(folder / "records.log", std::ios::binary);
        std::vector<char> all(static_cast<std::size_t>(bytes));
        in.read(all.data(), bytes);
        benchmark::DoNotOptimize(all);
      });
  state.SetBytesProcessed(state.iterations() * bytes);
  std::filesystem::remove_all(folder);
}
BENCHMARK(ArchiveLogLoadAgainstPlainRead)->Unit(benchmark::kMillisecond);

void GossipSummaryAndReconcileAgainstOnePass(benchmark::State& state) {
  GossipStore store(1200, 30);
  store.maxEntries = 50000;
  store.maxBytes = 1 << 30;
  store.maxPerWriter = 50000;
  const double now = 2000000;
  for (std::uint64_t i = 0; i < 50000; ++i) {
    Data raw(8);
    appendBE(raw, i);
    store.insert(GossipStore::id(raw), raw, static_cast<std::uint8_t>(i % 4), i % 10 == 0, true,
                 static_cast<std::uint64_t>((now - static_cast<double>(i % 1100)) * 1000), now, Data{1});
  }
  const auto summary = store.summary(0, 48);
  bench::compare(
      state,
      [&] {
        benchmark::DoNotOptimize(store.summary(0, 48));
        for (const auto& range : store.ranges(summary.front().bucket, 0, 120)) {
          benchmark::DoNotOptimize(store.reconcile(range, 0));
        }
      },
      [&] {
        std::uint64_t sum = 0;
        for (const auto& [id, entry] : store.entries) sum += entry.time;
        benchmark::DoNotOptimize(sum);
      });
}
BENCHMARK(GossipSummaryAndReconcileAgainstOnePass)->Unit(benchmark::kMillisecond);

}  // namespace
