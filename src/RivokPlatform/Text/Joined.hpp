#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivok {

/// The parts in order with `separator` between each two ("a, b, c").
std::string joined(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace rivok
