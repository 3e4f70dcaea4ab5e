#pragma once

// The landmark book, "landmarks.json" of a map folder: which landmarks the
// map has and how each stands (its model or herd, turning parts, stand-ins on
// given routes, placing, signs and video board), beside boats, an avenue
// between two landmarks, a record of heights, freely placed models and sites.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Double2.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

class JSONValue;

struct LandmarkBook {
  /// How a landmark is placed; what each does belongs to the landmark builder.
  enum class Placing { spot, faceRoad, faceAway, riverFront, facesRiver, ship, onRoad, building };

  /// How one named part of a landmark's model turns.
  struct Turn {
    /// Seconds a turn, each 0.5–86,400; a book's turn has 1–64.
    std::vector<double> periods;
    /// Each 0–1; none gives every index phase 0.
    std::vector<double> phases;
    /// Turns upright ("y") rather than about the way the model faces ("z").
    bool vertical = false;
    /// 1 or -1.
    double direction = 1;
    /// Degrees, -360–360.
    double facing = 0;

    /// periods[i mod n], so the things one turn drives can differ. A turn
    /// with no periods (never one read from a book) gives 0.
    double period(std::size_t i) const;
    /// phases[i mod n], or 0 when there are none.
    double phase(std::size_t i) const;

    bool operator==(const Turn&) const = default;
  };

  /// A written board in one of the styles of the map's sign kit.
  struct Sign {
    std::string style;
    /// 1–80 characters as a reader sees them.
    std::string text;
    Double3 at;
    double yaw = 0;
    Double2 size;
    /// Up to 32 route ids.
    std::vector<std::string> routes;
    bool operator==(const Sign&) const = default;
  };

  /// A screen that shows a program of slides in turn, from pictures of textures/.
  struct Board {
    struct Slide {
      /// A picture's number, 0 to pictures() − 1.
      struct Picture {
        std::int64_t number = 0;
        bool operator==(const Picture&) const = default;
      };
      struct Go {
        bool operator==(const Go&) const = default;
      };
      struct Standing {
        bool operator==(const Standing&) const = default;
      };
      struct Here {
        bool operator==(const Here&) const = default;
      };
      struct Billboard {
        bool operator==(const Billboard&) const = default;
      };
      using Case = std::variant<Picture, Go, Standing, Here, Billboard>;

      Case value = Go{};
      bool operator==(const Slide&) const = default;
    };

    /// Up to 16 picture files "<name>.png".
    std::vector<std::string> textures;
    /// Pictures to a texture, 1–8.
    std::int64_t frames = 1;
    /// 1–64 slides.
    std::vector<Slide> program;
    /// Seconds a slide, 0.5–600.
    double dwell = 4;
    /// Up to 40 characters.
    std::string here;
    Double3 centre;
    /// Metres.
    double range = 900;

    /// The textures times the frames: the pictures the board numbers from 0.
    std::int64_t pictures() const;

    bool operator==(const Board&) const = default;
  };

  /// A model placed freely at map coordinates.
  struct Placed {
    std::string model;
    /// Its far version.
    std::optional<std::string> far;
    std::vector<std::string> routes;
    Double2 at;
    double y = 0;
    double yaw = 0;
    bool table = true;
    bool operator==(const Placed&) const = default;
  };

  /// A landmark kind set at one point, with its own heights, routes and paths.
  struct Site {
    std::string kind;
    Double2 at;
    std::optional<double> y;
    double lift = 0;
    double yaw = 0;
    double height = 10;
    std::vector<std::string> routes;
    /// Up to 16 named paths of 2–4,096 points (x, y, z).
    std::map<std::string, std::vector<Double3>> paths;
    bool operator==(const Site&) const = default;
  };

  /// The avenue from one landmark kind to another.
  struct Avenue {
    std::string from;
    std::string to;
    double start = 0;
    double end = 0;
    bool operator==(const Avenue&) const = default;
  };

  struct Heights {
    double cap = 0;
    double share = 0;
    Double2 cluster;
    Double2 skyscraper;
    bool operator==(const Heights&) const = default;
  };

  /// One kind of landmark; it has a model, a herd or both.
  struct Landmark {
    std::optional<std::string> model;
    /// Part name to how it turns.
    std::map<std::string, Turn> turn;
    /// Route id to the 1–64 models that stand in for the landmark there.
    std::map<std::string, std::vector<std::string>> fitted;
    std::optional<std::string> table;
    /// A herd of the base library.
    std::optional<std::string> herd;
    /// Boxes: a centre (x, y) and two half extents, each 0 or more.
    std::vector<std::array<double, 4>> footprint;
    Placing place = Placing::spot;
    /// The kind a `faceAway` landmark turns from.
    std::optional<std::string> from;
    double gap = 0;
    Double2 side{1, 0};
    /// One of the map's buildings, for the `building` placing.
    std::optional<std::string> building;
    Double2 margin{2.5, 6};
    double shift = 4;
    bool river = false;
    bool footings = true;
    bool sight = true;
    /// Metres, 0–2,000.
    double clearTrees = 0;
    bool skyscraper = false;
    bool cluster = false;
    std::vector<Sign> signs;
    std::optional<Board> board;
    bool operator==(const Landmark&) const = default;
  };

  static constexpr std::string_view fileName = "landmarks.json";

  /// By kind name.
  std::map<std::string, Landmark> landmarks;
  /// Model references of boats.
  std::vector<std::string> boats;
  std::optional<Avenue> avenue;
  std::optional<Heights> heights;
  std::vector<Placed> placed;
  std::vector<Site> sites;

  LandmarkBook() = default;
  /// No avenue, heights, placed models or sites.
  LandmarkBook(std::map<std::string, Landmark> landmarks, std::vector<std::string> boats);

  /// Throws MapDecodeError at the first fault.
  static LandmarkBook read(ByteView bytes);
  /// The book (none when its read failed) and every reference it makes that
  /// the map folder lacks: models of models/ (a library's "library:name" is
  /// not matched), pictures of textures/, route ids, and the styles of the
  /// sign kit (none when the folder has no "signs.json").
  static std::pair<std::optional<LandmarkBook>, std::vector<MapIssue>> check(
      ByteView bytes, const std::set<std::string>& models, const std::set<std::string>& textures,
      const std::set<std::string>& routes, const std::optional<std::set<std::string>>& signStyles);

  // Each reader throws MapDecodeError at the faulty field.
  /// The landmark of kind `kind`, at "landmarks.<kind>".
  static Landmark readLandmark(const JSONValue& value, std::string_view kind);
  static Turn readTurn(const JSONValue& value, std::string_view path);
  static Sign readSign(const JSONValue& value, std::string_view path);
  static Board readBoard(const JSONValue& value, std::string_view path);
  static Board::Slide readSlide(const JSONValue& value, std::string_view path, std::int64_t pictures);
  static Placed readPlaced(const JSONValue& value, std::string_view path);
  static Site readSite(const JSONValue& value, std::string_view path);
  static Avenue readAvenue(const JSONValue& value, std::string_view path);
  static Heights readHeights(const JSONValue& value, std::string_view path);

  bool operator==(const LandmarkBook&) const = default;
};

template <>
struct EnumTraits<LandmarkBook::Placing> {
  static constexpr auto table = std::to_array<EnumEntry<LandmarkBook::Placing>>({
      {LandmarkBook::Placing::spot, "spot"},
      {LandmarkBook::Placing::faceRoad, "faceRoad"},
      {LandmarkBook::Placing::faceAway, "faceAway"},
      {LandmarkBook::Placing::riverFront, "riverFront"},
      {LandmarkBook::Placing::facesRiver, "facesRiver"},
      {LandmarkBook::Placing::ship, "ship"},
      {LandmarkBook::Placing::onRoad, "onRoad"},
      {LandmarkBook::Placing::building, "building"},
  });
};
static_assert(enumTableIsValid<LandmarkBook::Placing>());

}  // namespace rivok
