#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "RivokNet/Discovery/AvahiServiceBrowser.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"

namespace rivok {
namespace {

// What one browser reported, filled on the executor's thread.
class AvahiBrowseLog {
 public:
  ServiceBrowser::ResultsHandler resultsHandler() {
    return [this](const std::vector<ServiceBrowseResult>& results) {
      std::lock_guard lock(mutex_);
      sets_.push_back(results);
      changed_.notify_all();
    };
  }
  ServiceBrowser::StateHandler stateHandler() {
    return [this](const ServiceBrowserState& state) {
      std::lock_guard lock(mutex_);
      states_.push_back(state);
      changed_.notify_all();
    };
  }

  /// Waits up to `seconds` for `done` to hold over the sets and states.
  bool waitFor(double seconds, const std::function<bool(const std::vector<std::vector<ServiceBrowseResult>>&,
                                                        const std::vector<ServiceBrowserState>&)>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                             [&] { return done(sets_, states_); });
  }

  std::vector<std::vector<ServiceBrowseResult>> sets() const {
    std::lock_guard lock(mutex_);
    return sets_;
  }
  std::vector<ServiceBrowserState> states() const {
    std::lock_guard lock(mutex_);
    return states_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<ServiceBrowseResult>> sets_;
  std::vector<ServiceBrowserState> states_;
};

// Points the client library at a system bus that does not exist, so the
// test does not depend on what the machine runs.
class ScopedMissingSystemBus {
 public:
  ScopedMissingSystemBus() {
    if (const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) saved_ = old;
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/rivok-test/system_bus_socket", 1);
  }
  ~ScopedMissingSystemBus() {
    if (saved_)
      ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved_->c_str(), 1);
    else
      ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }

 private:
  std::optional<std::string> saved_;
};

TEST(AvahiServiceBrowserTest, WithoutADaemonWaitsAndFindsNothing) {
  ScopedMissingSystemBus noBus;
  SerialExecutor executor("avahi-test");
  executor.start();
  AvahiBrowseLog log;
  auto browser = makeAvahiServiceBrowser("_openbikecontrol._tcp", executor);
  browser->start(log.resultsHandler(), log.stateHandler());

  ASSERT_TRUE(log.waitFor(5, [](const auto&, const auto& states) { return !states.empty(); }));
  const auto first = log.states().front();
  EXPECT_EQ(first.kind, ServiceBrowserState::Kind::waiting);
  EXPECT_EQ(first.errorCode, -26);  // Avahi's "daemon not running"
  EXPECT_FALSE(first.errorText.empty());

  // Resolving has nobody to ask either, and says so at once.
  AvahiInstanceResolver resolver;
  std::optional<ServiceResolution> resolution;
  resolver.seam()(ServiceEndpoint::Service{"obc-7F", "_openbikecontrol._tcp", "local", ""},
                  [&resolution](ServiceResolution answer) { resolution = std::move(answer); });
  ASSERT_TRUE(resolution.has_value());
  EXPECT_EQ(resolution->resolved, std::nullopt);
  EXPECT_FALSE(resolution->errorText.empty());

  browser->cancel();
  browser->cancel();
  executor.sync([] {});  // whatever was posted before the cancel has run (and been dropped)
  EXPECT_TRUE(log.sets().empty());

  // A browser dropped without a cancel, and one never started, end cleanly too.
  auto dropped = makeAvahiServiceBrowser("_wahoo-fitness-tnp._tcp", executor);
  dropped->start(log.resultsHandler(), log.stateHandler());
  dropped.reset();
  makeAvahiServiceBrowser("_wahoo-fitness-tnp._tcp", executor).reset();
  executor.sync([] {});
  EXPECT_TRUE(log.sets().empty());
}

const ServiceBrowseResult* findAvahiInstance(const std::vector<ServiceBrowseResult>& set,
                                             const std::string& name) {
  for (const auto& result : set) {
    if (result.endpoint.asService() != nullptr && result.endpoint.asService()->name == name) return &result;
  }
  return nullptr;
}

// The two tests below run only inside the private namespaces that
// tests/Interop/avahi_namespace.sh sets up: first with a system bus but no
// daemon (the test starts one), then with the daemon and two published
// services.
TEST(AvahiServiceBrowserLiveTest, WaitsForADaemonAndBrowsesOnceItComes) {
  const char* startDaemon = std::getenv("RIVOK_AVAHI_DAEMON");
  if (std::getenv("RIVOK_AVAHI_LIVE") == nullptr || startDaemon == nullptr) {
    GTEST_SKIP() << "needs the Avahi namespace script";
  }
  SerialExecutor executor("avahi-late");
  executor.start();
  AvahiBrowseLog log;
  auto browser = makeAvahiServiceBrowser("_openbikecontrol._tcp", executor);
  browser->start(log.resultsHandler(), log.stateHandler());
  ASSERT_TRUE(log.waitFor(5, [](const auto&, const auto& states) { return !states.empty(); }));
  EXPECT_EQ(log.states().front().kind, ServiceBrowserState::Kind::waiting);
  EXPECT_EQ(log.states().front().errorCode, -26);

  if (std::system(startDaemon) != 0) GTEST_SKIP() << "avahi-daemon did not start";
  EXPECT_TRUE(log.waitFor(10, [](const auto&, const auto& states) {
    return states.back().kind == ServiceBrowserState::Kind::ready;
  })) << "the browser never noticed the daemon";
  EXPECT_TRUE(log.sets().empty());
  browser->cancel();
}

TEST(AvahiServiceBrowserLiveTest, ListsPublishedServicesWithTheirTxtRecords) {
  if (std::getenv("RIVOK_AVAHI_LIVE") == nullptr) GTEST_SKIP() << "needs the Avahi namespace script";
  SerialExecutor executor("avahi-live");
  executor.start();
  AvahiBrowseLog trainers, shifters;
  auto trainerBrowser = makeAvahiServiceBrowser("_wahoo-fitness-tnp._tcp", executor);
  auto shifterBrowser = avahiServiceBrowserFactory()("_openbikecontrol._tcp", executor);
  trainerBrowser->start(trainers.resultsHandler(), trainers.stateHandler());
  shifterBrowser->start(shifters.resultsHandler(), shifters.stateHandler());

  const auto lists = [](const std::string& name) {
    return [name](const auto& sets, const auto&) {
      return !sets.empty() && findAvahiInstance(sets.back(), name);
    };
  };
  ASSERT_TRUE(trainers.waitFor(10, lists("KICKR Test 1A2B")));
  ASSERT_TRUE(shifters.waitFor(10, lists("obc-7F")));

  const auto trainerSet = trainers.sets().back();
  const auto* trainer = findAvahiInstance(trainerSet, "KICKR Test 1A2B");
  EXPECT_EQ(trainer->endpoint.asService()->type, "_wahoo-fitness-tnp._tcp");
  EXPECT_EQ(trainer->endpoint.asService()->domain, "local");
  EXPECT_FALSE(trainer->endpoint.asService()->interfaceName.empty());
  EXPECT_EQ(trainer->txt.value("ble-service-uuids"), "0x1826,180d");
  EXPECT_EQ(trainer->port, 36866);
  EXPECT_FALSE(trainer->address.empty());
  for (const auto& result : trainerSet) EXPECT_EQ(result.endpoint.asService()->name, "KICKR Test 1A2B");

  const auto shifterSet = shifters.sets().back();
  const auto* shifter = findAvahiInstance(shifterSet, "obc-7F");
  // Entries keep their announced order.
  EXPECT_EQ(shifter->txt,
            (TxtRecord{{{"name", "Left Click \xE2\x80\x93 bar"}, {"version", "1"}, {"bare", std::nullopt}}}));
  EXPECT_EQ(shifter->port, 36867);

  // Each opening resolves afresh; an instance nobody announces fails.
  AvahiInstanceResolver resolver;
  std::promise<ServiceResolution> found, missing;
  resolver.seam()(*shifter->endpoint.asService(),
                  [&found](ServiceResolution answer) { found.set_value(answer); });
  resolver.seam()(ServiceEndpoint::Service{"nobody", "_openbikecontrol._tcp", "local", ""},
                  [&missing](ServiceResolution answer) { missing.set_value(answer); });
  auto foundAnswer = found.get_future();
  ASSERT_EQ(foundAnswer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const ServiceResolution place = foundAnswer.get();
  ASSERT_TRUE(place.resolved.has_value()) << place.errorText;
  EXPECT_EQ(place.resolved->port, 36867);
  EXPECT_FALSE(place.resolved->address.empty());
  auto missingAnswer = missing.get_future();
  ASSERT_EQ(missingAnswer.wait_for(std::chrono::seconds(15)), std::future_status::ready);
  const ServiceResolution nowhere = missingAnswer.get();
  EXPECT_EQ(nowhere.resolved, std::nullopt);
  EXPECT_FALSE(nowhere.errorText.empty());

  const auto states = trainers.states();
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back().kind, ServiceBrowserState::Kind::ready);

  trainerBrowser->cancel();
  shifterBrowser->cancel();
}

}  // namespace
}  // namespace rivok
