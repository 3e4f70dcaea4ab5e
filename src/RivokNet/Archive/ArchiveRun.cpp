#include "RivokNet/Archive/ArchiveRun.hpp"

#include <algorithm>
#include <utility>

#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

namespace {

// A bucket can always hold at least one token, whatever its rate.
double burstOf(double rate) {
  return std::max(rate, 1.0);
}

}  // namespace

ArchiveRun::ArchiveRun(std::optional<ArchivePolicy> policy, bool server, double started)
    : policy(std::move(policy)),
      server(server && this->policy.has_value()),
      budgets(this->policy ? this->policy->budgets : ArchiveBudgets()),
      sendBucket(budgets.clientPacketsPerSecond, burstOf(budgets.clientPacketsPerSecond), started),
      intake(budgets.intakePerSecond, burstOf(budgets.intakePerSecond), started),
      intakeLink(budgets.intakePerLink, burstOf(budgets.intakePerLink), linkTableCapacity),
      serve(budgets.servePerSecond, burstOf(budgets.servePerSecond), started),
      serveLink(budgets.servePerLink, burstOf(budgets.servePerLink), linkTableCapacity),
      lastInventory(started) {
  sync.nextRound = started + budgets.firstSync;
  const double window = static_cast<double>(budgets.catchUpWindow);
  sync.rate = TokenBucket(budgets.catchUpPerSecond, std::max(1.0, std::min(budgets.catchUpPerSecond, window)),
                          started);
}

std::size_t ArchiveRun::freshCapacity() const {
  const std::int64_t packets = std::max<std::int64_t>(budgets.inventoryPackets, 0);
  return saturatingCast<std::size_t>(2.0 * static_cast<double>(packets) * 40.0);
}

}  // namespace rivok
