#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "RivokNet/Discovery/AvahiServiceBrowser.hpp"
#include "RivokNet/Discovery/AvahiServicePublisher.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"

namespace rivok {
namespace {

// The states one publisher reported, filled on the executor's thread.
class PublishLog {
 public:
  ServicePublisher::StateHandler handler() {
    return [this](const ServicePublisherState& state) {
      std::lock_guard lock(mutex_);
      states_.push_back(state);
      changed_.notify_all();
    };
  }
  /// Waits up to `seconds` for a state of `kind`; that state, if it came.
  std::optional<ServicePublisherState> waitFor(ServicePublisherState::Kind kind, double seconds = 10) {
    std::unique_lock lock(mutex_);
    std::optional<ServicePublisherState> found;
    changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
      for (const auto& state : states_) {
        if (state.kind == kind) found = state;
      }
      return found.has_value();
    });
    return found;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ServicePublisherState> states_;
};

TEST(AvahiServicePublisherTest, WithoutASystemBusWaitsAndEndsCleanly) {
  std::optional<std::string> saved;
  if (const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) saved = old;
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/rivok-test/system_bus_socket", 1);
  SerialExecutor executor("avahi-publish-test");
  executor.start();
  PublishLog log;
  auto publisher = makeAvahiServicePublisher(executor);
  publisher->publish({"rivok-test", "_rivok._udp", 7000, {}}, log.handler());
  const auto waiting = log.waitFor(ServicePublisherState::Kind::waiting, 5);
  if (saved) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved->c_str(), 1);
  } else {
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
  ASSERT_TRUE(waiting.has_value());
  EXPECT_EQ(waiting->name, "rivok-test");
  EXPECT_NE(waiting->errorCode, 0);
  EXPECT_FALSE(waiting->errorText.empty());
  publisher->cancel();
  publisher->cancel();
  avahiServicePublisherFactory()(executor).reset();  // never published
}

// Runs only inside the namespaces of tests/Interop/avahi_namespace.sh.
TEST(AvahiServicePublisherLiveTest, TakesTheAlternativeNameAndRefusesOverlongEntries) {
  if (std::getenv("RIVOK_AVAHI_LIVE") == nullptr) GTEST_SKIP() << "needs the Avahi namespace script";
  SerialExecutor executor("avahi-publish-live");
  executor.start();
  const TxtRecord txt{{{"n", "live"}, {"bare", std::nullopt}, {"v", "2"}}};
  PublishLog first, second, overlong;
  auto one = makeAvahiServicePublisher(executor);
  one->publish({"rivok-same", "_rivok._udp", 7001, txt}, first.handler());
  const auto established = first.waitFor(ServicePublisherState::Kind::established);
  ASSERT_TRUE(established.has_value());
  EXPECT_EQ(established->name, "rivok-same");

  auto two = makeAvahiServicePublisher(executor);
  two->publish({"rivok-same", "_rivok._udp", 7002, txt}, second.handler());
  const auto other = second.waitFor(ServicePublisherState::Kind::established);
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->name, "rivok-same #2");

  // Both are browsable, with the record as given.
  SerialExecutor browsing("avahi-publish-browse");
  browsing.start();
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<ServiceBrowseResult> latest;
  auto browser = makeAvahiServiceBrowser("_rivok._udp", browsing);
  browser->start(
      [&](const std::vector<ServiceBrowseResult>& results) {
        std::lock_guard lock(mutex);
        latest = results;
        changed.notify_all();
      },
      [](const ServiceBrowserState&) {});
  {
    std::unique_lock lock(mutex);
    const auto names = [&] {
      std::vector<std::string> out;
      for (const auto& result : latest) out.push_back(result.endpoint.asService()->name);
      return out;
    };
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] {
      const auto seen = names();
      return std::count(seen.begin(), seen.end(), "rivok-same") > 0 &&
             std::count(seen.begin(), seen.end(), "rivok-same #2") > 0;
    }));
    for (const auto& result : latest) {
      std::string shown;
      for (const auto& [key, value] : result.txt.entries) shown += key + (value ? "=" + *value : "") + ";";
      EXPECT_EQ(shown, "n=live;bare;v=2;");
    }
  }
  browser->cancel();

  const std::string tooLong(254, 'x');  // "e=" and 254 bytes: 256
  auto three = makeAvahiServicePublisher(executor);
  three->publish({"rivok-long", "_rivok._udp", 7003, TxtRecord{{{"e", tooLong}}}}, overlong.handler());
  const auto failed = overlong.waitFor(ServicePublisherState::Kind::failed);
  ASSERT_TRUE(failed.has_value());
  EXPECT_FALSE(failed->errorText.empty());
  one->cancel();
  two.reset();
  three->cancel();
}

}  // namespace
}  // namespace rivok
