#pragma once

#include <string>
#include <string_view>

namespace rivok {

/// `text` with every occurrence of `needle` replaced, left to right and
/// without overlaps; an empty needle changes nothing.
std::string replacingAll(std::string_view text, std::string_view needle, std::string_view replacement);

}  // namespace rivok
