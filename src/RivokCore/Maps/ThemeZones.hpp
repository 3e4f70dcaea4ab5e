#pragma once

// A theme's zones resolved onto the lap of one route: built once per world,
// then asked per frame or per built chunk how strongly each zone applies at a
// distance along the lap and what that means for the atmosphere, sky
// pictures, music, indoor hall, ground and water, road, gates and clearance.
// Every query is a pure function of the record and its arguments.

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Maps/MapTheme.hpp"
#include "RivokCore/Vocabulary/Atmosphere.hpp"

namespace rivok {

class ThemeZones {
 public:
  /// The indoor hall at a place: how much of it shows, and its size.
  struct Hall {
    double weight = 0;
    double ceiling = 6;
    double width = 14;
    bool operator==(const Hall&) const = default;
  };
  /// A gate on the lap: where, whose, and whether a rider riding forward
  /// enters the zone there (else leaves it).
  struct GatePlace {
    double s = 0;
    std::size_t zone = 0;
    bool into = false;
    bool operator==(const GatePlace&) const = default;
  };

  /// Nothing without a theme, without a lap length above 0, or without a
  /// zone on `route`.
  static std::optional<ThemeZones> make(const std::optional<MapTheme>& theme, std::string_view route,
                                        double length);

  /// The theme's zones on the route, in theme order.
  const std::vector<MapTheme::Zone>& zones() const { return zones_; }
  /// The lap, metres.
  double length() const { return length_; }
  /// The map theme's own sky picture.
  const std::optional<std::string>& skyPicture() const { return skyPicture_; }
  /// The first zones (at most MapTheme::maxPlacingZones) that give the ground or the water.
  const std::vector<std::size_t>& placing() const { return placing_; }
  /// The zones' different roads, in order of first appearance (at most MapTheme::maxRoadZones).
  const std::vector<MapTheme::Surface>& roads() const { return roads_; }
  /// Per zone: 0 keeps the map's road, k is roads()[k − 1].
  const std::vector<int>& roadSlots() const { return roadSlots_; }

  /// A position folded into [0, length).
  double wrap(double s) const;
  /// Each zone's weight at `s`, in zone order.
  std::vector<double> weights(double s) const;

  // These take a weight list from weights(); a shorter list leaves the
  // missing zones out, extra entries are ignored.

  /// The zones faded over `base` one after another in list order.
  Atmosphere atmosphere(const Atmosphere& base, std::span<const double> weights) const;
  Hall indoors(std::span<const double> weights) const;
  /// The music of the last zone over half weight that sets one.
  std::optional<MapTheme::Music> music(std::span<const double> weights) const;
  /// Sky picture to weight; the empty name stands for none. Weights of
  /// 0.0005 or less are left out.
  std::map<std::string, double> skyPictures(std::span<const double> weights) const;

  /// The map's sky picture, then the zones', each once.
  std::vector<std::string> allSkyPictures() const;
  /// Per entry of placing(): how much that zone's ground or water shows at `s`.
  std::vector<float> placedWeights(double s) const;
  /// The road slot at `s`: that of the last zone with a road holding it, else 0.
  int roadSlot(double s) const;
  /// Start and end in metres of each zone with a road slot, unfolded.
  std::vector<double> roadEdges() const;
  /// Every gate, by position along the lap.
  std::vector<GatePlace> gates() const;
  /// Metres round the road cleared of placed objects at `s`.
  double clear(double s) const;

 private:
  ThemeZones() = default;

  std::vector<MapTheme::Zone> zones_;
  double length_ = 0;
  std::optional<std::string> skyPicture_;
  std::vector<std::size_t> placing_;
  std::vector<MapTheme::Surface> roads_;
  std::vector<int> roadSlots_;
};

}  // namespace rivok
