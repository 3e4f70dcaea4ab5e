#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rivok {

/// Whether the machine is short of memory, so callers choose smaller textures
/// and caches.
namespace MapMemory {

/// Below this much physical memory the machine counts as short.
inline constexpr std::uint64_t tightBelowBytes = 5'500'000'000;

/// The rule: physical memory under `tightBelowBytes` (0, memory the system
/// does not report, counts as short), else the "-rivok-lowmem" switch among
/// `arguments`.
bool isTight(std::uint64_t physicalMemory, const std::vector<std::string>& arguments);

/// `isTight` for this machine and process, worked out on the first call and
/// fixed for the run.
bool tight();

}  // namespace MapMemory

}  // namespace rivok
