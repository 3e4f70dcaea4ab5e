#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "MeshNodeHarness.hpp"
#include "ScriptedDnsSd.hpp"

namespace rivok {
namespace {

using testing::NodeHarness;
using testing::NodeSetup;
using testing::ScriptedDnsSd;
using testing::txtResult;

struct LanNode {
  explicit LanNode(NodeRole role = NodeRole::peer) : h(setup(role, dnsSd)) {}

  static NodeSetup setup(NodeRole role, ScriptedDnsSd& dnsSd) {
    NodeSetup out;
    out.config.useLAN = true;
    out.config.localService = "_rivok-lab._udp";
    out.card.role = role;
    out.localDiscovery = dnsSd.backends();
    return out;
  }
  std::map<Endpoint, MeshNode::Probe> probes() {
    return h.on([](MeshNode& n) { return testing::Hooks::probes(n); });
  }
  void report(const char* endpoints) {
    h.on([&](MeshNode&) {
      dnsSd.browsers.back()->report(
          {txtResult({{"n", "test"}, {"v", "2"}, {"p", "7001"}, {"e", endpoints}})});
      return 0;
    });
  }

  ScriptedDnsSd dnsSd;  // outlives the node
  NodeHarness h;
};

Endpoint lanAt(const char* text) {
  return *Endpoint::parse(text);
}

TEST(MeshLocalDiscovery, StartAnnouncesTheNodeAndTurnsWhatItFindsIntoProbes) {
  LanNode lan;
  lan.h.start();
  ASSERT_EQ(lan.dnsSd.live().size(), 1u);
  const ServicePublication& published = *lan.dnsSd.live()[0]->publication();
  EXPECT_TRUE(std::regex_match(published.name,
                               std::regex("rivok-" + testing::identityFrom(1).shortID() + "-[0-9]{1,4}")))
      << published.name;
  EXPECT_EQ(published.type, "_rivok-lab._udp");
  EXPECT_EQ(published.port, 7000);
  EXPECT_EQ(published.txt.value("n"), "test");
  ASSERT_EQ(lan.dnsSd.browsers.size(), 1u);
  EXPECT_EQ(lan.dnsSd.browsers[0]->serviceType(), "_rivok-lab._udp");

  // Our own loopback port is no probe; the rest come from "lan".
  lan.report("127.0.0.1:7000,192.0.2.7:7001,10.1.2.3:7001");
  const auto probes = lan.probes();
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes.at(lanAt("192.0.2.7:7001")), (MeshNode::Probe{0, 0, "lan"}));
  EXPECT_EQ(probes.at(lanAt("10.1.2.3:7001")).source, "lan");

  // Without useLAN nothing is browsed or announced.
  ScriptedDnsSd quiet;
  NodeSetup off;
  off.localDiscovery = quiet.backends();
  NodeHarness plain(off);
  plain.start();
  EXPECT_TRUE(quiet.browsers.empty());
  EXPECT_TRUE(quiet.publishers.empty());
}

TEST(MeshLocalDiscovery, ANetworkChangeAnnouncesAfreshAndAnObserverNeverAnnounces) {
  LanNode lan;
  lan.h.start();
  lan.h.scripted->changeReach({true, true, true, std::nullopt, false});
  lan.h.queue->tick(lan.h.clock.uptime());
  ASSERT_EQ(lan.dnsSd.publishers.size(), 2u);
  EXPECT_TRUE(lan.dnsSd.publishers[0]->isCancelled());
  EXPECT_TRUE(lan.dnsSd.publishers[1]->isLive());
  EXPECT_EQ(lan.dnsSd.publishers[1]->publication()->name, lan.dnsSd.publishers[0]->publication()->name);
  EXPECT_FALSE(lan.dnsSd.browsers[0]->isCancelled());  // browsing goes on

  LanNode observer(NodeRole::observer);
  observer.h.start();
  observer.h.scripted->changeReach({true, true, true, std::nullopt, false});
  observer.h.queue->tick(observer.h.clock.uptime());
  EXPECT_TRUE(observer.dnsSd.publishers.empty());
  observer.report("192.0.2.7:7001");
  EXPECT_EQ(observer.probes().size(), 1u);
}

TEST(MeshLocalDiscovery, FindingsAreReportedAgainEveryTwentySecondsUntilTheNodeStops) {
  LanNode lan;
  lan.h.start();
  lan.report("192.0.2.7:7001");
  // The probe ran out; the re-report on the node's queue revives it.
  lan.h.on([](MeshNode& n) {
    testing::Hooks::probes(n).at(lanAt("192.0.2.7:7001")).attempts = 7;
    return 0;
  });
  lan.h.clock.advance(19);
  lan.h.queue->tick(lan.h.clock.uptime());
  EXPECT_EQ(lan.probes().at(lanAt("192.0.2.7:7001")).attempts, 7);
  lan.h.clock.advance(1);
  lan.h.queue->tick(lan.h.clock.uptime());
  EXPECT_EQ(lan.probes().at(lanAt("192.0.2.7:7001")).attempts, 0);

  lan.h.node->stop();
  EXPECT_TRUE(lan.dnsSd.browsers[0]->isCancelled());
  EXPECT_TRUE(lan.dnsSd.live().empty());
}

}  // namespace
}  // namespace rivok
