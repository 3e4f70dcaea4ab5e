#pragma once

// Colour codes a rider types ("#22E4FF", "#abc", "rgb(34, 228, 255)") and
// their written forms. Colours are 0xRRGGBB in the low 24 bits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

struct ColourCode {
  ColourCode() = delete;

  enum class Problem {
    /// Nothing typed but white space.
    empty,
    /// Neither form.
    notACode,
    /// The rgb(…) shape with a component that is not 0 to 255.
    outOfRange,
  };

  /// A colour, or why the text isn't one.
  using Parsed = std::variant<std::uint32_t, Problem>;

  struct Bytes {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Bytes&) const = default;
  };
  struct Components {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const Components&) const = default;
  };

  /// Shown under the field, in the current language.
  static std::string message(Problem problem);

  static Parsed parse(std::string_view text);
  /// The colour, or nothing for any problem.
  static std::optional<std::uint32_t> colour(std::string_view text);
  /// "#RRGGBB" in upper case; the top byte is ignored.
  static std::string hex(std::uint32_t colour);
  /// "rgb(R, G, B)".
  static std::string rgb(std::uint32_t colour);
  static Bytes bytes(std::uint32_t colour);
  /// Each byte ÷ 255.
  static Components components(std::uint32_t colour);
  /// Each component clamped to 0…1 (NaN as 0), × 255 and rounded half away from zero.
  static std::uint32_t colour(double red, double green, double blue);
};

}  // namespace rivok
