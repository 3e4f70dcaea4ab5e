#pragma once

#include <vector>

#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok::testing {

/// Every raw value of E, in table order.
template <TabledEnum E>
std::vector<EnumRaw<E>> rawValuesOf() {
  std::vector<EnumRaw<E>> raws;
  for (E value : allCases<E>()) raws.push_back(rawValue(value));
  return raws;
}

}  // namespace rivok::testing
