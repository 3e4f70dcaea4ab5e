#include "RivokNet/Core/UDPTransport.hpp"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "RivokPlatform/Time/SerialExecutor.hpp"
#include "RivokPlatform/Time/VirtualTime.hpp"
#include "Support/NetFixtures.hpp"

namespace rivok {
namespace {

using testing::at;

bool canBindIPv6Loopback() {
  const int fd = ::socket(AF_INET6, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

int openDescriptors() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

struct Received {
  Data bytes;
  Endpoint from;
};

// Sockets run on a manual executor: the test drives it and waits (in real
// time, briefly) for the kernel to hand datagrams over on loopback.
class UDPTransportTest : public ::testing::Test {
 protected:
  UDPSocketOptions options() {
    UDPSocketOptions o;
    o.lookup = HostLookup([](const std::string&, int) { return std::vector<RawAddress>(); },
                          [] {
                            return std::optional<std::vector<InterfaceAddress>>(
                                {{"wlan0", true, false, RawAddress::v4(0xC0A80105)}});
                          });
    o.pathMonitor = [this](SerialExecutor&) -> std::unique_ptr<PathMonitor> {
      auto monitor = std::make_unique<ScriptedPathMonitor>();
      monitors.push_back(monitor.get());
      return monitor;
    };
    o.discoverNAT64 = [this] {
      ++discoveries;
      return discovered;
    };
    o.background = [this](Task task) { background.push_back(std::move(task)); };
    return o;
  }

  void listen(UDPSocket& socket) {
    socket.setHandler([this](Data bytes, Endpoint from) {
      received.push_back({std::move(bytes), from});
    });
    socket.start();
  }

  // Runs the executor until `count` datagrams arrived or two seconds passed.
  void pumpUntil(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
      executor.tick();
      if (received.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  void runBackground() {
    while (!background.empty()) {
      Task task = std::move(background.front());
      background.pop_front();
      task();
    }
    executor.tick();
  }

  VirtualClock clock;
  SerialExecutor executor{"udp-test", SerialExecutor::Mode::manual, clock};
  std::vector<ScriptedPathMonitor*> monitors;
  std::deque<Task> background;
  std::optional<NAT64Prefix> discovered = NAT64Prefix::wellKnown;
  int discoveries = 0;
  std::vector<Received> received;
};

TEST_F(UDPTransportTest, PortZeroBindsAChosenPortAndCarriesIPv4Loopback) {
  UDPSocket a(0, executor, options());
  UDPSocket b(0, executor, options());
  EXPECT_NE(a.port(), 0);
  EXPECT_NE(a.port(), b.port());
  listen(b);
  const Data payload = toData("hello");
  ASSERT_TRUE(a.send(payload, Endpoint::local(b.port())));
  pumpUntil(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].bytes, payload);
  EXPECT_EQ(received[0].from, Endpoint::local(a.port()));
  EXPECT_TRUE(received[0].from.isV4());
}

TEST_F(UDPTransportTest, OneSocketServesIPv6Loopback) {
  if (!canBindIPv6Loopback()) GTEST_SKIP() << "::1 cannot be bound on this machine";
  UDPSocket a(0, executor, options());
  UDPSocket b(0, executor, options());
  listen(b);
  const Endpoint to6(0, 1, b.port());
  ASSERT_TRUE(a.send(toData("six"), to6));
  ASSERT_TRUE(a.send(toData("four"), Endpoint::local(b.port())));
  pumpUntil(2);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].from, Endpoint(0, 1, a.port()));
  EXPECT_EQ(toString(received[0].bytes), "six");
  EXPECT_EQ(received[1].from, Endpoint::local(a.port()));
}

TEST_F(UDPTransportTest, DrainsManyDatagramsInOrderAcrossReadEvents) {
  UDPSocket a(0, executor, options());
  UDPSocket b(0, executor, options());
  listen(b);
  // Two waves, each larger than one read event takes (256).
  constexpr int wave = 300;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < wave; ++i) {
      Data payload(40, static_cast<std::uint8_t>(i));
      appendBE(payload, static_cast<std::uint32_t>(round * wave + i));
      ASSERT_TRUE(a.send(payload, Endpoint::local(b.port()))) << i;
    }
    pumpUntil(static_cast<std::size_t>((round + 1) * wave));
  }
  ASSERT_EQ(received.size(), 2u * wave);
  for (std::size_t i = 0; i < received.size(); ++i) {
    ASSERT_EQ(received[i].bytes.size(), 44u);
    EXPECT_EQ(readBE<std::uint32_t>(received[i].bytes, 40), i);
  }
}

TEST_F(UDPTransportTest, ASecondSocketCannotTakeTheSamePort) {
  UDPSocket a(0, executor, options());
  const int before = openDescriptors();
  try {
    UDPSocket b(a.port(), executor, options());
    FAIL() << "a second socket bound port " << a.port();
  } catch (const NetError& error) {
    EXPECT_EQ(error.kind(), NetError::Kind::bind);
    EXPECT_EQ(error.error(), EADDRINUSE);
    EXPECT_EQ(std::string(error.what()).rfind("bind() failed: ", 0), 0u) << error.what();
  }
  EXPECT_EQ(openDescriptors(), before) << "a failed bind leaves no descriptor open";
}

TEST_F(UDPTransportTest, RefusesTheUnspecifiedAddress) {
  // Linux would deliver these to the machine itself; the socket must not
  // send at all. (Other refusals are checked through `outboundAddress`, so
  // a fault never puts a datagram on a real network.)
  UDPSocket a(0, executor, options());
  UDPSocket b(0, executor, options());
  listen(b);
  for (const Endpoint& to : {Endpoint(0, 0, b.port()), Endpoint::fromV4(0, b.port())}) {
    EXPECT_FALSE(a.send(toData("x"), to)) << to;
  }
  for (int i = 0; i < 20; ++i) {
    executor.tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(received.empty());
}

TEST(UDPSocketRoute, OutboundAddressUsesNAT64OnlyForPublicIPv4OnIPv6OnlyPaths) {
  NetworkReach v6only;
  v6only.ipv4 = false;
  v6only.ipv6 = true;
  v6only.nat64 = NAT64Prefix::wellKnown;
  NetworkReach noPrefix = v6only;
  noPrefix.nat64.reset();
  NetworkReach dual = v6only;
  dual.ipv4 = true;
  struct Case {
    const char* to;
    NetworkReach reach;
    std::optional<const char*> expected;
  };
  const Case cases[] = {
      {"8.8.8.8:53", v6only, "[64:ff9b::808:808]:53"},
      {"192.168.1.1:53", v6only, "192.168.1.1:53"},
      {"100.64.0.1:53", v6only, "100.64.0.1:53"},
      {"8.8.8.8:53", noPrefix, "8.8.8.8:53"},
      {"8.8.8.8:53", dual, "8.8.8.8:53"},
      {"[2001:db8::1]:53", v6only, "[2001:db8::1]:53"},
      {"127.0.0.1:0", v6only, "127.0.0.1:0"},  // loopback: tried even with port 0
      {"[::1]:0", v6only, "[::1]:0"},
      {"255.255.255.255:53", v6only, std::nullopt},
      {"255.255.255.255:53", dual, std::nullopt},
      {"224.0.0.1:53", dual, std::nullopt},
      {"0.1.2.3:53", dual, std::nullopt},
      {"8.8.8.8:0", dual, std::nullopt},
      {"[::]:53", dual, std::nullopt},
      {"[ff02::1]:53", dual, std::nullopt},
      {"[2001:db8::1]:0", dual, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto out = UDPSocket::outboundAddress(at(c.to), c.reach);
    if (c.expected) {
      EXPECT_EQ(out, at(*c.expected)) << c.to;
    } else {
      EXPECT_EQ(out, std::nullopt) << c.to;
    }
  }
}

TEST_F(UDPTransportTest, CloseStopsReceivingAndSending) {
  UDPSocket a(0, executor, options());
  auto b = std::make_unique<UDPSocket>(0, executor, options());
  listen(*b);
  const std::uint16_t port = b->port();
  b->close();
  EXPECT_TRUE(b->isClosed());
  EXPECT_FALSE(b->send(toData("x"), Endpoint::local(a.port())));
  b->close();  // nothing happens
  a.send(toData("late"), Endpoint::local(port));
  for (int i = 0; i < 20; ++i) {
    executor.tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(received.empty());
  ASSERT_EQ(monitors.size(), 1u);
  // The port is free again.
  EXPECT_NO_THROW({ UDPSocket again(port, executor, options()); });
}

TEST_F(UDPTransportTest, LocalEndpointsUseTheBoundPort) {
  UDPSocket a(0, executor, options());
  EXPECT_EQ(a.localEndpoints(), std::vector<Endpoint>{Endpoint::fromV4(0xC0A80105, a.port())});
}

TEST_F(UDPTransportTest, ReachHandlerHearsOnlyChanges) {
  UDPSocket a(0, executor, options());
  std::vector<NetworkReach> heard;
  a.setReachHandler([&](const NetworkReach& reach) { heard.push_back(reach); });
  a.start();
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(a.reach(), NetworkReach());

  NetworkPath path{true, true, false, false};
  monitors[0]->report(path);  // the defaults again
  EXPECT_TRUE(heard.empty());
  path.expensive = true;
  monitors[0]->report(path);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_TRUE(heard.back().expensive);
  path.online = false;
  monitors[0]->report(path);
  monitors[0]->report(path);
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_FALSE(a.reach().online);
  EXPECT_EQ(discoveries, 0);
  EXPECT_TRUE(background.empty());
}

TEST_F(UDPTransportTest, IPv6OnlyPathDiscoversNAT64OffTheQueue) {
  UDPSocket a(0, executor, options());
  std::vector<NetworkReach> heard;
  a.setReachHandler([&](const NetworkReach& reach) { heard.push_back(reach); });
  a.start();
  monitors[0]->report({true, false, true, false});
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].nat64, std::nullopt);
  EXPECT_EQ(discoveries, 0) << "discovery must not run on the socket's queue";
  ASSERT_EQ(background.size(), 1u);
  runBackground();
  EXPECT_EQ(discoveries, 1);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1].nat64, NAT64Prefix::wellKnown);
  EXPECT_FALSE(heard[1].ipv4);
  EXPECT_TRUE(heard[1].ipv6);

  // A later IPv6-only report keeps the prefix; IPv4 coming back drops it.
  monitors[0]->report({true, false, true, false});
  EXPECT_EQ(a.reach().nat64, NAT64Prefix::wellKnown);
  monitors[0]->report({true, true, true, false});
  EXPECT_EQ(a.reach().nat64, std::nullopt);
}

TEST_F(UDPTransportTest, APrefixFoundAfterIPv4CameBackIsNotApplied) {
  UDPSocket a(0, executor, options());
  a.start();
  monitors[0]->report({true, false, true, false});
  monitors[0]->report({true, true, true, false});
  runBackground();
  EXPECT_EQ(a.reach(), (NetworkReach{true, true, true, std::nullopt, false}));
}

TEST_F(UDPTransportTest, DiscoveryEndingAfterTheSocketIsGoneIsIgnored) {
  auto a = std::make_unique<UDPSocket>(0, executor, options());
  a->start();
  monitors[0]->report({true, false, true, false});
  a.reset();
  runBackground();  // must not touch the dead socket
  EXPECT_EQ(discoveries, 1);
}

TEST_F(UDPTransportTest, SendersUnderTheNAT64PrefixAppearAsIPv4) {
  if (!canBindIPv6Loopback()) GTEST_SKIP() << "::1 cannot be bound on this machine";
  // A prefix of zeros puts ::1 under it, standing for 0.0.0.1.
  discovered = NAT64Prefix{0, 0};
  UDPSocket a(0, executor, options());
  UDPSocket b(0, executor, options());
  listen(b);
  monitors[0]->report({true, false, true, false});
  runBackground();
  ASSERT_EQ(b.reach().nat64, discovered);
  ASSERT_TRUE(a.send(toData("via nat64"), Endpoint(0, 1, b.port())));
  pumpUntil(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].from, Endpoint::fromV4(1, a.port()));
}

TEST(UDPSocketThreaded, ReceivesOnTheExecutorsThread) {
  SerialExecutor executor("udp-threaded");
  executor.start();
  UDPSocketOptions options;
  options.pathMonitor = [](SerialExecutor&) -> std::unique_ptr<PathMonitor> {
    return std::make_unique<ScriptedPathMonitor>();
  };
  std::promise<std::pair<std::string, bool>> arrived;
  auto a = std::make_unique<UDPSocket>(0, executor, options);
  auto b = std::make_unique<UDPSocket>(0, executor, options);
  executor.sync([&] {
    b->setHandler([&](Data bytes, Endpoint) {
      arrived.set_value({toString(bytes), executor.isCurrent()});
      b->setHandler(nullptr);
    });
    b->start();
  });
  ASSERT_TRUE(executor.sync([&] { return a->send(toData("threaded"), Endpoint::local(b->port())); }));
  auto result = arrived.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(result.get(), std::make_pair(std::string("threaded"), true));
  executor.sync([&] {
    a.reset();
    b.reset();
  });
}

TEST(NetworkReach, CanReach) {
  NetworkReach offline;
  offline.online = false;
  NetworkReach v6nat;
  v6nat.ipv4 = false;
  v6nat.ipv6 = true;
  v6nat.nat64 = NAT64Prefix::wellKnown;
  NetworkReach v4only;  // the defaults
  NetworkReach v6bare = v6nat;
  v6bare.nat64.reset();
  struct Case {
    NetworkReach reach;
    const char* to;
    bool reachable;
  };
  const Case cases[] = {
      {offline, "127.0.0.1:1", true},     {offline, "[::1]:1", true},
      {offline, "8.8.8.8:1", false},      {offline, "[2001:db8::1]:1", false},
      {v4only, "8.8.8.8:1", true},        {v4only, "[2001:db8::1]:1", false},
      {v4only, "[::1]:1", true},          {v6nat, "8.8.8.8:1", true},
      {v6nat, "[2001:db8::1]:1", true},   {v6bare, "8.8.8.8:1", false},
      {v6bare, "127.0.0.1:1", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.reach.canReach(at(c.to)), c.reachable) << c.to;
  }
}

}  // namespace
}  // namespace rivok
