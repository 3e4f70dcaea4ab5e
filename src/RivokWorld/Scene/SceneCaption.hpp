#pragma once

// The figures printed on a ride photo.

#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Workout/Zone.hpp"

namespace rivok {

struct SceneCaption {
  struct Figure {
    /// How a figure is coloured: a training zone's colour or one of the
    /// caption's own tones.
    class Tone {
     public:
      enum class Case { zone, plain, cadence, lowCadence, heart, speed, leader };

      static Tone zone(Zone z) noexcept { return Tone(Case::zone, z); }
      static Tone plain() noexcept { return Tone(Case::plain); }
      static Tone cadence() noexcept { return Tone(Case::cadence); }
      static Tone lowCadence() noexcept { return Tone(Case::lowCadence); }
      static Tone heart() noexcept { return Tone(Case::heart); }
      static Tone speed() noexcept { return Tone(Case::speed); }
      static Tone leader() noexcept { return Tone(Case::leader); }

      Case which() const noexcept { return which_; }
      /// The zone of a zone tone; nothing for the others.
      std::optional<Zone> trainingZone() const noexcept {
        if (which_ == Case::zone) return zone_;
        return std::nullopt;
      }

      // Tones without a zone all keep z1, so comparing both members is right.
      bool operator==(const Tone&) const = default;

     private:
      explicit Tone(Case which, Zone zone = Zone::z1) noexcept : which_(which), zone_(zone) {}

      Case which_;
      Zone zone_;
    };

    std::string value;
    std::string label;
    Tone tone;

    bool operator==(const Figure&) const = default;
  };

  Figure power;  // the main figure
  std::vector<Figure> left{};
  std::vector<Figure> right{};
  std::optional<Figure> place{};
  bool plainFace = false;
  bool spaced = false;

  bool operator==(const SceneCaption&) const = default;
};

}  // namespace rivok
