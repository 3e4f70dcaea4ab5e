#include <gtest/gtest.h>

#include <cmath>

#include "RivokNet/Mesh/MeshConfig.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {
namespace {

TEST(MeshConfig, ANewConfigurationHoldsTheDefaultsForAnyNetwork) {
  const MeshConfig config("rivok-test");
  EXPECT_EQ(config.network, "rivok-test");
  EXPECT_EQ(config.port, 0);
  EXPECT_TRUE(config.useDHT);
  EXPECT_TRUE(config.useLAN);
  EXPECT_EQ(config.localService, "_rivok._udp");
  EXPECT_EQ(config.maxLinks, 40);
  EXPECT_TRUE(config.seeds.empty());
  EXPECT_TRUE(config.seedHosts.empty());
  EXPECT_TRUE(config.routerHosts.empty());
  EXPECT_EQ(config.cache, NetCache{});
  EXPECT_FALSE(config.relays.has_value());
  EXPECT_EQ(config.relayBudget, 32000);
  EXPECT_EQ(config.relayAllowance, 8000);
  EXPECT_EQ(config.maxRelayedLinks, 16);
  EXPECT_EQ(config.anchors, 2);
  EXPECT_FALSE(config.loopLength(3).has_value());
  EXPECT_TRUE(config.autoTick);
  EXPECT_EQ(config.powBits, 20);
  EXPECT_EQ(config.maxObservers, 4);
  EXPECT_EQ(config.topicRule(7), (TopicRule{GossipItem::Scope{5}, 1024}));
  EXPECT_EQ(config.topicRule(255), config.topicRule(0));
  EXPECT_FALSE(config.archive.has_value());
  EXPECT_FALSE(config.archives);
  EXPECT_FALSE(config.archiveDirectory.has_value());
}

TEST(NetCache, StoresEndpointTextsUnderBothKeysAndReadsThemBack) {
  const NetCache cache{{*Endpoint::parse("1.2.3.4:6881"), *Endpoint::parse("[2001:db8::1]:9")},
                       {*Endpoint::parse("5.6.7.8:4000")}};
  const Json stored = cache.toJson();
  EXPECT_EQ(dumpJson(stored),
            R"({"dhtNodes":["1.2.3.4:6881","[2001:db8::1]:9"],"anchors":["5.6.7.8:4000"]})");
  EXPECT_EQ(NetCache::fromJson(stored), cache);
  EXPECT_EQ(NetCache::fromJson(NetCache{}.toJson()), NetCache{});
}

TEST(NetCache, RefusesAStoredCacheMissingAKeyOrHoldingANonEndpoint) {
  const char* const broken[] = {
      R"({"anchors":[]})",
      R"({"dhtNodes":[]})",
      R"({"dhtNodes":["1.2.3.4:6881","not an endpoint"],"anchors":[]})",
      R"({"dhtNodes":[],"anchors":[7]})",
      R"([])",
  };
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    EXPECT_THROW(NetCache::fromJson(parseJson(text)), RecordError);
  }
}

TEST(MeshRecords, HealthEnumerationsAreCodedAsTheirTextsAndUnknownTextsGiveNone) {
  EXPECT_EQ(rawValue(NATKind::strict), "strict");
  EXPECT_EQ(enumFromRaw<NATKind>("open"), NATKind::open);
  EXPECT_FALSE(enumFromRaw<NATKind>("Open").has_value());
  EXPECT_EQ(rawValue(NetHealth::State::blocked), "blocked");
  EXPECT_EQ(enumFromRaw<NetHealth::State>("connected"), NetHealth::State::connected);
  EXPECT_FALSE(enumFromRaw<NetHealth::State>("linked").has_value());
}

TEST(MeshRecords, AnEmptySnapshotIsStoppedAndZeroWithoutAPublicEndpoint) {
  const MeshSnapshot empty;
  EXPECT_FALSE(empty.running);
  EXPECT_FALSE(empty.dhtEnabled);
  EXPECT_EQ(empty.dht, MainlineDHT::Stats{});
  EXPECT_EQ(empty.relay, RelayStats{});
  EXPECT_EQ(empty.defence, DefenceStats{});
  EXPECT_EQ(empty.archive, ArchiveStatus{});
  EXPECT_EQ(empty.clockOffset, 0);
  EXPECT_EQ(empty.health.state, NetHealth::State::stopped);
  EXPECT_EQ(empty.health.nat, NATKind::unknown);
  EXPECT_EQ(empty.health, NetHealth{});
  EXPECT_FALSE(empty.publicEndpoint().has_value());

  MeshSnapshot withEndpoints;
  withEndpoints.publicEndpoints = {*Endpoint::parse("9.9.9.9:1"), *Endpoint::parse("8.8.8.8:2")};
  EXPECT_EQ(withEndpoints.publicEndpoint(), Endpoint::parse("9.9.9.9:1"));

  EXPECT_TRUE(std::isinf(MeshPeer{}.presenceAge));
}

}  // namespace
}  // namespace rivok
