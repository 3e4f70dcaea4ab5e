#include "RivokPlatform/Text/Replace.hpp"

namespace rivok {

std::string replacingAll(std::string_view text, std::string_view needle, std::string_view replacement) {
  if (needle.empty()) return std::string(text);
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, from)) {
    out.append(text.substr(from, at - from));
    out.append(replacement);
    from = at + needle.size();
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace rivok
