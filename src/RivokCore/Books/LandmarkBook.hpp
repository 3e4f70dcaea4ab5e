#pragma once

// The landmark book, "landmarks.json" of a map folder: which landmarks the
// map has and how each stands (its model or herd, turning parts, stand-ins on
// given routes, placing, signs and video board), beside boats, an avenue
// between two landmarks, a record of heights, freely placed models and sites.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

class JSONValue;

struct LandmarkBook {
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

  // Each reader throws MapDecodeError at the faulty field.
  static Sign readSign(const JSONValue& value, std::string_view path);
  static Board readBoard(const JSONValue& value, std::string_view path);
  static Board::Slide readSlide(const JSONValue& value, std::string_view path, std::int64_t pictures);
  static Placed readPlaced(const JSONValue& value, std::string_view path);
  static Site readSite(const JSONValue& value, std::string_view path);
  static Avenue readAvenue(const JSONValue& value, std::string_view path);
  static Heights readHeights(const JSONValue& value, std::string_view path);
};

}  // namespace rivok
