#include "RivokCore/Models/OBJNumberText.hpp"

#include <charconv>
#include <cmath>

#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

std::string objNumberText(float value) {
  std::string text;
  const float magnitude = std::fabs(value);
  if (std::isfinite(value) && (magnitude == 0 || (magnitude >= 1e-4f && magnitude < 16'777'216.0f))) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    text.assign(buffer, result.ptr);
  } else {
    text = formatShortest(value);
  }
  if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
  return text;
}

}  // namespace rivok
