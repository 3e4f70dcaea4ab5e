#include "RivokWorld/Maps/MapMemory.hpp"

#include <algorithm>

#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokPlatform/System/SystemInfo.hpp"

namespace rivok::MapMemory {

bool isTight(std::uint64_t physicalMemory, const std::vector<std::string>& arguments) {
  if (physicalMemory < tightBelowBytes) return true;
  return std::find(arguments.begin(), arguments.end(), "-rivok-lowmem") != arguments.end();
}

bool tight() {
  static const bool value = isTight(physicalMemoryBytes(), LaunchFlags::process().arguments());
  return value;
}

}  // namespace rivok::MapMemory
