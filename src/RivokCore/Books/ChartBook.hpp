#pragma once

// "chart.json": the drawn map of the course that the rider sees. A picture
// that comes with the map ("chart.png" or "chart.jpg"), a chart painted from
// the road network, or both; its title and subtitle, its tone and its card's,
// the label colours and the labels to hide, the kinds of village, and how each
// kind of landmark is marked.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

class JSONValue;

struct ChartBook {
  struct Tone {
    double brightness = 1;  // 0.25–2
    double saturation = 1;  // 0–3
    bool shade = false;

    bool operator==(const Tone&) const = default;
  };

  struct Landmark {
    std::optional<std::string> name;             // the label written for it
    std::uint32_t color = 0xFFFFFF;              // packed sRGB
    std::vector<std::string> badge;              // up to 4 symbol names; the first the system has is drawn
    std::string mark = "dot";                    // one of marks
    std::optional<std::string> rope;             // a path's name
    std::map<std::string, std::string> turning;  // a mark for each turning part, by the part's name

    bool operator==(const Landmark&) const = default;
  };

  struct Sides {
    std::int64_t lower;
    std::int64_t upper;
  };

  static constexpr std::string_view entry = "chart.json";
  static constexpr std::array<std::string_view, 2> pictures = {"chart.png", "chart.jpg"};
  static constexpr std::int64_t maxBytes = 262'144;
  static constexpr Sides pictureSides{256, 4096};
  /// In ascending order, as the refusal lists them.
  static constexpr std::array<std::string_view, 14> marks = {
      "arch", "castle",      "chapel", "dishes", "domes",   "dot",       "lighthouse",
      "none", "observatory", "quay",   "tower",  "turbine", "waterfall", "windmill"};

  std::string title;
  std::optional<std::string> subtitle;  // as written, "{route}" and all
  std::optional<std::string> picture;   // one of pictures
  bool painted = false;
  Tone tone;
  Tone card;
  std::optional<std::uint32_t> regions;   // packed sRGB of region labels
  std::optional<std::uint32_t> villages;  // packed sRGB of village labels
  std::vector<std::string> hide;          // label texts not to show
  std::optional<std::vector<std::string>> squares;
  std::map<std::string, Landmark> landmarks;  // by kind of landmark

  ChartBook() = default;
  explicit ChartBook(std::string title) : title(std::move(title)) {}

  bool operator==(const ChartBook&) const = default;

  /// Throws MapDecodeError at the first fault.
  static ChartBook read(ByteView bytes);
  static Landmark readLandmark(const JSONValue& value, std::string_view path);

  /// The book (none when its read failed) and its issues: a failed read, or
  /// the picture's problems, unused pictures, a painter without a road
  /// network, landmark kinds and squares the map does not have. `files` holds
  /// at least the folder's chart.png and chart.jpg when they exist; none for a
  /// set of kinds means the map has no such book.
  static std::pair<std::optional<ChartBook>, std::vector<MapIssue>> check(
      ByteView bytes, const std::map<std::string, Data>& files, bool network,
      const std::optional<std::set<std::string>>& landmarkKinds,
      const std::optional<std::set<std::string>>& villageKinds);

  /// What is wrong with a chart's picture of this name, or none.
  static std::optional<std::string> pictureProblem(ByteView bytes, std::string_view name);

  /// The subtitle to show on a route: every "{route}" becomes the route's
  /// name in capitals. Named apart from the field it reads.
  std::optional<std::string> subtitleFor(std::string_view route) const;
};

}  // namespace rivok
