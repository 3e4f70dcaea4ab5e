#pragma once

// Test targets only: the one way to turn signature and code checks off for a
// simulated network. The application never includes this header, so the
// setting cannot be reached there.
#if !defined(RIVOK_TEST_BUILD)
#error "NetSimulationTestHooks.hpp belongs to test targets only"
#endif

#include "RivokNet/Core/NetSimulation.hpp"

namespace rivok {

struct NetSimulationTestHooks {
  /// Applies to every node on `net` (they read it through their transport),
  /// and to no other simulation in the process.
  static void setCryptoChecks(MemorySwitch& net, CryptoChecks checks) {
    net.cryptoChecks_ = checks;
  }
};

}  // namespace rivok
