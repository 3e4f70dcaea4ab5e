#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokPlatform/Math/Float2.hpp"
#include "RivokWorld/City/CityDetail.hpp"
#include "RivokWorld/City/CityDetailWorld.hpp"
#include "RivokWorld/City/DistanceField.hpp"
#include "RivokWorld/City/GroundMask.hpp"
#include "RivokWorld/City/GroundPolygon.hpp"
#include "RivokWorld/City/PolygonIndex.hpp"
#include "RivokWorld/City/StreetIndex.hpp"

namespace rivok {

struct CityData;
struct CityKit;
struct RouteDesign;
struct RouteMap;
class LaunchFlags;

/// A city as the scene sees it: every shape of the city file in world metres,
/// the polygon layers behind grid indexes, the river behind a distance field,
/// the houses' ground in a mask, the streets behind a segment index and the
/// street detail placed. Built once per world and then only read, from any
/// thread, without locks. Lists keep the file's order.
struct CityWorld {
  struct Building {
    std::vector<Float2> ring{};
    float height = 0;
    float minHeight = 0;
    std::int64_t style = 0;  // index into the city kit's styles
    bool hipped = false;
    std::optional<std::string> name{};
    std::int64_t kind = 0;  // 0 ordinary, 1 house, 3 a shop-parade extension
    bool period = false;
    bool operator==(const Building&) const = default;
  };
  struct Bridge {
    std::string name{};
    std::string kind{};
    std::vector<Float2> line{};
    bool ridden = false;
    bool operator==(const Bridge&) const = default;
  };
  struct Rail {
    std::vector<Float2> line{};
    std::vector<float> rise{};  // metres above the ground per point
    bool bridge = false;
    bool service = false;
    bool operator==(const Rail&) const = default;
  };
  struct Platform {
    std::vector<Float2> ring{};
    float rise = 0;
    bool covered = false;
    bool operator==(const Platform&) const = default;
  };
  struct Tree {
    Float2 at{};
    float height = 0;
    float spread = 0;
    std::int64_t kind = 0;
    bool operator==(const Tree&) const = default;
  };
  struct Station {
    std::string kind{};
    std::string name{};
    Float2 at{};
    float yaw = 0;  // radians
    bool operator==(const Station&) const = default;
  };
  struct NearStreet {
    std::vector<Float2> line{};
    float halfWidth = 0;
    bool operator==(const NearStreet&) const = default;
  };

  /// Shop-front extensions along the detail's shops (ShopParades.hpp).
  struct ShopParades;

  std::vector<Building> buildings{};  // the file's, then the parades' extensions
  std::vector<GroundPolygon> river{};
  std::vector<Float2> riverCentre{};
  std::optional<DistanceField> riverField{};  // present exactly when `river` is not empty
  PolygonIndex lakes{};
  PolygonIndex greens{};
  std::vector<Tree> trees{};
  bool treesSurveyed = false;
  std::vector<Bridge> bridges{};
  std::vector<Rail> rails{};
  std::vector<Platform> platforms{};
  PolygonIndex gardens{};
  PolygonIndex paved{};
  GroundMask houseGround{};   // houses and period buildings of the file, no extensions
  PolygonIndex footprints{};  // tagged with their kind's index in footprintKinds
  std::vector<std::string> footprintKinds{};
  PolygonIndex buildingsIndex{};  // polygon i is building i
  std::vector<Station> stations{};
  std::vector<std::vector<Float2>> walls{};
  PolygonIndex islands{};
  StreetIndex streets{};
  std::vector<NearStreet> nearStreets{};
  std::optional<CityDetail::World> detail{};
  PolygonIndex parkland{};

  bool operator==(const CityWorld&) const = default;

  /// The city world of a city's data, with the city kit and street detail of
  /// the design's data file. None when a grid would be too large (coordinates
  /// of absurd size); the world then has no city, as for a map without city
  /// data, and the perf switch writes "[city] <grid> is too large to grid".
  static std::optional<CityWorld> build(const CityData& data, const RouteDesign& design, const RouteMap& map);
  static std::optional<CityWorld> build(const CityData& data, const RouteDesign& design, const RouteMap& map,
                                        const LaunchFlags& flags);
  /// As build, with the city kit and street detail already loaded.
  static std::optional<CityWorld> build(const CityData& data, const RouteDesign& design, const RouteMap& map,
                                        const std::optional<CityKit>& kit,
                                        const std::optional<CityDetail>& detail, const LaunchFlags& flags);

  bool phonesSurveyed() const { return detail.has_value(); }
  /// Signed distance to the river bank, negative in the water, at most 90;
  /// 90 without a river.
  float bankDistance(Float2 p) const;
  bool inRiver(Float2 p) const;
  /// Whether some segment of a bridge of two points or more passes strictly
  /// closer than `within`.
  bool nearBridge(Float2 p, float within) const;
  bool inParkland(Float2 p) const;
  /// Inside a footprint, or strictly closer than `margin` to one's edges.
  bool inFootprint(Float2 p, float margin) const;
};

/// The city kit's rule for period (terraced) buildings.
struct PeriodRule {
  std::set<std::int64_t> styles{};  // kit styles flagged period
  float low = 0;                    // height range, metres
  float high = 0;
  float depth = 0;   // greatest mean depth
  float length = 0;  // least length

  bool operator==(const PeriodRule&) const = default;

  /// None without a kit, a period style, any of the four period numbers, or
  /// with "period.low" above "period.high".
  static std::optional<PeriodRule> make(const std::optional<CityKit>& kit);

  /// A plain, unnamed, ground-standing building of a period style and height
  /// whose ring is long and shallow enough.
  bool matches(const CityWorld::Building& building) const;
};

}  // namespace rivok
