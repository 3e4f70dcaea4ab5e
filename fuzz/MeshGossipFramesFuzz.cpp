// Fuzzes the payload handlers of a mesh node's gossip frames: presence,
// gossip, summary, ids and want. A node with one linked peer and a few held
// items takes each input as the payload of one frame from that peer; the
// first byte picks the kind (and, for presence, the next four the counter).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "MeshNodeTestHooks.hpp"
#include "RivokNet/Mesh/MeshNode.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"

namespace {

using namespace rivok;
using Hooks = MeshNodeTestHooks;

/// Sends go nowhere; the node never hears anything but the fuzzer.
class SilentTransport final : public PacketTransport {
 public:
  std::uint16_t port() const override { return 7000; }
  NetworkReach reach() const override { return NetworkReach(); }
  std::vector<Endpoint> localEndpoints() const override { return {}; }
  void setHandler(DatagramHandler) override {}
  void setReachHandler(ReachHandler) override {}
  void start() override {}
  bool send(ByteView, const Endpoint&) override { return true; }
  void close() override {}
};

struct FramesWorld {
  FramesWorld()
      : queue(std::make_shared<SerialExecutor>("rivoknet.node", SerialExecutor::Mode::manual, clock)),
        peer(Identity(*crypto::Ed25519PrivateKey::fromRaw(Data(32, 2)), 0)) {
    MeshConfig config("fuzz");
    config.autoTick = false;
    config.useDHT = false;
    config.useLAN = false;
    config.powBits = 0;
    config.loopLength = [](std::uint8_t channel) -> std::optional<float> {
      if (channel == 3) return 1000.0f;
      return std::nullopt;
    };
    MeshNode::Options options;
    options.transport = std::make_shared<SilentTransport>();
    options.queue = queue;
    options.background = [](Task) {};
    node = MeshNode::create(
        Identity(*crypto::Ed25519PrivateKey::fromRaw(Data(32, 1)), 0),
        NodeCard{NodeRole::peer, "fuzz", "fuzz", 0, {}}, config, [this] { return clock.uptime(); },
        [this] { return clock.wallTime(); }, options);
    node->start();
    queue->tick(clock.uptime());
    queue->sync([this] {
      Hooks::setPresence(*node, 3, 10, Data{1, 2, 3});
      GossipStore& store = Hooks::store(*node);
      const auto now = static_cast<std::uint64_t>(clock.wallTime() * 1000);
      for (std::uint8_t i = 0; i < 40; ++i) {
        const Data raw{0xC4, 0x4B, i};
        store.insert(GossipStore::id(raw), raw, 3, i % 4 == 0, true, now - 1000ULL * i, clock.wallTime(), {});
      }
    });
  }

  /// The peer linked afresh, its strikes forgotten, so every input reaches
  /// the handlers.
  void relink() {
    MeshNode& n = *node;
    MeshNode::Defences& d = Hooks::defences(n);
    d.scores.clear();
    d.banned.clear();
    auto& peers = Hooks::peers(n);
    if (!peers.contains(peer.publicKey()) || !peers.at(peer.publicKey()).linked) {
      const LinkSecret secret = *LinkSecret::derive(LinkExchange(), LinkExchange().publicKey(),
                                                    n.identity().publicKey(), peer.publicKey());
      Hooks::link(n, peer.publicKey(), secret, 1, Endpoint::fromV4(0x2E000202, 7000)).channel = 3;
    }
  }

  VirtualClock clock;
  std::shared_ptr<SerialExecutor> queue;
  Identity peer;
  std::shared_ptr<MeshNode> node;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FramesWorld world;
  if (size == 0) return 0;
  const Data input(data + 1, data + size);
  const Data& from = world.peer.publicKey();
  world.queue->sync([&] {
    MeshNode& n = *world.node;
    world.relink();
    switch (data[0] % 5) {
      case 0:
        Hooks::handlePresence(n, input.size() < 4 ? Data() : Data(input.begin() + 4, input.end()),
                              readBE<std::uint32_t>(input, 0), from);
        Hooks::sendPresence(n, world.clock.uptime());
        break;
      case 1:
        Hooks::acceptGossip(n, input, from);
        break;
      case 2:
        Hooks::answerSummary(n, input, from);
        break;
      case 3:
        Hooks::handleIDs(n, input, from);
        break;
      default:
        Hooks::handleWant(n, input, from);
        break;
    }
  });
  world.clock.advance(0.05);
  return 0;
}
