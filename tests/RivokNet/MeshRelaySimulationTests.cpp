#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "MeshLinkFixtures.hpp"
#include "RivokNet/Core/NetSimulation.hpp"

// Two nodes behind symmetric NATs, which can never reach each other
// directly, talk through relays on the simulated network.

namespace rivok::testing {
namespace {

/// Node harnesses on one `MemorySwitch`, their clocks moved in step.
class RelayedMesh {
 public:
  explicit RelayedMesh(std::uint64_t seed) : net(MemorySwitch::create(0.02, 0.01, 0, seed)) {}

  NodeHarness& add(std::uint8_t identitySeed, MemorySwitch::NAT nat) {
    auto transport = net->makeTransport(nat, false, false);
    NodeSetup setup = linkSetup(identitySeed);
    setup.seed = identitySeed * 7919ULL + 1;
    auto& host = *hosts.emplace_back(std::make_unique<NodeHarness>(setup, transport));
    host.clock.advance(now() - host.clock.uptime());
    transport->now = [this] { return now(); };
    transports.push_back(transport);
    host.start();
    return host;
  }
  double now() const { return hosts.empty() ? 1000 : hosts.front()->clock.uptime(); }
  MemoryTransport& transportOf(const NodeHarness& host) {
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      if (hosts[i].get() == &host) return *transports[i];
    }
    throw std::logic_error("not a host of this mesh");
  }

  void run(double seconds) {
    const double end = now() + seconds;
    while (now() < end - 1e-9) {
      for (auto& host : hosts) host->clock.advance(0.05);
      net->deliver(now());
      for (auto& host : hosts) {
        if (stopped(*host)) continue;
        host->queue->tick(now());
        host->on([](MeshNode& n) {
          n.tick();
          return 0;
        });
      }
    }
  }
  void connect(NodeHarness& from, NodeHarness& to) {
    from.node->connect({transportOf(to).endpoint()});
    from.queue->tick(now());
  }
  void stop(NodeHarness& host) {
    host.node->stop();
    stopped_.push_back(&host);
  }
  bool stopped(const NodeHarness& host) const {
    return std::find(stopped_.begin(), stopped_.end(), &host) != stopped_.end();
  }

  static Data keyOf(const NodeHarness& host) { return host.node->identity().publicKey(); }
  static std::optional<MeshNode::Peer> peer(NodeHarness& at, const NodeHarness& other) {
    const Data key = keyOf(other);
    return at.on([&](MeshNode& n) -> std::optional<MeshNode::Peer> {
      const auto found = Hooks::peers(n).find(key);
      if (found == Hooks::peers(n).end()) return std::nullopt;
      return found->second;
    });
  }
  static bool linked(NodeHarness& a, NodeHarness& b) {
    const auto ab = peer(a, b);
    const auto ba = peer(b, a);
    return ab && ba && ab->linked && ba->linked && ab->secret && ba->secret &&
           ab->secret->key == ba->secret->key;
  }

  std::shared_ptr<MemorySwitch> net;
  std::vector<std::unique_ptr<NodeHarness>> hosts;
  std::vector<std::shared_ptr<MemoryTransport>> transports;

 private:
  std::vector<NodeHarness*> stopped_;
};

TEST(MeshRelaySimulation, ASymmetricNATPairTalksThroughARelayAndMovesToAnotherWhenItGoes) {
  RelayedMesh mesh(31);
  auto& r1 = mesh.add(1, MemorySwitch::NAT::open);
  auto& r2 = mesh.add(2, MemorySwitch::NAT::open);
  auto& x = mesh.add(3, MemorySwitch::NAT::symmetric);
  auto& y = mesh.add(4, MemorySwitch::NAT::symmetric);
  for (NodeHarness* node : {&x, &y}) {
    mesh.connect(*node, r1);
    mesh.connect(*node, r2);
  }
  mesh.run(5);
  for (NodeHarness* node : {&x, &y}) {
    ASSERT_TRUE(RelayedMesh::linked(*node, r1));
    ASSERT_TRUE(RelayedMesh::linked(*node, r2));
    EXPECT_EQ(node->on([](MeshNode& n) { return Hooks::natKind(n); }), NATKind::strict);
  }
  // Behind a strict NAT both hold seats on both relays.
  EXPECT_EQ(r1.node->snapshot().relay.taken, 2);
  EXPECT_EQ(r2.node->snapshot().relay.taken, 2);

  // X hears of Y through the relays, at the address the first relay sees.
  const Endpoint yAtR1 = *RelayedMesh::peer(r1, y)->endpoint;
  const Data yKey = RelayedMesh::keyOf(y);
  x.on([&](MeshNode& n) {
    auto& peer = Hooks::peers(n).try_emplace(yKey, yKey, "test", mesh.now()).first->second;
    peer.candidates = {yAtR1};
    peer.via = {RelayedMesh::keyOf(r1), RelayedMesh::keyOf(r2)};
    peer.wanted = true;
    return 0;
  });
  mesh.run(10);
  ASSERT_TRUE(RelayedMesh::linked(x, y));
  const auto route = RelayedMesh::peer(x, y)->relay;
  ASSERT_TRUE(route);
  EXPECT_EQ(RelayedMesh::peer(y, x)->relay, route);
  NodeHarness& used = *route == RelayedMesh::keyOf(r1) ? r1 : r2;
  NodeHarness& spare = &used == &r1 ? r2 : r1;

  // A minute of keep-alives through the relay, with round trips measured.
  mesh.run(60);
  ASSERT_TRUE(RelayedMesh::linked(x, y));
  EXPECT_TRUE(RelayedMesh::peer(x, y)->rtt);
  EXPECT_FALSE(RelayedMesh::peer(x, y)->endpoint);
  const MeshSnapshot carried = used.node->snapshot();
  EXPECT_GT(carried.relayedBytes, 0);
  EXPECT_GT(carried.relay.carriedBy.at(RelayedMesh::keyOf(x)), 0);
  EXPECT_GT(carried.relay.carriedBy.at(yKey), 0);
  EXPECT_EQ(carried.relay.dropped, 0);

  // The relay goes away: the pair links again through the other one.
  mesh.stop(used);
  mesh.run(15);
  ASSERT_TRUE(RelayedMesh::linked(x, y));
  EXPECT_EQ(RelayedMesh::peer(x, y)->relay, RelayedMesh::keyOf(spare));
  EXPECT_EQ(RelayedMesh::peer(y, x)->relay, RelayedMesh::keyOf(spare));
  EXPECT_GT(spare.node->snapshot().relayedBytes, 0);
}

}  // namespace
}  // namespace rivok::testing
