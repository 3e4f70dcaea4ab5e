#include "RivokNet/Core/HostLookup.hpp"
#include "Support/NetFixtures.hpp"

#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivok {
namespace {

using testing::at;

std::vector<std::string> printed(const std::vector<Endpoint>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.description());
  return out;
}

RawAddress raw4(const char* dotted) { return RawAddress::v4(*at((std::string(dotted) + ":1").c_str()).v4()); }
RawAddress raw6(const char* address) {
  return RawAddress::v6(at(("[" + std::string(address) + "]:1").c_str()));
}

// A resolver that records what it was asked and answers a fixed list.
struct FakeResolver {
  std::vector<RawAddress> answers;
  std::vector<std::pair<std::string, int>> asked;

  HostLookup lookup() {
    return HostLookup(
        [this](const std::string& host, int family) {
          asked.emplace_back(host, family);
          return answers;
        },
        [] { return std::optional<std::vector<InterfaceAddress>>(); });
  }
};

TEST(HostLookup, AsksForTheFamiliesInTheSet) {
  struct Case {
    AddressFamilies families;
    int hint;
  };
  const Case cases[] = {
      {AddressFamilies::both(), AF_UNSPEC},
      {AddressFamilies::onlyV4(), AF_INET},
      {AddressFamilies::onlyV6(), AF_INET6},
      {AddressFamilies{}, AF_INET6},
  };
  for (const auto& c : cases) {
    FakeResolver resolver;
    resolver.lookup().resolve("seed.example", 1, c.families);
    ASSERT_EQ(resolver.asked.size(), 1u);
    EXPECT_EQ(resolver.asked[0], std::make_pair(std::string("seed.example"), c.hint));
  }
}

TEST(HostLookup, ResolveSortsDropsDuplicatesAndOtherFamiliesAndSetsThePort) {
  FakeResolver resolver;
  RawAddress unix;
  unix.family = AF_UNIX;
  resolver.answers = {raw6("2001:db8::2"), raw4("9.9.9.9"), unix, raw6("::ffff:1.2.3.4"),
                      raw4("1.2.3.4"), raw6("2001:db8::2")};
  EXPECT_EQ(printed(resolver.lookup().resolve("x", 6881, AddressFamilies::both())),
            (std::vector<std::string>{"1.2.3.4:6881", "9.9.9.9:6881", "[2001:db8::2]:6881"}));
  resolver.answers.clear();
  EXPECT_TRUE(resolver.lookup().resolve("x", 6881, AddressFamilies::both()).empty());
}

InterfaceAddress entry(const char* name, RawAddress address, bool up = true,
                       bool loopback = false) {
  return InterfaceAddress{name, up, loopback, address};
}

std::vector<InterfaceAddress> machine() {
  return {
      entry("lo", raw4("127.0.0.1"), true, true),
      entry("lo", raw6("::1"), true, true),
      entry("eth0", raw4("192.168.1.5")),
      entry("eth0", raw6("fe80::1")),
      entry("eth0", raw6("2001:db8::5")),
      entry("wlp2s0", raw4("10.0.0.7")),  // Wi-Fi: not "en*", still offered
      entry("wlp2s0", raw6("fd00::7")),
      entry("wlp2s0", raw6("ff02::1")),
      entry("enp3s0", raw4("203.0.113.9"), false),  // down
      entry("ppp0", raw4("100.64.1.2")),
      entry("docker0", raw4("172.17.0.1")),
      entry("docker0", raw6("2001:db8:d::1")),
      entry("br-1a2b3c", raw4("172.18.0.1")),
      entry("veth9f2", raw6("2001:db8:e::1")),
      entry("virbr0", raw4("192.168.122.1")),
      entry("vmnet8", raw4("192.168.50.1")),
      entry("lxcbr0", raw4("10.0.3.1")),
      entry("tun0", raw4("10.8.0.2")),
      entry("tap0", raw4("10.9.0.2")),
      entry("wg0", raw4("10.10.0.2")),
      entry("ztabcdef", raw4("10.11.0.2")),
      InterfaceAddress{"eth1", true, false, std::nullopt},
  };
}

HostLookup lookupOf(std::optional<std::vector<InterfaceAddress>> list,
                    InterfaceExclusions exclusions = InterfaceExclusions()) {
  return HostLookup([](const std::string&, int) { return std::vector<RawAddress>(); },
                    [list] { return list; }, std::move(exclusions));
}

TEST(HostLookup, LocalEndpointsTakeEveryUpInterfaceButExcludedOnes) {
  EXPECT_EQ(printed(lookupOf(machine()).localEndpoints(6881)),
            (std::vector<std::string>{"10.0.0.7:6881", "100.64.1.2:6881", "192.168.1.5:6881",
                                      "[2001:db8::5]:6881"}));
}

TEST(HostLookup, PortZeroKeepsIPv4ButNoIPv6) {
  // IPv4 is taken whatever the port; IPv6 only when global, which needs a port.
  EXPECT_EQ(printed(lookupOf(machine()).localEndpoints(0)),
            (std::vector<std::string>{"10.0.0.7:0", "100.64.1.2:0", "192.168.1.5:0"}));
}

TEST(HostLookup, ExclusionsComeFromSettings) {
  InterfaceExclusions exclusions;
  exclusions.patterns = {"wlp2s0", "eth*"};
  EXPECT_EQ(printed(lookupOf(machine(), exclusions).localEndpoints(1)),
            (std::vector<std::string>{"10.0.3.1:1", "10.8.0.2:1", "10.9.0.2:1", "10.10.0.2:1",
                                      "10.11.0.2:1", "100.64.1.2:1", "172.17.0.1:1",
                                      "172.18.0.1:1", "192.168.50.1:1", "192.168.122.1:1",
                                      "[2001:db8:d::1]:1", "[2001:db8:e::1]:1"}));
  EXPECT_TRUE(exclusions.excludes("eth"));
  EXPECT_FALSE(exclusions.excludes("wlp2s01"));
  EXPECT_TRUE(InterfaceExclusions().excludes("br-x"));
  EXPECT_FALSE(InterfaceExclusions().excludes("bridge0"));
  EXPECT_FALSE(InterfaceExclusions().excludes("br0"));
}

TEST(HostLookup, AFailedInterfaceListGivesNothing) {
  EXPECT_TRUE(lookupOf(std::nullopt).localEndpoints(6881).empty());
}

TEST(HostLookup, TheSystemListAtLeastRuns) {
  // Whatever this machine has, loopback is never offered.
  for (const Endpoint& e : HostLookup().localEndpoints(6881)) {
    EXPECT_FALSE(e.isLoopback()) << e;
  }
  EXPECT_TRUE(HostLookup().resolve(std::string("a\0b", 3), 1, AddressFamilies::both()).empty());
}

TEST(NAT64Prefix, DiscoveryAsksForIPv6OfTheWellKnownNameAndTakesTheLowestAnswer) {
  FakeResolver resolver;
  resolver.answers = {raw6("64:ff9b::c000:ab"), raw6("2001:db8:64::c000:aa"),
                      raw6("2001:db8::1"), raw4("192.0.0.170")};
  EXPECT_EQ(NAT64Prefix::discover(resolver.lookup()), NAT64Prefix::wellKnown);
  ASSERT_EQ(resolver.asked.size(), 1u);
  EXPECT_EQ(resolver.asked[0], std::make_pair(std::string("ipv4only.arpa"), AF_INET6));

  resolver.answers = {raw6("2001:db8::1"), raw4("192.0.0.170")};
  EXPECT_EQ(NAT64Prefix::discover(resolver.lookup()), std::nullopt);
  resolver.answers.clear();
  EXPECT_EQ(NAT64Prefix::discover(resolver.lookup()), std::nullopt);
}

}  // namespace
}  // namespace rivok
