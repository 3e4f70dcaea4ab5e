#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "MeshLinkFixtures.hpp"
#include "NetSimulationTestHooks.hpp"
#include "RivokNet/Core/NetSimulation.hpp"

// Whole meshes of riders behind every kind of NAT, grown from two seeds on the
// simulated network: links, introductions, relays, gossip, reconciliation
// across a healed partition and presence between near riders.

namespace rivok::testing {
namespace {

constexpr int crowdPowBits = 4;
constexpr std::uint8_t crowdChannel = 1;

/// Sends only to hosts on the same side while the network is cut in two.
/// Wrapping the switch's transport keeps signatures checked: cut networks
/// are small enough to afford them.
class PartitionGate final : public PacketTransport {
 public:
  PartitionGate(std::shared_ptr<MemoryTransport> inner, std::function<bool(const Endpoint&)> allowed)
      : inner_(std::move(inner)), allowed_(std::move(allowed)) {}

  std::uint16_t port() const override { return inner_->port(); }
  NetworkReach reach() const override { return inner_->reach(); }
  std::vector<Endpoint> localEndpoints() const override { return inner_->localEndpoints(); }
  void setHandler(DatagramHandler handler) override { inner_->setHandler(std::move(handler)); }
  void setReachHandler(ReachHandler handler) override { inner_->setReachHandler(std::move(handler)); }
  void start() override { inner_->start(); }
  bool send(ByteView bytes, const Endpoint& to) override {
    if (!allowed_(to)) return true;  // lost on the way, as a cut network loses it
    return inner_->send(bytes, to);
  }
  void close() override { inner_->close(); }

 private:
  std::shared_ptr<MemoryTransport> inner_;
  std::function<bool(const Endpoint&)> allowed_;
};

/// Riders and seeds on one `MemorySwitch`, each on its own manual queue, all
/// on one virtual clock.
class CrowdSim {
 public:
  struct Host {
    std::shared_ptr<SerialExecutor> queue;
    std::shared_ptr<MemoryTransport> transport;
    std::shared_ptr<MeshNode> node;
    MemorySwitch::NAT nat = MemorySwitch::NAT::open;
    int side = 0;
    Data key;
  };

  struct Options {
    std::uint64_t seed = 1;
    bool skipCrypto = false;
    bool cuttable = false;
  };

  explicit CrowdSim(Options options)
      : options_(options), net(MemorySwitch::create(0.02, 0.01, 0, options.seed)) {
    if (options.skipCrypto) NetSimulationTestHooks::setCryptoChecks(*net, CryptoChecks::skipped);
  }
  ~CrowdSim() {
    for (auto& host : hosts) {
      host.node->stop();
      host.node.reset();
      host.queue->stop();
    }
  }
  CrowdSim(const CrowdSim&) = delete;
  CrowdSim& operator=(const CrowdSim&) = delete;

  Host& add(std::uint8_t identitySeed, MemorySwitch::NAT nat, NodeRole role, int side = 0) {
    NodeSetup setup = linkSetup(identitySeed, role);
    setup.config.powBits = crowdPowBits;
    Host host;
    host.nat = nat;
    host.side = side;
    host.queue = std::make_shared<SerialExecutor>("rivoknet.node", SerialExecutor::Mode::manual, clock);
    host.transport = net->makeTransport(nat, false, false);
    host.transport->now = [this] { return clock.uptime(); };
    sideOf_[*host.transport->endpoint().v4()] = side;
    std::shared_ptr<PacketTransport> transport = host.transport;
    if (options_.cuttable) {
      transport = std::make_shared<PartitionGate>(host.transport, [this, side](const Endpoint& to) {
        if (!cut) return true;
        const auto found = to.v4() ? sideOf_.find(*to.v4()) : sideOf_.end();
        return found == sideOf_.end() || found->second == side;
      });
    }
    MeshNode::Options nodeOptions;
    nodeOptions.transport = transport;
    nodeOptions.queue = host.queue;
    nodeOptions.background = [](Task) {};
    Hooks::setRandom(nodeOptions, [rng = SplitMix64(options_.seed * 1000003ULL + identitySeed)]() mutable {
      return rng.next();
    });
    const Identity identity = identityFrom(identitySeed).meetingWork(crowdPowBits);
    host.key = identity.publicKey();
    setup.card.pow = identity.nonce();
    host.node = MeshNode::create(
        identity, setup.card, setup.config, [this] { return clock.uptime(); },
        [this] { return clock.wallTime(); }, nodeOptions);
    host.node->start();
    host.queue->tick(clock.uptime());
    hosts.push_back(std::move(host));
    return hosts.back();
  }

  /// A rider on the shared channel at `position`, greeting every seed.
  Host& addRider(std::uint8_t identitySeed, MemorySwitch::NAT nat, float position,
                 const std::vector<Host*>& seeds, int side = 0) {
    Host& rider = add(identitySeed, nat, NodeRole::peer, side);
    rider.node->setLocal(crowdChannel, position, Data{identitySeed});
    std::vector<Endpoint> at;
    for (const Host* seed : seeds) at.push_back(seed->transport->endpoint());
    rider.node->connect(at);
    rider.queue->tick(clock.uptime());
    return rider;
  }

  /// Runs every node's tick and the network for `seconds` in 50 ms steps;
  /// `watch` sees what is in flight before each delivery.
  void run(double seconds, const std::function<void()>& watch = {}) {
    const double end = clock.uptime() + seconds;
    while (clock.uptime() < end - 1e-9) {
      clock.advance(0.05);
      if (watch) watch();
      net->deliver(clock.uptime());
      for (auto& host : hosts) {
        host.queue->tick(clock.uptime());
        host.queue->sync([&] { host.node->tick(); });
      }
    }
  }

  template <class Body>
  auto on(Host& host, Body&& body) {
    return host.queue->sync([&] { return body(*host.node); });
  }
  std::optional<MeshNode::Peer> peer(Host& at, const Host& other) {
    return on(at, [&](MeshNode& n) -> std::optional<MeshNode::Peer> {
      const auto found = Hooks::peers(n).find(other.key);
      if (found == Hooks::peers(n).end()) return std::nullopt;
      return found->second;
    });
  }
  /// Both ends linked on one key.
  bool linked(Host& a, Host& b) {
    const auto ab = peer(a, b);
    const auto ba = peer(b, a);
    return ab && ba && ab->linked && ba->linked && ab->secret && ba->secret &&
           ab->secret->key == ba->secret->key;
  }
  bool holds(Host& host, const Data& id) {
    return on(host, [&](MeshNode& n) { return Hooks::store(n).contains(id); });
  }
  /// A signed durable item of `host`, handed to its node; returns its id.
  Data publishDurable(Host& host, std::uint8_t topic) {
    GossipItem item;
    item.topic = topic;
    item.scope = GossipItem::Scope::everywhere() | GossipItem::Scope::durable();
    item.channel = crowdChannel;
    item.body = Data{topic, 1, 2, 3};
    const auto millis = static_cast<std::uint64_t>(clock.wallTime() * 1000);
    const Data packet = MeshNode::sign(item, host.node->identity(), millis).value();
    host.node->publish(packet);
    host.queue->tick(clock.uptime());
    return GossipStore::id(packet);
  }
  Host* byKey(const Data& key) {
    for (auto& host : hosts) {
      if (host.key == key) return &host;
    }
    return nullptr;
  }

  bool cut = false;
  VirtualClock clock;

 private:
  Options options_;
  std::map<std::uint32_t, int> sideOf_;

 public:
  std::shared_ptr<MemorySwitch> net;
  std::deque<Host> hosts;
};

/// Which keys each host was introduced to, read from the `introduced` frames
/// in flight (link frames are authenticated, not hidden).
class IntroductionLog {
 public:
  explicit IntroductionLog(CrowdSim& sim) : sim_(sim) {}

  void watch() {
    for (const auto& flight : sim_.net->inFlight()) {
      if (!Wire::isLink(flight.data)) continue;
      const auto frame = Wire::frame(flight.data);
      if (!frame || frame->kind != Wire::LinkKind::introduced) continue;
      for (const PeerEntry& entry : PeerEntry::decode(frame->payload)) {
        introduced_.insert({flight.to.v4().value_or(0), entry.key});
      }
    }
  }
  /// Whether `to` was told of `about`.
  bool told(const CrowdSim::Host& to, const CrowdSim::Host& about) const {
    return introduced_.contains({*to.transport->endpoint().v4(), about.key});
  }

 private:
  CrowdSim& sim_;
  std::set<std::pair<std::uint32_t, Data>> introduced_;
};

TEST(MeshCrowdSimulation, TwoHundredRidersBehindMixedNATsGrowOneMeshFromTwoSeeds) {
  CrowdSim sim({.seed = 52, .skipCrypto = true, .cuttable = false});
  std::vector<CrowdSim::Host*> seeds;
  for (std::uint8_t i = 1; i <= 2; ++i)
    seeds.push_back(&sim.add(i, MemorySwitch::NAT::open, NodeRole::relay));
  const MemorySwitch::NAT kinds[] = {MemorySwitch::NAT::open, MemorySwitch::NAT::fullCone,
                                     MemorySwitch::NAT::restricted, MemorySwitch::NAT::symmetric};
  std::vector<CrowdSim::Host*> riders;
  for (int i = 0; i < 200; ++i) {
    riders.push_back(&sim.addRider(static_cast<std::uint8_t>(10 + i), kinds[i % 4], 25.0f * i, seeds));
  }
  IntroductionLog introductions(sim);
  sim.run(15, [&] { introductions.watch(); });
  const Data id = sim.publishDurable(*riders[7], 9);
  sim.run(10, [&] { introductions.watch(); });

  // Every node, seeds too, holds links and the item.
  for (auto& host : sim.hosts) {
    EXPECT_GE(host.node->snapshot().linked, 2) << "nat " << static_cast<int>(host.nat);
    EXPECT_TRUE(sim.holds(host, id));
  }
  // Riders link among themselves, not only to the seeds. Pairs behind
  // restricted NATs link directly once introduced (others punch through on
  // their own when both greet within the router's time-out).
  int introducedPairs = 0;
  int symmetricPairs = 0;
  for (auto* a : riders) {
    for (auto* b : riders) {
      if (a >= b || a->nat != b->nat || !sim.linked(*a, *b)) continue;
      const auto ab = *sim.peer(*a, *b);
      const auto ba = *sim.peer(*b, *a);
      if (a->nat == MemorySwitch::NAT::restricted && ab.isDirect() && ba.isDirect()) {
        introducedPairs += introductions.told(*a, *b) || introductions.told(*b, *a);
      }
      if (a->nat == MemorySwitch::NAT::symmetric) {
        ++symmetricPairs;
        // Their routers never let the other's greeting in: a relay carries it.
        ASSERT_TRUE(ab.relay && ba.relay);
        EXPECT_EQ(ab.relay, ba.relay);
        EXPECT_GT(sim.byKey(*ab.relay)->node->snapshot().relayedBytes, 0);
      }
    }
  }
  EXPECT_GT(introducedPairs, 0);
  EXPECT_GT(symmetricPairs, 0);
}

TEST(MeshCrowdSimulation, AfterATwoMinutePartitionHealsBothSidesHoldEachOthersItems) {
  CrowdSim sim({.seed = 53, .skipCrypto = false, .cuttable = true});
  std::vector<CrowdSim::Host*> seeds;
  for (int side = 0; side < 2; ++side) {
    seeds.push_back(
        &sim.add(static_cast<std::uint8_t>(1 + side), MemorySwitch::NAT::open, NodeRole::relay, side));
  }
  const MemorySwitch::NAT kinds[] = {MemorySwitch::NAT::open, MemorySwitch::NAT::fullCone,
                                     MemorySwitch::NAT::restricted};
  std::vector<CrowdSim::Host*> riders;
  for (int i = 0; i < 24; ++i) {
    riders.push_back(&sim.addRider(static_cast<std::uint8_t>(10 + i), kinds[i % 3], 25.0f * i, seeds, i % 2));
  }
  sim.run(10);
  sim.cut = true;
  std::vector<Data> ids;
  for (int side = 0; side < 2; ++side) {
    // Published a few seconds apart, each side's items land in more than one
    // reconciliation bucket.
    for (int i = 0; i < 6; ++i) {
      ids.push_back(sim.publishDurable(*riders[static_cast<std::size_t>(side + 2 * i)],
                                       static_cast<std::uint8_t>(20 + i)));
      sim.run(5);
    }
  }
  sim.run(120 - 60);
  // The cut held: each side has only its own items.
  for (auto* rider : riders) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      EXPECT_EQ(sim.holds(*rider, ids[i]), static_cast<int>(i / 6) == rider->side);
    }
  }
  sim.cut = false;
  const auto allHoldAll = [&] {
    for (auto* rider : riders) {
      for (const Data& id : ids) {
        if (!sim.holds(*rider, id)) return false;
      }
    }
    return true;
  };
  // Summaries go out every 3 s: four passes, the first of which may find
  // the links across the cut still being greeted again.
  sim.run(12);
  EXPECT_TRUE(allHoldAll());
}

TEST(MeshCrowdSimulation, NearRidersOnOneChannelHearEachOtherFourTimesASecond) {
  CrowdSim sim({.seed = 54, .skipCrypto = false, .cuttable = false});
  std::vector<CrowdSim::Host*> seeds{&sim.add(1, MemorySwitch::NAT::open, NodeRole::relay)};
  // Six riders within 50 m of each other, two far down the road.
  std::vector<CrowdSim::Host*> near, far;
  for (int i = 0; i < 6; ++i)
    near.push_back(
        &sim.addRider(static_cast<std::uint8_t>(10 + i), MemorySwitch::NAT::open, 10.0f * i, seeds));
  for (int i = 0; i < 2; ++i)
    far.push_back(&sim.addRider(static_cast<std::uint8_t>(20 + i), MemorySwitch::NAT::fullCone,
                                2000.0f + 10.0f * i, seeds));
  sim.run(10);
  // When each rider last took presence from each other rider.
  std::map<std::pair<const CrowdSim::Host*, const CrowdSim::Host*>, std::vector<double>> heard;
  const auto sample = [&] {
    for (auto* to : near) {
      for (auto& from : sim.hosts) {
        if (&from == to) continue;
        const auto record = sim.peer(*to, from);
        if (!record || !record->presence) continue;
        auto& times = heard[{to, &from}];
        if (times.empty() || times.back() != record->presenceAt) times.push_back(record->presenceAt);
      }
    }
  };
  for (int step = 0; step < 100; ++step) {
    sim.run(0.05);
    sample();
  }
  for (auto* to : near) {
    for (auto* from : near) {
      if (from == to) continue;
      ASSERT_TRUE(sim.linked(*to, *from));
      const auto& times = heard[{to, from}];
      ASSERT_GE(times.size(), 16u);
      for (std::size_t i = 1; i < times.size(); ++i) {
        const double gap = times[i] - times[i - 1];
        EXPECT_GE(gap, 0.25 - 1e-6);
        EXPECT_LE(gap, 0.3 + 1e-6);
      }
    }
    // Riders far away are told once every 1.5 s.
    for (auto* from : far) {
      const auto& times = heard[{to, from}];
      for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 1.5 - 1e-6);
    }
  }
}

}  // namespace
}  // namespace rivok::testing
