#pragma once

// The landmark book, "landmarks.json" of a map folder: which landmarks the
// map has and how each stands. So far a landmark's signs and video board.

#include <cstddef>
#include <cstdint>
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

  // Each reader throws MapDecodeError at the faulty field.
  static Sign readSign(const JSONValue& value, std::string_view path);
  static Board readBoard(const JSONValue& value, std::string_view path);
  static Board::Slide readSlide(const JSONValue& value, std::string_view path, std::int64_t pictures);
};

}  // namespace rivok
