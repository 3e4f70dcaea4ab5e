#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "RivokWorld/City/CityDetailWorld.hpp"
#include "RivokWorld/City/CityWorld.hpp"
#include "RivokWorld/City/PolygonIndex.hpp"
#include "RivokWorld/City/StreetIndex.hpp"

namespace rivok {

struct CityKit;
struct RouteMap;

/// Shop parades: walls of parade-style buildings that carry the street
/// detail's shops near the course are divided into shop units (the shops
/// plus fillers in the gaps); each run of units of one depth gets a
/// single-storey extension reaching toward the street, and the shop fronts
/// move onto the extensions' faces.
struct CityWorld::ShopParades {
  struct Kit {
    struct Range {
      float lower = 0;
      float upper = 0;
      bool contains(float x) const { return lower <= x && x <= upper; }
      bool operator==(const Range&) const = default;
    };

    std::set<std::int64_t> styles{};  // kit styles flagged for parades
    Range terrace{};                  // heights of buildings that take a parade
    float height = 0;                 // of every extension
    float pavement = 0;               // clearance kept from the course road (plus 5 m)
    Range depth{};                    // least useful depth, greatest depth probed
    float unit = 1;                   // a filler unit's nominal width, above 0
    float join = 0;                   // the widest gap closed by widening units
    float run = 0;                    // how far a parade runs past its end shops

    bool operator==(const Kit&) const = default;

    /// None without a kit, a parade style, any of the nine "parade." numbers,
    /// or with an empty terrace or depth range or a unit of 0 or less.
    static std::optional<Kit> make(const std::optional<CityKit>& kit);
  };

  struct Result {
    std::vector<Building> extensions{};
    std::vector<CityDetail::World::Shop> shops{};  // the shops moved, then the fillers made
    std::int64_t units = 0;
    bool operator==(const Result&) const = default;
  };

  /// `index` holds the buildings' rings (polygon i is building i); `streets`,
  /// `greens` and `footprints` are the city's. Only shops within 40 m of the
  /// course road are considered.
  static Result build(const Kit& kit, const std::vector<Building>& buildings, const PolygonIndex& index,
                      const std::vector<CityDetail::World::Shop>& shops, const RouteMap& map,
                      const StreetIndex& streets, const PolygonIndex& greens, const PolygonIndex& footprints);

 private:
  /// One edge of a building's ring: from ring point e to the next.
  struct Wall {
    std::int64_t b = 0;
    std::int64_t e = 0;
    auto operator<=>(const Wall&) const = default;
  };
};

}  // namespace rivok
