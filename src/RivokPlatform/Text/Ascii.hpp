#pragma once

namespace rivok {

/// '0' to '9' only: what file formats and language tags call a digit,
/// whatever the process locale says.
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace rivok
