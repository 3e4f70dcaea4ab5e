#pragma once

#include <string>
#include <string_view>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok::testing {

/// Bytes written as hexadecimal in a test, spaces allowed between them
/// ("05 FF 7F"). A malformed literal is a broken test, so it throws.
inline Data hexData(std::string_view text) {
  std::string digits(text);
  std::erase(digits, ' ');
  return dataFromHex(digits).value();
}

}  // namespace rivok::testing
