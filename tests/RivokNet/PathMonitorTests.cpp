#include "RivokNet/Core/PathMonitor.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "RivokPlatform/Time/SerialExecutor.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"

namespace rivok {
namespace {

const char* const v4Header =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
const char* const v4Default =
    "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
    "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
const char* const v4LanOnly = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
const char* const v6Default =
    "fd000000000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth0\n"
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fd000000000000000000000000000001 00000400 00000003 00000000 00000003     eth0\n";
// The kernel's own unreachable default, on lo, with RTF_REJECT: no route.
const char* const v6Unreachable =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
const char* const v6Rejected =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000400 00000001 00000000 00000201     eth0\n";

TEST(NetlinkPathMonitor, ReadsDefaultRoutesFromTheRouteTables) {
  struct Case {
    std::string v4;
    std::string v6;
    NetworkPath path;
  };
  const std::string h = v4Header;
  const Case cases[] = {
      {h + v4Default, v6Default, {true, true, true, false}},
      {h + v4Default, v6Unreachable, {true, true, false, false}},
      {h + v4LanOnly, std::string(v6Default) + v6Unreachable, {true, false, true, false}},
      {h + v4LanOnly, v6Rejected, {false, false, false, false}},
      {h, "", {false, false, false, false}},
      {"", "", {false, false, false, false}},
      // A default route on loopback or one that is down is no way out.
      {h + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", "", {}},
      {h + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", "", {}},
      {h + "garbage line\n", "short line\n", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NetlinkPathMonitor::pathFromRouteTables(c.v4, c.v6), c.path) << c.v4 << c.v6;
  }
}

TEST(NetlinkPathMonitor, ReportsTheProbeOnStartAndNeverAfterCancel) {
  VirtualClock clock;
  SerialExecutor executor("path-test", SerialExecutor::Mode::manual, clock);
  int probes = 0;
  std::vector<NetworkPath> heard;
  {
    NetlinkPathMonitor monitor(executor, [&] {
      ++probes;
      return NetworkPath{true, false, true, false};
    });
    monitor.start([&](const NetworkPath& path) { heard.push_back(path); });
    executor.tick();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (NetworkPath{true, false, true, false}));
    monitor.cancel();
    monitor.cancel();
    executor.tick();
  }
  executor.tick();
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_EQ(probes, 1);
}

TEST(NetlinkPathMonitor, ACancelBeforeTheFirstReportSilencesIt) {
  VirtualClock clock;
  SerialExecutor executor("path-test", SerialExecutor::Mode::manual, clock);
  int heard = 0;
  auto monitor = std::make_unique<NetlinkPathMonitor>(executor, [] { return NetworkPath{}; });
  monitor->start([&](const NetworkPath&) { ++heard; });
  monitor.reset();
  executor.tick();
  EXPECT_EQ(heard, 0);
}

TEST(NetlinkPathMonitor, WatchesTheKernelOnAThread) {
  SerialExecutor executor("path-threaded");
  executor.start();
  std::promise<bool> first;
  NetlinkPathMonitor monitor(executor);
  monitor.start([&](const NetworkPath& path) {
    static_cast<void>(path);
    if (executor.isCurrent()) {
      try {
        first.set_value(true);
      } catch (const std::future_error&) {
        // later reports after a burst of kernel events
      }
    }
  });
  auto reported = first.get_future();
  EXPECT_EQ(reported.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  executor.sync([&] { monitor.cancel(); });
}

TEST(NetlinkPathMonitor, SystemProbeNeverCallsThePathExpensive) {
  EXPECT_FALSE(NetlinkPathMonitor::systemProbe().expensive);
}

}  // namespace
}  // namespace rivok
