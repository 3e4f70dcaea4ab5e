#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokNet/Discovery/ServiceBrowser.hpp"

namespace rivok {
namespace {

TEST(TxtRecordTest, LooksUpKeysWithoutCaseAndKeepsBareKeysValueless) {
  TxtRecord txt{
      {{"ble-service-uuids", "0x1826,180d"}, {"Name", "Left"}, {"bare", std::nullopt}, {"name", "Right"}}};
  EXPECT_EQ(txt.value("BLE-Service-UUIDs"), "0x1826,180d");
  EXPECT_EQ(txt.value("name"), "Left");  // the first of two spellings wins
  EXPECT_EQ(txt.value("bare"), std::nullopt);
  EXPECT_EQ(txt.value("missing"), std::nullopt);
  EXPECT_EQ(txt.value("nam"), std::nullopt);
}

TEST(ServiceBrowseResultTest, RepairsInvalidUtf8InNamesAndTxtValues) {
  ServiceBrowseResult raw;
  raw.endpoint =
      ServiceEndpoint::service("KICKR \xC3", "_wahoo-fitness-tnp._tcp", "local", "eth0");  // cut-off sequence
  raw.txt.entries = {{"name", std::string("Click\xFF"
                                          "L")},
                     {"ok", std::string("caf\xC3\xA9")}};
  raw.address = "192.0.2.7";
  raw.port = 36866;

  const auto repaired = repairedBrowseResult(raw);
  EXPECT_EQ(repaired.endpoint,
            ServiceEndpoint::service("KICKR \xEF\xBF\xBD", "_wahoo-fitness-tnp._tcp", "local", "eth0"));
  EXPECT_EQ(repaired.txt.value("name"), "Click\xEF\xBF\xBDL");
  EXPECT_EQ(repaired.txt.value("ok"), "caf\xC3\xA9");  // valid text untouched
  EXPECT_EQ(repaired.address, raw.address);
  EXPECT_EQ(repaired.port, raw.port);
}

TEST(ScriptedServiceBrowserTest, ReportsOnlyBetweenStartAndCancel) {
  ScriptedServiceBrowser browser("_wahoo-fitness-tnp._tcp");
  std::vector<std::vector<ServiceBrowseResult>> sets;
  std::vector<ServiceBrowserState> states;

  ServiceBrowseResult one{ServiceEndpoint::service("Trainer \x80", "_wahoo-fitness-tnp._tcp", "local", "lo"),
                          {},
                          "127.0.0.1",
                          1234};
  browser.report({one});  // not started: dropped
  browser.start([&](const auto& results) { sets.push_back(results); },
                [&](const ServiceBrowserState& state) { states.push_back(state); });
  browser.reportState({ServiceBrowserState::Kind::ready, 0, ""});
  browser.report({one});
  browser.report({});
  browser.reportState({ServiceBrowserState::Kind::failed, -65570, "denied"});
  browser.cancel();
  browser.cancel();
  browser.report({one});
  browser.reportState({ServiceBrowserState::Kind::ready, 0, ""});

  ASSERT_EQ(sets.size(), 2u);
  ASSERT_EQ(sets[0].size(), 1u);
  ASSERT_NE(sets[0][0].endpoint.asService(), nullptr);
  EXPECT_EQ(sets[0][0].endpoint.asService()->name, "Trainer \xEF\xBF\xBD");
  EXPECT_TRUE(sets[1].empty());
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[1].kind, ServiceBrowserState::Kind::failed);
  EXPECT_EQ(states[1].errorCode, -65570);
  EXPECT_TRUE(browser.isCancelled());
}

TEST(ScriptedServiceBrowserTest, AHandlerMayCancelTheBrowserItReportsFrom) {
  ScriptedServiceBrowser browser;
  int calls = 0;
  browser.start(
      [&](const auto&) {
        ++calls;
        browser.cancel();
      },
      [](const ServiceBrowserState&) {});
  browser.report({});
  browser.report({});
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace rivok
