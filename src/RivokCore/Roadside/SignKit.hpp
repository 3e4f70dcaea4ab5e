#pragma once

// A map's sign kit ("signs.json"): the named sign styles (a plate picture from
// textures/ with one line of text, and the board and post that carry it), the
// look of sign posts and of the street-name plate, and each street's area
// code. Also the rule by which a style's text is laid out on its picture,
// over a measurer the drawing layer supplies.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Double2.hpp"
#include "RivokPlatform/Math/Float3.hpp"

namespace rivok {

class JSONFields;
class JSONValue;

struct SignKit {
  /// The line of text on a sign picture; pixels, y downwards from the top.
  struct Text {
    /// Left edge of the text box.
    double x = 0;
    /// Vertical centre line of the text.
    double y = 0;
    double width = 0;
    /// The widest the text may be before it is made smaller.
    double fit = 0;
    /// Starting font size.
    double font = 0;
    /// Size below which shrinking stops.
    double least = 0;
    /// What each shrinking step takes off.
    double step = 4;
    /// Linear RGB.
    Float3 color{};
    /// The colour as written, "#rrggbb".
    std::string hex;
    /// "left", "center" or "right".
    std::string align = "center";
    bool upper = false;
    /// Added to the text box's top.
    double nudge = 0;
    /// Added to the text box's height.
    double pad = 0;
    bool operator==(const Text&) const = default;
  };

  struct Style {
    /// "name.png" in the map's textures/.
    std::string plate;
    /// Width and height of the sign picture, 16–1,024 px each.
    std::array<std::int64_t, 2> size{};
    Text text;
    double post = 3;
    double above = 0.5;
    Double2 board{};
    bool operator==(const Style&) const = default;
  };

  /// The street-name plate's look; colours linear RGB.
  struct Street {
    Float3 plate{};
    Float3 edge{};
    Float3 ink{};
    Float3 area{};
    /// "notched", "round" or "square".
    std::string corners = "round";
    bool operator==(const Street&) const = default;
  };

  /// A text's width and height at a font size, in pixels.
  struct Extent {
    double width = 0;
    double height = 0;
  };
  using Measure = std::function<Extent(std::string_view text, double size)>;

  enum class Align { left, center, right };

  /// Where and how a style's text is drawn on its picture.
  struct TextLayout {
    /// The wording, in capitals when the style asks for them.
    std::string wording;
    double size = 0;
    Align align = Align::center;
    /// The text box.
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    /// sRGB channels 0–1 of `hex`; the text is fully opaque.
    std::array<double, 3> rgb{};
    bool operator==(const TextLayout&) const = default;
  };

  static constexpr std::string_view fileName = "signs.json";
  static constexpr std::int64_t maxBytes = 262'144;
  /// Measurements one layout may take, so no step, however small, runs long.
  static constexpr int maxMeasurements = 1024;

  std::map<std::string, Style> styles;
  Float3 postColor{0.5f, 0.5f, 0.5f};
  double postWidth = 0.12;
  Double2 foot{0.5, 0.16};
  std::optional<Street> street;
  /// Street name to area code.
  std::map<std::string, std::string> areas;

  /// Throws MapDecodeError at the first fault.
  static SignKit read(ByteView bytes);
  /// The kit (none when it does not read) and the issues: a failed read, or
  /// plates missing from `textures` (file name to width in pixels) or too
  /// narrow for their style.
  static std::pair<std::optional<SignKit>, std::vector<MapIssue>> check(
      ByteView bytes, const std::map<std::string, std::int64_t>& textures);

  /// Lays out `wording` in a style's text box: the size shrinks by `step`
  /// while the text is wider than `fit` and the size is above `least`; it
  /// also stops once a step no longer lowers the size, or after
  /// maxMeasurements measurements.
  static TextLayout layout(const Text& text, std::string_view wording, const Measure& measure);

  static Style readStyle(const JSONValue& value, std::string_view path);
  static Text readText(const JSONValue& value, std::string_view path);
  /// Two numbers, each 0–4,096.
  static Double2 readPair(const JSONValue& value, std::string_view path);

  bool operator==(const SignKit&) const = default;
};

}  // namespace rivok
