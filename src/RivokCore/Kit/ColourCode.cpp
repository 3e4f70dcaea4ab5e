#include "RivokCore/Kit/ColourCode.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok {

namespace {

using ColourProblem = ColourCode::Problem;

// Unicode white space and line breaks off both ends, then lower case (the
// root locale's rules, the same for every rider).
std::string normalisedColourText(std::string_view text) {
  std::u32string scalars = decodeUtf8Lenient(text);
  std::size_t first = 0;
  std::size_t last = scalars.size();
  while (first < last && isUnicodeWhiteSpace(scalars[first])) ++first;
  while (last > first && isUnicodeWhiteSpace(scalars[last - 1])) --last;
  return lowercased(encodeUtf8(std::u32string_view(scalars).substr(first, last - first)), "");
}

bool isSpaceOrTab(char c) {
  return c == ' ' || c == '\t';
}

std::optional<int> colourCodeHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

ColourCode::Parsed parseHexForm(std::string_view text) {
  const bool hash = !text.empty() && text.front() == '#';
  if (hash) text.remove_prefix(1);
  if (text.empty()) return ColourProblem::notACode;
  std::uint32_t value = 0;
  for (char c : text) {
    const auto digit = colourCodeHexDigit(c);
    if (!digit) return ColourProblem::notACode;
    value = value * 16 + static_cast<std::uint32_t>(*digit);
  }
  if (text.size() == 6) return value;
  if (text.size() == 3 && hash) {
    // Each digit doubled: #abc is #aabbcc.
    const std::uint32_t r = (value >> 8) & 0xF;
    const std::uint32_t g = (value >> 4) & 0xF;
    const std::uint32_t b = value & 0xF;
    return (r * 17) << 16 | (g * 17) << 8 | (b * 17);
  }
  return ColourProblem::notACode;
}

struct RgbPiece {
  bool wellFormed = false;
  bool outOfRange = false;
  std::uint32_t value = 0;
};

RgbPiece readRgbPiece(std::string_view piece) {
  while (!piece.empty() && isSpaceOrTab(piece.front())) piece.remove_prefix(1);
  while (!piece.empty() && isSpaceOrTab(piece.back())) piece.remove_suffix(1);
  if (piece.empty()) return {};
  const bool negative = piece.front() == '-';
  if (negative) piece.remove_prefix(1);
  if (piece.empty()) return {};
  std::uint32_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return {};
    if (value <= 255) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  const bool outOfRange = piece.size() >= 4 || value > 255 || (negative && value != 0);
  return {true, outOfRange, outOfRange ? 0 : value};
}

ColourCode::Parsed parseRgbForm(std::string_view rest) {
  while (!rest.empty() && isSpaceOrTab(rest.front())) rest.remove_prefix(1);
  if (rest.empty() || rest.front() != '(') return ColourProblem::notACode;
  if (rest.size() < 2 || rest.back() != ')') return ColourProblem::notACode;
  std::string_view inside = rest.substr(1, rest.size() - 2);
  std::array<RgbPiece, 3> pieces;
  std::size_t count = 0;
  for (;;) {
    const std::size_t comma = inside.find(',');
    if (count == pieces.size()) return ColourProblem::notACode;  // a fourth piece
    pieces[count++] = readRgbPiece(inside.substr(0, comma));
    if (!pieces[count - 1].wellFormed) return ColourProblem::notACode;
    if (comma == std::string_view::npos) break;
    inside.remove_prefix(comma + 1);
  }
  if (count != pieces.size()) return ColourProblem::notACode;
  for (const RgbPiece& piece : pieces) {
    if (piece.outOfRange) return ColourProblem::outOfRange;
  }
  return pieces[0].value << 16 | pieces[1].value << 8 | pieces[2].value;
}

}  // namespace

std::string ColourCode::message(Problem problem) {
  if (problem == Problem::outOfRange) {
    return tr("R, G and B each go from 0 to 255.",
              "A colour code's problem: keep R, G and B as they are; they stand for red, green and blue.");
  }
  return tr("Not a colour code. Type #RRGGBB or rgb(R, G, B).",
            "A colour code's problem: keep #RRGGBB, rgb(R, G, B) and the letters R, G and B as they are.");
}

ColourCode::Parsed ColourCode::parse(std::string_view text) {
  const std::string normal = normalisedColourText(text);
  if (normal.empty()) return Problem::empty;
  const std::string_view bytes = normal;
  if (bytes.starts_with("rgb")) return parseRgbForm(bytes.substr(3));
  return parseHexForm(bytes);
}

std::optional<std::uint32_t> ColourCode::colour(std::string_view text) {
  const Parsed parsed = parse(text);
  if (const auto* value = std::get_if<std::uint32_t>(&parsed)) return *value;
  return std::nullopt;
}

std::string ColourCode::hex(std::uint32_t colour) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text = "#";
  for (int shift = 20; shift >= 0; shift -= 4) text += digits[(colour >> shift) & 0xF];
  return text;
}

std::string ColourCode::rgb(std::uint32_t colour) {
  const Bytes b = bytes(colour);
  return "rgb(" + std::to_string(b.r) + ", " + std::to_string(b.g) + ", " + std::to_string(b.b) + ")";
}

ColourCode::Bytes ColourCode::bytes(std::uint32_t colour) {
  return {static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
          static_cast<int>(colour & 0xFF)};
}

ColourCode::Components ColourCode::components(std::uint32_t colour) {
  const Bytes b = bytes(colour);
  return {b.r / 255.0, b.g / 255.0, b.b / 255.0};
}

std::uint32_t ColourCode::colour(double red, double green, double blue) {
  auto byte = [](double x) -> std::uint32_t {
    if (std::isnan(x) || x <= 0) return 0;
    return saturatingCast<std::uint32_t>(std::round(std::min(x, 1.0) * 255));
  };
  return byte(red) << 16 | byte(green) << 8 | byte(blue);
}

}  // namespace rivok
