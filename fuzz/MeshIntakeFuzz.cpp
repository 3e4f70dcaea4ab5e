// Fuzzes a mesh node's datagram intake. Two nodes on a simulated network
// link once; every input then reaches the linked node as a datagram from its
// peer's address or from a stranger's, and both nodes tick.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "RivokNet/Core/NetSimulation.hpp"
#include "RivokNet/Core/SplitMix64.hpp"
#include "RivokNet/Mesh/MeshNode.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"

namespace {

using namespace rivok;

struct FuzzHost {
  std::shared_ptr<SerialExecutor> queue;
  std::shared_ptr<MemoryTransport> transport;
  std::shared_ptr<MeshNode> node;
  bool joined = false;
};

struct FuzzWorld {
  FuzzWorld() : net(MemorySwitch::create(0.01, 0, 0, 3)) {
    add(a, 1);
    add(b, 2);
    b.node->connect({a.transport->endpoint()});
    for (int i = 0; i < 40 && !(a.joined && b.joined); ++i) step();
    if (!(a.joined && b.joined)) std::abort();
  }

  void add(FuzzHost& host, std::uint8_t seed) {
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
      if (std::holds_alternative<MeshEvent::Joined>(event.value)) host.joined = true;
    };
    host.node->start();
    host.queue->tick(clock.uptime());
  }

  void step() {
    clock.advance(0.05);
    net->deliver(clock.uptime());
    for (FuzzHost* host : {&a, &b}) {
      host->queue->tick(clock.uptime());
      host->queue->sync([host] { host->node->tick(); });
    }
  }

  VirtualClock clock;
  std::shared_ptr<MemorySwitch> net;
  FuzzHost a;
  FuzzHost b;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzWorld world;
  if (size == 0) return 0;
  // The first byte picks the sender: the linked peer or a stranger.
  const Endpoint peer = world.b.transport->endpoint();
  const Endpoint stranger = Endpoint::fromV4(0x2E0000F0u + (data[0] & 0x0F), 4000);
  const Endpoint from = (data[0] & 0x80) ? stranger : peer;
  world.net->forge(Data(data + 1, data + size), from, world.a.transport->endpoint(), world.clock.uptime());
  world.step();
  world.step();
  return 0;
}
