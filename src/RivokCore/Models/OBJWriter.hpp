#pragma once

// Writes a model back as OBJ text in the dialect the reader takes, and the
// number and colour texts other parts of the system use on their own.

#include <string>
#include <variant>
#include <vector>

#include "RivokCore/Models/OBJModel.hpp"
#include "RivokPlatform/Math/Float3.hpp"

namespace rivok {

struct OBJWriter {
  /// How positions, pivots, texture coordinates and sway are written: a fixed
  /// number of decimals (0–18), or the shortest text that reads back exactly.
  struct Precision {
    struct Exact {
      bool operator==(const Exact&) const = default;
    };
    std::variant<int, Exact> value = Exact{};

    static Precision decimals(int count) { return {count}; }
    static Precision exact() { return {Exact{}}; }
    bool operator==(const Precision&) const = default;
  };

  /// The whole file, lines ended by a line feed. Each header text becomes a
  /// comment line (a line break in it is written as a space). A part or
  /// material name that ModelNames refuses is a caller error
  /// (std::invalid_argument).
  static std::string write(const OBJModel& model, const std::vector<std::string>& header,
                           Precision precision);
  /// Rounded to `decimals`, halves away from zero, trailing zeros dropped:
  /// 0.5 → "0.5", 2 → "2", 0.00004 with 4 → "0".
  static std::string fixed(float value, int decimals);
  /// A linear colour in sRGB.
  static Float3 srgb(Float3 linear);
  /// A linear colour as "#rrggbb".
  static std::string hex(Float3 linear);
};

}  // namespace rivok
