#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// Hashes a byte string by its contents, for maps keyed by keys and ids.
struct DataHash {
  std::size_t operator()(const Data& bytes) const noexcept {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
};

}  // namespace rivok
