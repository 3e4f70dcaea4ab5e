#include "RivokCore/Text/Identifiers.hpp"

namespace rivok {

namespace {

constexpr std::size_t longestName = 64;

bool isLowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

bool isLowercaseSlug(std::string_view text) {
  if (text.empty() || text.size() > longestName) return false;
  if (text.front() == '-' || text.front() == '_') return false;
  for (const char c : text) {
    if (!isLowerOrDigit(c) && c != '-' && c != '_') return false;
  }
  return true;
}

bool isSymbolName(std::string_view text) {
  if (text.empty() || text.size() > longestName) return false;
  if (text.front() == '.') return false;
  for (const char c : text) {
    if (!isLowerOrDigit(c) && c != '.') return false;
  }
  return true;
}

}  // namespace rivok
