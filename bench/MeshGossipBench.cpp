#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "Ratio.hpp"
#include "RivokNet/Mesh/MeshNode.hpp"
#include "RivokNet/MeshNodeTestHooks.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"

namespace {

using namespace rivok;

class GossipBenchTransport final : public PacketTransport {
 public:
  std::uint16_t port() const override { return 7000; }
  NetworkReach reach() const override { return {}; }
  std::vector<Endpoint> localEndpoints() const override { return {}; }
  void setHandler(DatagramHandler) override {}
  void setReachHandler(ReachHandler) override {}
  void start() override {}
  bool send(ByteView, const Endpoint&) override { return true; }
  void close() override {}
};

Identity gossipBenchIdentity(std::uint8_t seed, std::uint8_t salt = 0) {
  Data raw(32, seed);
  raw[0] = salt;
  return Identity(*crypto::Ed25519PrivateKey::fromRaw(raw), 0);
}

// Gossip items taken in by a node from a linked peer (the id, every budget,
// the Ed25519 check through the crypto wrapper, the store and the event)
// against raw OpenSSL verifying the same item packets. Each batch starts
// with a fresh store and fresh budgets, so every item is new and paid for.
void gossipAcceptanceAgainstRawOpenSSL(benchmark::State& state) {
  using Hooks = MeshNodeTestHooks;
  VirtualClock clock;
  auto queue = std::make_shared<SerialExecutor>("rivoknet.node", SerialExecutor::Mode::manual, clock);
  MeshConfig config("bench");
  config.autoTick = false;
  config.useDHT = false;
  config.useLAN = false;
  MeshNode::Options options;
  options.transport = std::make_shared<GossipBenchTransport>();
  options.queue = queue;
  auto node = MeshNode::create(
      gossipBenchIdentity(1), NodeCard{}, config, [&] { return clock.uptime(); },
      [&] { return clock.wallTime(); }, options);
  std::int64_t events = 0;
  node->onEvent = [&events](const MeshEvent&) { ++events; };
  node->start();
  queue->tick(clock.uptime());

  const Data peer = gossipBenchIdentity(2).publicKey();
  const auto now = static_cast<std::uint64_t>(clock.wallTime() * 1000);
  std::vector<Data> frames;
  std::vector<Wire::Signed> packets;
  for (std::uint8_t i = 0; i < 64; ++i) {
    GossipItem item;
    item.topic = 1;
    item.scope = GossipItem::Scope::durable();
    item.body = Data(200, i);
    const Data packet = *MeshNode::sign(item, gossipBenchIdentity(3, i), now);
    Data frame{3};
    frame.insert(frame.end(), packet.begin(), packet.end());
    frames.push_back(std::move(frame));
    packets.push_back(*Wire::peek(packet));
  }
  queue->sync([&] {
    Hooks::link(*node, peer, LinkSecret{Data(32, 7), false}, 1, Endpoint::fromV4(0x2E000202, 7000));
  });

  std::int64_t accepted = 0;
  double accepting = 0;
  rivok::bench::compare(
      state,
      [&] {
        queue->sync([&] {
          GossipStore& store = Hooks::store(*node);
          GossipStore fresh(store.keep, store.bucketSeconds);
          fresh.maxEntries = store.maxEntries;
          fresh.maxBytes = store.maxBytes;
          store = std::move(fresh);
          Hooks::defences(*node) = MeshNode::Defences();
        });
      },
      [&] {
        const auto started = std::chrono::steady_clock::now();
        const std::int64_t before = events;
        queue->sync([&] {
          for (const Data& frame : frames) Hooks::acceptGossip(*node, frame, peer);
        });
        accepted += events - before;
        accepting += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      },
      [&] {
        for (const auto& packet : packets) {
          EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, packet.sender.data(),
                                                      packet.sender.size());
          EVP_MD_CTX* context = EVP_MD_CTX_new();
          EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key);
          const std::size_t signedLength = packet.raw.size() - Wire::signatureSize;
          const int ok = EVP_DigestVerify(context, packet.raw.data() + signedLength, Wire::signatureSize,
                                          packet.raw.data(), signedLength);
          EVP_MD_CTX_free(context);
          EVP_PKEY_free(key);
          benchmark::DoNotOptimize(ok);
        }
      });
  if (accepted != static_cast<std::int64_t>(frames.size()) * state.iterations()) {
    state.SkipWithError("an item was refused");
  }
  if (accepting > 0) state.counters["itemsPerSecond"] = static_cast<double>(accepted) / accepting;
  node->stop();
  queue->stop();
}
BENCHMARK(gossipAcceptanceAgainstRawOpenSSL);

}  // namespace
