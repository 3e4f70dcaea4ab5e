#pragma once

// Name rules for things a map folder or catalogue names: checked on the UTF-8
// bytes, so no letter outside ASCII ever passes.

#include <string_view>

namespace rivok {

/// 1 to 64 bytes of a-z, 0-9, "_" and "-", not beginning with "-" or "_".
bool isLowercaseSlug(std::string_view text);
/// 1 to 64 bytes of a-z, 0-9 and ".", not beginning with ".".
bool isSymbolName(std::string_view text);

}  // namespace rivok
