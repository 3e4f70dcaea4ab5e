// Fuzzes the payload handlers of a mesh node's link frames. Three nodes on a
// simulated network: B and C link to A, and B holds a relay seat there. Each
// input is one frame that B or C seals under its real link key and sends to
// A, so it passes A's code, counter and budget checks and reaches the handler
// of its kind; then the nodes tick.
//
// Input: the kind byte, a selector byte, then the payload. The selector's low
// bit picks the sender (B or C); bits 1 and 2 put a key before the payload
// (none, the other sender's, A's own, the sender's own), since most payloads
// start with a key that random bytes would never hit.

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

struct FrameHost {
  std::shared_ptr<SerialExecutor> queue;
  std::shared_ptr<MemoryTransport> transport;
  std::shared_ptr<MeshNode> node;
  Data key() const { return node->identity().publicKey(); }
};

struct FrameWorld {
  FrameWorld() : net(MemorySwitch::create(0.01, 0, 0, 5)) {
    add(a, 1);
    add(b, 2);
    add(c, 3);
    b.node->connect({a.transport->endpoint()});
    c.node->connect({a.transport->endpoint()});
    for (int i = 0; i < 40 && !(linked(b) && linked(c)); ++i) step();
    if (!(linked(b) && linked(c))) std::abort();
    send(b, Wire::LinkKind::relayRequest, Data());
    for (int i = 0; i < 4; ++i) step();
  }

  void add(FrameHost& host, std::uint8_t seed) {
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
    host.node->start();
    host.queue->tick(clock.uptime());
  }

  bool linked(FrameHost& from) {
    return from.queue->sync([&] {
      const auto& peers = MeshNodeTestHooks::peers(*from.node);
      const auto found = peers.find(a.key());
      return found != peers.end() && found->second.linked;
    });
  }

  void send(FrameHost& from, Wire::LinkKind kind, const Data& payload) {
    from.queue->sync([&] { MeshNodeTestHooks::sendLink(*from.node, kind, payload, a.key()); });
  }

  void step() {
    clock.advance(0.05);
    net->deliver(clock.uptime());
    for (FrameHost* host : {&a, &b, &c}) {
      host->queue->tick(clock.uptime());
      host->queue->sync([host] { host->node->tick(); });
    }
  }

  VirtualClock clock;
  std::shared_ptr<MemorySwitch> net;
  FrameHost a;
  FrameHost b;
  FrameHost c;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FrameWorld world;
  if (size < 2) return 0;
  const auto kind = Wire::linkKind(data[0]);
  if (!kind) return 0;
  switch (*kind) {
    // Peer exchange and introductions.
    case Wire::LinkKind::peers:
    case Wire::LinkKind::getPeers:
    case Wire::LinkKind::introduce:
    case Wire::LinkKind::introduced:
    // Relays.
    case Wire::LinkKind::relay:
    case Wire::LinkKind::relayed:
    case Wire::LinkKind::relayFailed:
    case Wire::LinkKind::relayRequest:
    case Wire::LinkKind::relayGrant:
    case Wire::LinkKind::relayDenied:
      break;
    default:
      return 0;
  }
  FrameHost& sender = (data[1] & 1) ? world.c : world.b;
  FrameHost& other = (data[1] & 1) ? world.b : world.c;
  Data payload;
  switch ((data[1] >> 1) & 3) {
    case 1:
      payload = other.key();
      break;
    case 2:
      payload = world.a.key();
      break;
    case 3:
      payload = sender.key();
      break;
    default:
      break;
  }
  payload.insert(payload.end(), data + 2, data + size);
  world.send(sender, *kind, payload);
  world.step();
  world.step();
  return 0;
}
