#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "Ratio.hpp"
#include "RivokNet/Core/SplitMix64.hpp"
#include "RivokNet/Mesh/MeshNode.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"

namespace {

using namespace rivok;

// Hands every datagram straight to the node's intake; sends go nowhere.
class BenchTransport final : public PacketTransport {
 public:
  std::uint16_t port() const override { return 7000; }
  NetworkReach reach() const override { return {}; }
  std::vector<Endpoint> localEndpoints() const override { return {}; }
  void setHandler(DatagramHandler handler) override { deliver = std::move(handler); }
  void setReachHandler(ReachHandler) override {}
  void start() override {}
  bool send(ByteView, const Endpoint&) override { return true; }
  void close() override {}

  DatagramHandler deliver;
};

Identity benchIdentity(std::uint8_t seed) {
  return Identity(*crypto::Ed25519PrivateKey::fromRaw(Data(32, seed)), 0);
}

// Datagrams through the node's intake (link frames, greetings, cookies, DHT
// messages and noise, as a busy node sees them) against parsing the same
// datagrams alone.
void meshIntakeAgainstParsing(benchmark::State& state) {
  VirtualClock clock;
  auto queue = std::make_shared<SerialExecutor>("rivoknet.node", SerialExecutor::Mode::manual, clock);
  auto transport = std::make_shared<BenchTransport>();
  MeshConfig config("bench");
  config.autoTick = false;
  config.useDHT = false;
  config.useLAN = false;
  MeshNode::Options options;
  options.transport = transport;
  options.queue = queue;
  auto node = MeshNode::create(
      benchIdentity(1), NodeCard{}, config, [&] { return clock.uptime(); }, [&] { return clock.wallTime(); },
      options);
  node->start();
  queue->tick(clock.uptime());

  SplitMix64 rng(9);
  const LinkSecret key{Data(32, 7), false};
  Handshake handshake;
  handshake.exchange = Data(32, 3);
  const Data hello = *Wire::seal(Wire::SignedKind::hello, handshake.encoded(), benchIdentity(2), 1);
  std::vector<std::pair<Data, Endpoint>> batch;
  for (std::uint32_t i = 0; i < 256; ++i) {
    Data datagram;
    switch (i % 8) {
      case 0:
      case 1:
      case 2:
      case 3:
        datagram = Wire::seal(Wire::LinkKind::presence, Data(40 + i % 60, 1), i, i, key);
        break;
      case 4:
        datagram = hello;
        break;
      case 5:
        datagram = Wire::cookie(Data(16, 1), i);
        break;
      case 6:
        datagram = toData("d1:ad2:id20:abcdefghij0123456789e1:q4:ping1:t2:aa1:y1:qe");
        break;
      default:
        datagram = Data(100, static_cast<std::uint8_t>(rng.next()));
        break;
    }
    batch.emplace_back(std::move(datagram), Endpoint::fromV4(0x2E000000u + i, 4000));
  }
  std::int64_t handled = 0;
  double intake = 0;
  rivok::bench::compare(
      state,
      [&] {
        const auto started = std::chrono::steady_clock::now();
        for (const auto& [bytes, from] : batch) transport->deliver(bytes, from);
        handled += static_cast<std::int64_t>(batch.size());
        intake += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      },
      [&] {
        for (const auto& [bytes, from] : batch) {
          if (Wire::isLink(bytes)) {
            benchmark::DoNotOptimize(Wire::frame(bytes));
          } else if (Wire::isSigned(bytes)) {
            benchmark::DoNotOptimize(Wire::peek(bytes));
          }
        }
      });
  if (intake > 0) state.counters["datagramsPerSecond"] = static_cast<double>(handled) / intake;
  node->stop();
  node.reset();
  queue->stop();
}
BENCHMARK(meshIntakeAgainstParsing);

// Items sealed through the crypto wrapper against OpenSSL signing the same
// bytes with a key made once.
void signAgainstRawOpenSSL(benchmark::State& state) {
  const Identity identity = benchIdentity(5);
  const GossipItem item{7, GossipItem::Scope::durable(), 3, std::nullopt, Data(200, 9)};
  const Data packet = *MeshNode::sign(item, identity, 1704067200000ULL);
  const Data message(packet.begin(), packet.end() - static_cast<std::ptrdiff_t>(Wire::signatureSize));
  const Data seed = identity.privateKey().rawRepresentation();
  EVP_PKEY* pkey = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size());
  constexpr int batch = 32;
  std::int64_t sealed = 0;
  double sealing = 0;
  rivok::bench::compare(
      state,
      [&] {
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i)
          benchmark::DoNotOptimize(MeshNode::sign(item, identity, 1704067200000ULL));
        sealed += batch;
        sealing += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      },
      [&] {
        for (int i = 0; i < batch; ++i) {
          unsigned char signature[64];
          std::size_t length = sizeof signature;
          EVP_MD_CTX* context = EVP_MD_CTX_new();
          EVP_DigestSignInit(context, nullptr, nullptr, nullptr, pkey);
          EVP_DigestSign(context, signature, &length, message.data(), message.size());
          EVP_MD_CTX_free(context);
          benchmark::DoNotOptimize(signature);
        }
      });
  if (sealing > 0) state.counters["itemsPerSecond"] = static_cast<double>(sealed) / sealing;
  EVP_PKEY_free(pkey);
}
BENCHMARK(signAgainstRawOpenSSL);

}  // namespace
