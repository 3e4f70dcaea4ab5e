// A DHT client of ours on a real UDP socket, for the interop check against
// another DHT implementation on loopback. It bootstraps from the routers
// given, keeps an announcing lookup of one info-hash going and reports on
// stdout, one line each:
//   PORT <local port>        once, at the start
//   PEER <address:port>      each peer its lookups found
//   ANNOUNCED <count>        whenever "announce_peer" answers arrived
// It stops after the given seconds or when stdin closes.
//
// Usage: DHTInteropProbe <seconds> <info-hash hex> <router address:port>...

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RivokNet/Core/Endpoint.hpp"
#include "RivokNet/Core/HostLookup.hpp"
#include "RivokNet/Core/PathMonitor.hpp"
#include "RivokNet/Core/UDPTransport.hpp"
#include "RivokNet/Discovery/MainlineDHT.hpp"
#include "RivokNet/MainlineDHTTestHooks.hpp"
#include "RivokPlatform/Time/Clock.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"

using namespace rivok;

namespace {

bool stdinClosed() {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, 0) <= 0) return false;
  char buffer[64];
  return read(STDIN_FILENO, buffer, sizeof buffer) <= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <seconds> <info-hash hex> <router address:port>...\n", argv[0]);
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  const auto hash = dataFromHex(argv[2]);
  std::vector<Endpoint> routers;
  for (int i = 3; i < argc; ++i) {
    const auto router = Endpoint::parse(argv[i]);
    if (!router) {
      std::fprintf(stderr, "not an address: %s\n", argv[i]);
      return 2;
    }
    routers.push_back(*router);
  }
  if (!hash || hash->size() != MainlineDHT::idSize) {
    std::fprintf(stderr, "the info-hash must be 40 hex digits\n");
    return 2;
  }

  Clock& clock = systemClock();
  SerialExecutor executor("dht-probe", SerialExecutor::Mode::manual, clock);
  UDPSocketOptions options;
  // Nothing here may resolve or watch anything off loopback.
  options.lookup = HostLookup(
      [](const std::string&, int) { return std::vector<RawAddress>(); },
      [] { return std::optional<std::vector<InterfaceAddress>>(std::vector<InterfaceAddress>()); });
  options.pathMonitor = [](SerialExecutor&) -> std::unique_ptr<PathMonitor> {
    return std::make_unique<ScriptedPathMonitor>();
  };
  options.discoverNAT64 = [] { return std::optional<NAT64Prefix>(); };
  options.background = [](Task) {};
  UDPSocket socket(0, executor, options);

  MainlineDHT dht(
      Endpoint::Family::v4, [&clock] { return clock.uptime(); },
      [&socket](const Data& bytes, const Endpoint& to) { socket.send(bytes, to); });
  MainlineDHTTestHooks::allowLoopback(dht);
  dht.announcePort = socket.port();
  std::set<Endpoint> reported;
  dht.onPeers = [&reported](const Data&, const std::vector<Endpoint>& peers) {
    for (const auto& peer : peers) {
      if (reported.insert(peer).second) std::printf("PEER %s\n", peer.description().c_str());
    }
    std::fflush(stdout);
  };
  socket.setHandler([&dht](Data bytes, Endpoint from) {
    if (MainlineDHT::looksLikeDHT(bytes)) dht.handle(bytes, from);
  });
  socket.start();
  std::printf("PORT %u\n", static_cast<unsigned>(socket.port()));
  std::fflush(stdout);

  dht.bootstrap(routers, {});
  const double end = clock.uptime() + seconds;
  double nextBootstrap = clock.uptime() + 2;
  std::int64_t announced = 0;
  while (clock.uptime() < end && !stdinClosed()) {
    executor.tick();
    dht.tick();
    // Loopback nodes may start after us: ask the routers again now and then.
    if (clock.uptime() >= nextBootstrap && dht.stats().nodes < static_cast<std::int64_t>(routers.size())) {
      dht.bootstrap(routers, {});
      nextBootstrap = clock.uptime() + 2;
    }
    if (!dht.isLooking(*hash)) dht.lookup(*hash, true);
    if (dht.stats().announces != announced) {
      announced = dht.stats().announces;
      std::printf("ANNOUNCED %lld\n", static_cast<long long>(announced));
      std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  socket.close();
  return 0;
}
