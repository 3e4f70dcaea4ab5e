#include "RivokCore/Settings/LaunchFlags.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <utility>

#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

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
  return parseRealLikeStrtod(text);
}

namespace {

// Decimal digits only, at least one.
bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> digitsValue(std::string_view digits) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string lowercasedAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::optional<std::int64_t> LaunchFlags::readInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!allDigits(text)) return std::nullopt;
  const auto magnitude = digitsValue(text);
  if (!magnitude) return std::nullopt;
  constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (*magnitude > maxPositive + 1) return std::nullopt;
    return *magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                         : -static_cast<std::int64_t>(*magnitude);
  }
  if (*magnitude > maxPositive) return std::nullopt;
  return static_cast<std::int64_t>(*magnitude);
}

std::optional<std::uint64_t> LaunchFlags::readUnsigned(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!allDigits(text)) return std::nullopt;
  const auto value = digitsValue(text);
  if (!value || (negative && *value != 0)) return std::nullopt;
  return value;
}

std::optional<double> LaunchFlags::real(std::string_view flag) const {
  const auto text = value(flag);
  if (!text) return std::nullopt;
  return readReal(*text);
}

std::optional<std::int64_t> LaunchFlags::integer(std::string_view flag) const {
  const auto text = value(flag);
  if (!text) return std::nullopt;
  return readInteger(*text);
}

std::optional<std::uint64_t> LaunchFlags::seed() const {
  const auto text = value("-rivok-seed");
  if (!text) return std::nullopt;
  return readUnsigned(*text);
}

std::optional<GraphicsQuality> LaunchFlags::graphics() const {
  const auto text = value("-rivok-graphics");
  if (!text) return std::nullopt;
  if (*text == "balanced") return GraphicsQuality::balanced;
  return enumFromRaw<GraphicsQuality>(std::string_view(*text));
}

std::optional<bool> LaunchFlags::metalFX() const {
  const auto text = value("-rivok-metalfx");
  if (text == "on") return true;
  if (text == "off") return false;
  return std::nullopt;
}

std::optional<bool> LaunchFlags::voices() const {
  const auto text = value("-rivok-voices");
  if (!text) return std::nullopt;
  const std::string lowered = lowercasedAscii(*text);
  return lowered == "on" || lowered == "kokoro" || lowered == "yes" || lowered == "true";
}

std::optional<std::vector<double>> LaunchFlags::macWindow() const {
  const auto text = value("-rivok-mac-window");
  if (!text) return std::nullopt;
  std::vector<double> numbers;
  std::string_view rest(*text);
  while (!rest.empty()) {
    const auto cut = rest.find_first_of("x+");
    const std::string_view piece = rest.substr(0, cut);
    if (!piece.empty()) {
      if (auto number = readReal(piece)) numbers.push_back(*number);
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  if (numbers.size() != 2 && numbers.size() != 4) return std::nullopt;
  return numbers;
}

std::vector<LaunchFlags::Snapshot> LaunchFlags::snapshots() const {
  std::vector<Snapshot> out;
  for (std::size_t i = 0; i + 2 < arguments_.size(); ++i) {
    if (arguments_[i] != "-rivok-snapshot") continue;
    if (auto delay = readReal(arguments_[i + 2])) out.push_back({arguments_[i + 1], *delay});
  }
  return out;
}

bool LaunchFlags::scripted() const {
  return std::any_of(arguments_.begin(), arguments_.end(),
                     [](const std::string& argument) { return argument.starts_with("-rivok-"); });
}

std::optional<std::string> LaunchFlags::startup() const {
  if (!has("-rivok-startup")) return std::nullopt;
  const auto text = value("-rivok-startup");
  if (text && !text->starts_with("-")) return text;
  return std::string("show");
}

double LaunchFlags::timeScale() const {
  if (auto text = value("-rivok-timescale")) {
    if (auto scale = readReal(*text)) return *scale;
  }
  return 1.0;
}

}  // namespace rivok
