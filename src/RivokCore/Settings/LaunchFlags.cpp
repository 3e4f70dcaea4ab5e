#include "RivokCore/Settings/LaunchFlags.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <locale.h>
#include <utility>

namespace rivok {

namespace {

// The POSIX locale, so a process locale set by Qt never turns "0.5" into a
// decimal-comma reading. Made once and kept for the process.
locale_t posixLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

std::vector<std::string> readProcessArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::string::size_type start = 0;
  while (start < all.size()) {
    const auto end = all.find('\0', start);
    const auto stop = end == std::string::npos ? all.size() : end;
    arguments.emplace_back(all, start, stop - start);
    start = stop + 1;
  }
  return arguments;
}

}  // namespace

LaunchFlags::LaunchFlags(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)), demoIdle_(has("-rivok-demo-idle")) {}

const LaunchFlags& LaunchFlags::process() {
  static const LaunchFlags flags(readProcessArguments());
  return flags;
}

bool LaunchFlags::has(std::string_view flag) const {
  return std::find(arguments_.begin(), arguments_.end(), flag) != arguments_.end();
}

std::optional<std::string> LaunchFlags::value(std::string_view flag) const {
  const auto it = std::find(arguments_.begin(), arguments_.end(), flag);
  if (it == arguments_.end() || std::next(it) == arguments_.end()) {
    return std::nullopt;
  }
  return *std::next(it);
}

std::optional<double> LaunchFlags::readReal(std::string_view text) {
  // strtod would skip exactly these; the switch refuses them instead.
  if (text.empty() || std::string_view(" \t\n\v\f\r").find(text.front()) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string owned(text);  // NUL-terminated; an inner NUL leaves text unread below
  char* end = nullptr;
  const double value = strtod_l(owned.c_str(), &end, posixLocale());
  if (end == owned.c_str() || end != owned.c_str() + owned.size()) {
    return std::nullopt;
  }
  return value;
}

double LaunchFlags::timeScale() const {
  if (auto text = value("-rivok-timescale")) {
    if (auto scale = readReal(*text)) return *scale;
  }
  return 1.0;
}

}  // namespace rivok
