#pragma once

// A mesh node in virtual time on a manual queue, with a scripted transport,
// scripted name resolution and a seeded random source.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MeshNodeTestHooks.hpp"
#include "RivokNet/Core/SplitMix64.hpp"
#include "RivokNet/Mesh/MeshNode.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"
#include "Support/NetFixtures.hpp"

namespace rivok::testing {

using Hooks = MeshNodeTestHooks;

/// A transport that records what is sent and whose reach the test sets.
class ScriptedTransport final : public PacketTransport {
 public:
  struct Sent {
    Data bytes;
    Endpoint to;
  };

  std::uint16_t port() const override { return boundPort; }
  NetworkReach reach() const override { return currentReach; }
  std::vector<Endpoint> localEndpoints() const override {
    ++localReads;
    return local;
  }
  void setHandler(DatagramHandler handler) override { datagramHandler = std::move(handler); }
  void setReachHandler(ReachHandler handler) override { reachHandler = std::move(handler); }
  void start() override { ++starts; }
  bool send(ByteView bytes, const Endpoint& to) override {
    sent.push_back({Data(bytes.begin(), bytes.end()), to});
    return sendAnswer;
  }
  void close() override { ++closes; }

  /// A new network path, reported as the platform would.
  void changeReach(NetworkReach reach) {
    currentReach = reach;
    if (reachHandler) reachHandler(currentReach);
  }

  std::uint16_t boundPort = 7000;
  NetworkReach currentReach;
  std::vector<Endpoint> local;
  mutable int localReads = 0;
  bool sendAnswer = true;
  std::vector<Sent> sent;
  DatagramHandler datagramHandler;
  ReachHandler reachHandler;
  int starts = 0;
  int closes = 0;
};

/// Resolution from a table of names; every other name resolves to nothing.
inline HostLookup tableLookup(std::map<std::string, std::vector<Endpoint>> names) {
  return HostLookup(
      [names = std::move(names)](const std::string& host, int) {
        std::vector<RawAddress> out;
        const auto found = names.find(host);
        if (found == names.end()) return out;
        for (const Endpoint& endpoint : found->second) {
          out.push_back(endpoint.v4() ? RawAddress::v4(*endpoint.v4()) : RawAddress::v6(endpoint));
        }
        return out;
      },
      [] { return std::optional<std::vector<InterfaceAddress>>(std::vector<InterfaceAddress>()); });
}

/// An identity made from a seed byte (no proof of work).
inline Identity identityFrom(std::uint8_t seed) {
  return Identity(*crypto::Ed25519PrivateKey::fromRaw(Data(32, seed)), 0);
}

struct NodeSetup {
  MeshConfig config{"test"};
  NodeCard card{NodeRole::peer, "test", "tests", 0, {}};
  std::uint8_t identitySeed = 1;
  std::map<std::string, std::vector<Endpoint>> names;
  std::uint64_t seed = 42;
  LocalDiscovery::Backends localDiscovery;

  NodeSetup() {
    config.autoTick = false;
    config.useLAN = false;
  }
};

/// One node on a manual queue and a virtual clock. Background jobs wait in
/// `background` until the test runs them.
class NodeHarness {
 public:
  explicit NodeHarness(NodeSetup setup = NodeSetup(), std::shared_ptr<PacketTransport> transport = nullptr)
      : queue(std::make_shared<SerialExecutor>("rivoknet.node", SerialExecutor::Mode::manual, clock)) {
    if (!transport) {
      scripted = std::make_shared<ScriptedTransport>();
      transport = scripted;
    }
    MeshNode::Options options;
    options.transport = transport;
    options.queue = queue;
    options.lookup = tableLookup(setup.names);
    options.localDiscovery = setup.localDiscovery;
    options.background = [this](Task job) { background.push_back(std::move(job)); };
    Hooks::setRandom(options, [rng = SplitMix64(setup.seed)]() mutable { return rng.next(); });
    node = MeshNode::create(
        identityFrom(setup.identitySeed), setup.card, setup.config, [this] { return clock.uptime(); },
        [this] { return clock.wallTime(); }, options);
  }

  ~NodeHarness() {
    node.reset();
    queue->stop();
  }

  /// Runs `body` on the node's queue with the node.
  template <class Body>
  auto on(Body&& body) {
    return queue->sync([&] { return body(*node); });
  }

  void start() {
    node->start();
    queue->tick(clock.uptime());
  }
  /// Moves time on and ticks the node once.
  void tickAfter(double seconds) {
    clock.advance(seconds);
    on([](MeshNode& n) { n.tick(); });
  }
  void runBackground() {
    auto jobs = std::move(background);
    background.clear();
    for (auto& job : jobs) job();
    queue->tick(clock.uptime());
  }

  VirtualClock clock;
  std::shared_ptr<SerialExecutor> queue;
  std::shared_ptr<ScriptedTransport> scripted;
  std::vector<Task> background;
  std::shared_ptr<MeshNode> node;
};

/// A link key pair for two identities, as both ends would derive it.
struct LinkPair {
  LinkSecret mine;
  LinkSecret theirs;
};

inline LinkPair linkPair(const Identity& me, const Identity& them) {
  const LinkExchange a, b;
  return {*LinkSecret::derive(a, b.publicKey(), me.publicKey(), them.publicKey()),
          *LinkSecret::derive(b, a.publicKey(), them.publicKey(), me.publicKey())};
}

}  // namespace rivok::testing
