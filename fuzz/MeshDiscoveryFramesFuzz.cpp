// Fuzzes the peer-exchange and introduction payload handlers of a mesh node. Three nodes on a
// simulated network link once, the first with each of the others; every input
// then reaches the first node as a genuine link frame from the second: the
// first byte picks the frame's kind, the rest is its payload. Then all tick.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "MeshNodeTestHooks.hpp"
#include "RivokNet/Core/NetSimulation.hpp"
#include "RivokNet/Mesh/MeshNode.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"

namespace {

using namespace rivok;

struct FramesHost {
  std::shared_ptr<SerialExecutor> queue;
  std::shared_ptr<MemoryTransport> transport;
  std::shared_ptr<MeshNode> node;
  int joined = 0;
};

struct FramesWorld {
  FramesWorld() : net(MemorySwitch::create(0.01, 0, 0, 5)) {
    add(a, 1);
    add(b, 2);
    add(c, 3);
    b.node->connect({a.transport->endpoint()});
    c.node->connect({a.transport->endpoint()});
    for (int i = 0; i < 80 && !(a.joined >= 2 && b.joined && c.joined); ++i) step();
    if (!(a.joined >= 2 && b.joined && c.joined)) std::abort();
  }

  void add(FramesHost& host, std::uint8_t seed) {
    MeshConfig config("fuzz");
    config.autoTick = false;
    config.useDHT = false;
    config.useLAN = false;
    config.powBits = 0;
    host.queue = std::make_shared<SerialExecutor>("rivoknet.node", SerialExecutor::Mode::manual, clock);
    host.transport = net->makeTransport(MemorySwitch::NAT::open, false, false);
    host.transport->now = [this] { return clock.uptime(); };
    MeshNode::Options options;
    options.transport = host.transport;
    options.queue = host.queue;
    options.background = [](Task) {};
    host.node = MeshNode::create(
        Identity(*crypto::Ed25519PrivateKey::fromRaw(Data(32, seed)), 0),
        NodeCard{NodeRole::peer, "fuzz", "fuzz", 0, {}}, config, [this] { return clock.uptime(); },
        [this] { return clock.wallTime(); }, options);
    host.node->onEvent = [&host](const MeshEvent& event) {
      if (std::holds_alternative<MeshEvent::Joined>(event.value)) ++host.joined;
    };
    host.node->start();
    host.queue->tick(clock.uptime());
  }

  void step() {
    clock.advance(0.05);
    net->deliver(clock.uptime());
    for (FramesHost* host : {&a, &b, &c}) {
      host->queue->tick(clock.uptime());
      host->queue->sync([host] { host->node->tick(); });
    }
  }

  VirtualClock clock;
  std::shared_ptr<MemorySwitch> net;
  FramesHost a;
  FramesHost b;
  FramesHost c;
};

struct FrameCase {
  Wire::LinkKind kind;
  /// Puts the third node's key before the payload, so a request can name a
  /// peer the fuzzed node is linked to.
  bool namesThird;
};

// Peer exchange and introductions.
constexpr FrameCase discoveryFrames[] = {
    {Wire::LinkKind::peers, false},      {Wire::LinkKind::getPeers, false},
    {Wire::LinkKind::introduce, false},  {Wire::LinkKind::introduce, true},
    {Wire::LinkKind::introduced, false},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FramesWorld world;
  if (size == 0) return 0;
  const FrameCase& frame = discoveryFrames[data[0] % std::size(discoveryFrames)];
  Data payload = frame.namesThird ? world.c.node->identity().publicKey() : Data();
  payload.insert(payload.end(), data + 1, data + size);
  const Data to = world.a.node->identity().publicKey();
  world.b.queue->sync([&] { MeshNodeTestHooks::sendLink(*world.b.node, frame.kind, payload, to); });
  world.step();
  world.step();
  return 0;
}
