#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "RivokNet/Discovery/LocalDiscovery.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"
#include "ScriptedDnsSd.hpp"

namespace rivok {
namespace {

using testing::ScriptedDnsSd;
using testing::txtResult;

Endpoint lanEndpoint(const char* text) {
  return *Endpoint::parse(text);
}

class LocalDiscoveryTest : public ::testing::Test {
 protected:
  std::unique_ptr<LocalDiscovery> make(bool advertise = true, std::string network = "test") {
    return std::make_unique<LocalDiscovery>(
        "_rivok._udp", scheduler, "rivok-3F0A-417", 6000, std::move(network), advertise,
        [this] { return own; }, [this](const std::vector<Endpoint>& found) { reports.push_back(found); },
        dnsSd.backends());
  }
  ScriptedServiceBrowser& browser() { return *dnsSd.browsers.back(); }

  VirtualClock clock;
  VirtualScheduler scheduler{clock};
  ScriptedDnsSd dnsSd;
  std::vector<Endpoint> own{lanEndpoint("10.0.0.5:6000"), lanEndpoint("[2001:db8::5]:6000")};
  std::vector<std::vector<Endpoint>> reports;
};

TEST_F(LocalDiscoveryTest, AnnouncesItsNetworkVersionPortAndEndpoints) {
  auto discovery = make();
  discovery->start();
  ASSERT_EQ(dnsSd.live().size(), 1u);
  const ServicePublication& published = *dnsSd.live()[0]->publication();
  EXPECT_EQ(published.name, "rivok-3F0A-417");
  EXPECT_EQ(published.type, "_rivok._udp");
  EXPECT_EQ(published.port, 6000);
  EXPECT_EQ(
      published.txt,
      (TxtRecord{{{"p", "6000"}, {"e", "10.0.0.5:6000,[2001:db8::5]:6000"}, {"n", "test"}, {"v", "2"}}}));
  ASSERT_EQ(dnsSd.browsers.size(), 1u);
  EXPECT_EQ(browser().serviceType(), "_rivok._udp");
  EXPECT_TRUE(browser().isStarted());

  // A new network path: the old entry goes, one with today's addresses comes.
  own = {lanEndpoint("192.168.1.9:6000")};
  discovery->advertise();
  ASSERT_EQ(dnsSd.publishers.size(), 2u);
  EXPECT_TRUE(dnsSd.publishers[0]->isCancelled());
  ASSERT_EQ(dnsSd.live().size(), 1u);
  EXPECT_EQ(dnsSd.live()[0]->publication()->txt.value("e"), "192.168.1.9:6000");
}

TEST_F(LocalDiscoveryTest, EndpointsStopBeforeTheirTxtEntryWouldPassTheLimit) {
  std::vector<Endpoint> many;
  for (int i = 0; i < 12; ++i) {
    many.push_back(
        lanEndpoint(("[2001:db8:1234:5678:9abc:def0:1234:" + std::to_string(1000 + i) + "]:65000").c_str()));
  }
  const TxtRecord txt = LocalDiscovery::txtRecord("test", 65000, many);
  const std::string endpoints = *txt.value("e");
  EXPECT_LE(txtEntryBytes("e", endpoints), maxTxtEntryBytes);
  // The longest prefix that fits, in order.
  std::string expected;
  std::size_t kept = 0;
  while (kept < many.size()) {
    const std::string longer = expected + (expected.empty() ? "" : ",") + many[kept].description();
    if (txtEntryBytes("e", longer) > maxTxtEntryBytes) break;
    expected = longer;
    ++kept;
  }
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, many.size());
  EXPECT_EQ(endpoints, expected);
  EXPECT_EQ(LocalDiscovery::txtRecord("test", 65000, {}).value("e"), "");
}

struct TxtCase {
  const char* label;
  std::vector<std::pair<std::string, std::optional<std::string>>> txt;
  std::vector<const char*> found;  // empty: no report at all
};

TEST_F(LocalDiscoveryTest, AcceptsOnlyRecordsOfItsNetworkAndVersionWithAReadablePort) {
  const auto valid = [](const char* n, std::optional<std::string> v, std::optional<std::string> p,
                        std::optional<std::string> e) {
    std::vector<std::pair<std::string, std::optional<std::string>>> entries{{"n", n}};
    if (v) entries.emplace_back("v", *v);
    if (p) entries.emplace_back("p", *p);
    if (e) entries.emplace_back("e", *e);
    return entries;
  };
  const std::vector<TxtCase> cases{
      {"plain", valid("caf\xC3\xA9", "2", "7000", "10.0.0.2:7000"), {"10.0.0.2:7000"}},
      {"decomposed name", valid("cafe\xCC\x81", "2", "7000", "10.0.0.2:7000"), {"10.0.0.2:7000"}},
      {"other case", valid("CAF\xC3\x89", "2", "7000", "10.0.0.2:7000"), {}},
      {"other network", valid("cafe", "2", "7000", "10.0.0.2:7000"), {}},
      {"version 3", valid("caf\xC3\xA9", "3", "7000", "10.0.0.2:7000"), {}},
      {"no version", valid("caf\xC3\xA9", std::nullopt, "7000", "10.0.0.2:7000"), {}},
      {"plus sign", valid("caf\xC3\xA9", "2", "+7000", "10.0.0.2:7000"), {"10.0.0.2:7000"}},
      {"minus zero", valid("caf\xC3\xA9", "2", "-0", "10.0.0.2:7000"), {"10.0.0.2:7000"}},
      {"port too big", valid("caf\xC3\xA9", "2", "70000", "10.0.0.2:7000"), {}},
      {"empty port", valid("caf\xC3\xA9", "2", "", "10.0.0.2:7000"), {}},
      {"negative port", valid("caf\xC3\xA9", "2", "-1", "10.0.0.2:7000"), {}},
      {"port and junk", valid("caf\xC3\xA9", "2", "7000x", "10.0.0.2:7000"), {}},
      {"sign alone", valid("caf\xC3\xA9", "2", "+", "10.0.0.2:7000"), {}},
      {"no port", valid("caf\xC3\xA9", "2", std::nullopt, "10.0.0.2:7000"), {}},
      {"no endpoints key", valid("caf\xC3\xA9", "2", "7000", std::nullopt), {}},
      {"empty endpoints", valid("caf\xC3\xA9", "2", "7000", ""), {}},
      {"empty pieces", valid("caf\xC3\xA9", "2", "7000", ",,10.0.0.2:7000,,"), {"10.0.0.2:7000"}},
      {"bad pieces skipped",
       valid("caf\xC3\xA9", "2", "7000", "nonsense,2001:db8::2:7000,[2001:db8::2]:7000,10.0.0.2"),
       {"[2001:db8::2]:7000"}},
      // A peer on this machine is reached over loopback too, at its "p".
      {"same machine",
       valid("caf\xC3\xA9", "2", "6001", "10.0.0.5:6000,10.0.0.9:6000"),
       {"127.0.0.1:6001", "10.0.0.5:6000", "10.0.0.9:6000"}},
  };
  auto discovery = make(true, "caf\xC3\xA9");
  discovery->start();
  for (const TxtCase& row : cases) {
    reports.clear();
    browser().report({txtResult(row.txt)});
    if (row.found.empty()) {
      EXPECT_TRUE(reports.empty()) << row.label;
      continue;
    }
    std::vector<Endpoint> expected;
    for (const char* text : row.found) expected.push_back(lanEndpoint(text));
    ASSERT_EQ(reports.size(), 1u) << row.label;
    EXPECT_EQ(reports[0], expected) << row.label;
  }
}

TEST_F(LocalDiscoveryTest, ReportsEverySetOnceAndAgainEveryTwentySecondsUntilStopped) {
  auto discovery = make(false);
  discovery->start();
  EXPECT_TRUE(dnsSd.publishers.empty());  // an observer browses without announcing
  const auto peer = [](const char* endpoint) {
    return txtResult({{"n", "test"}, {"v", "2"}, {"p", "7000"}, {"e", endpoint}});
  };
  browser().report({peer("10.0.0.2:7000"), peer(""), peer("10.0.0.3:7000")});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], (std::vector<Endpoint>{lanEndpoint("10.0.0.2:7000"), lanEndpoint("10.0.0.3:7000")}));

  scheduler.advance(19.9);
  EXPECT_EQ(reports.size(), 1u);
  scheduler.advance(0.1);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1], reports[0]);
  browser().report({});
  scheduler.advance(20);
  EXPECT_EQ(reports.size(), 2u);  // nothing browsable, nothing reported
  browser().report({peer("10.0.0.4:7000")});
  scheduler.advance(20);
  EXPECT_EQ(reports.size(), 4u);

  discovery->stop();
  EXPECT_TRUE(browser().isCancelled());
  EXPECT_FALSE(discovery->isBrowsing());
  scheduler.advance(60);
  EXPECT_EQ(reports.size(), 4u);

  // Dropped without a stop: the browser and the timer end with it.
  auto dropped = make();
  dropped->start();
  dropped.reset();
  EXPECT_TRUE(browser().isCancelled());
  EXPECT_TRUE(dnsSd.live().empty());
  scheduler.advance(60);
  EXPECT_EQ(reports.size(), 4u);
}

TEST(ScriptedServicePublisherTest, PublishesOnceAndReportsOnlyUntilCancelled) {
  ScriptedServicePublisher publisher;
  std::vector<ServicePublisherState> states;
  publisher.reportState({ServicePublisherState::Kind::established, "a", 0, ""});  // not published: dropped
  publisher.publish({"a", "_rivok._udp", 1, {}},
                    [&](const ServicePublisherState& state) { states.push_back(state); });
  publisher.publish({"b", "_rivok._udp", 2, {}}, nullptr);
  EXPECT_EQ(publisher.publication()->name, "a");
  publisher.reportState({ServicePublisherState::Kind::established, "a #2", 0, ""});
  publisher.cancel();
  publisher.reportState({ServicePublisherState::Kind::failed, "a", -1, "x"});
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].name, "a #2");
  EXPECT_FALSE(publisher.isLive());
}

}  // namespace
}  // namespace rivok
