#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MeshNodeHarness.hpp"
#include "RivokPlatform/Time/Clock.hpp"

namespace rivok {
namespace {

// tests/Interop/avahi_namespace.sh announces a peer of this network with
// avahi-publish at this port, on the address 10.77.0.2.
constexpr std::uint16_t kAnnouncedPeerPort = 45000;
constexpr const char* kLanNetwork = "rivok-lan";

std::shared_ptr<MeshNode> lanNode(std::uint8_t seed) {
  MeshConfig config(kLanNetwork);
  config.useDHT = false;
  config.useLAN = true;
  config.powBits = 0;
  MeshNode::Options options;
  // The namespace's links are test links; none of them may be left out.
  options.lookup = HostLookup(&HostLookup::systemResolve, &HostLookup::systemInterfaces,
                              InterfaceExclusions{std::vector<std::string>()});
  return MeshNode::create(
      testing::identityFrom(seed), NodeCard{NodeRole::peer, kLanNetwork, "tests", 0, {}}, config,
      [] { return systemClock().uptime(); }, [] { return systemClock().wallTime(); }, options);
}

std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  return out;
}

// The resolved lines of `avahi-browse -rpt` for instances at `port`.
std::vector<std::string> browsedAt(const std::string& listing, std::uint16_t port) {
  std::vector<std::string> out;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("=;", 0) != 0) continue;
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, ';');) fields.push_back(field);
    if (fields.size() >= 10 && fields[8] == std::to_string(port)) out.push_back(line);
  }
  return out;
}

template <class Condition>
bool lanWaitUntil(double seconds, Condition condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

TEST(MeshLocalDiscoveryLiveTest, NodesFindEachOtherAndGreetAnAnnouncedPeer) {
  if (std::getenv("RIVOK_AVAHI_LIVE") == nullptr) GTEST_SKIP() << "needs the Avahi namespace script";
  // Where the announced peer would listen: any greeting sent to it lands here.
  const int listener = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(kAnnouncedPeerPort);
  bound.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&bound), sizeof bound), 0);
  timeval wait{20, 0};
  ::setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

  auto a = lanNode(11);
  auto b = lanNode(12);
  a->start();
  b->start();

  // Usually about a second; a first greeting lost on a busy machine is
  // recovered by discovery's 20 s re-report, so wait past two of those.
  EXPECT_TRUE(lanWaitUntil(45, [&] { return a->snapshot().linked >= 1 && b->snapshot().linked >= 1; }))
      << "the nodes never linked over local discovery";

  // The announced peer is greeted at its "e" endpoints.
  unsigned char datagram[2048];
  const ssize_t got = ::recv(listener, datagram, sizeof datagram, 0);
  ::close(listener);
  ASSERT_GE(got, 2) << "the announced peer was never greeted";
  EXPECT_EQ(datagram[0], 0xC4);
  EXPECT_EQ(datagram[1], 'K');

  // Other DNS-SD software reads our record.
  const std::uint16_t port = a->port();
  std::vector<std::string> lines;
  lanWaitUntil(10, [&] {
    lines = browsedAt(commandOutput("avahi-browse -rpt _rivok._udp 2>/dev/null"), port);
    return !lines.empty();
  });
  ASSERT_FALSE(lines.empty()) << "avahi-browse does not list the node";
  const std::string& line = lines.front();
  EXPECT_NE(line.find(";rivok-" + a->identity().shortID() + "-"), std::string::npos) << line;
  EXPECT_NE(line.find("\"n=rivok-lan\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"v=2\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"p=" + std::to_string(port) + "\""), std::string::npos) << line;
  EXPECT_NE(line.find("10.77.0.1:" + std::to_string(port)), std::string::npos) << line;

  a->stop();
  b->stop();
}

}  // namespace
}  // namespace rivok
