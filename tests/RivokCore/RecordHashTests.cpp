// Records that peers and caches compare hash every field: two records that
// differ only in their last field (the one most easily left out of a
// hand-written hash) compare and hash differently.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RivokCore/Course/Course.hpp"
#include "RivokCore/Course/RaceSegment.hpp"
#include "RivokCore/Maps/BuildPhotos.hpp"
#include "RivokCore/Maps/GroundLayer.hpp"
#include "RivokCore/Maps/MapCastRider.hpp"
#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Maps/MapFileWorld.hpp"
#include "RivokCore/Maps/MapNetwork.hpp"
#include "RivokCore/Maps/MapRoute.hpp"
#include "RivokCore/Maps/MapSkin.hpp"
#include "RivokCore/Maps/MapTheme.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Maps/ThemeZone.hpp"

namespace rivok {
namespace {

template <class T, class Change>
void expectLastFieldHashed(const char* name, Change change) {
  const T base{};
  T changed = base;
  change(changed);
  EXPECT_NE(base, changed) << name;
  EXPECT_NE(std::hash<T>{}(base), std::hash<T>{}(changed)) << name;
  const T copy = changed;
  EXPECT_EQ(std::hash<T>{}(copy), std::hash<T>{}(changed)) << name;
}

TEST(RecordHash, MapFilesHashTheirLastField) {
  expectLastFieldHashed<MapFile>("map file", [](MapFile& map) { map.routes.emplace_back(); });
  expectLastFieldHashed<MapWorld>("world", [](MapWorld& world) { world.oneRoadBothWays = false; });
  expectLastFieldHashed<MapRoute>("route", [](MapRoute& route) { route.city = "Wenford"; });
  expectLastFieldHashed<MapLump>("lump", [](MapLump& lump) { lump.bytes = 1; });
  expectLastFieldHashed<MapNetwork::Road>("road", [](MapNetwork::Road& road) { road.surface = "gravel"; });
  expectLastFieldHashed<MapBox>("box", [](MapBox& box) { box.size = 8000; });
  expectLastFieldHashed<MapSkin>("skin", [](MapSkin& skin) { skin.hides = MapSkin::Hides::rider; });
  expectLastFieldHashed<MapCastRider>("cast rider",
                                      [](MapCastRider& rider) { rider.lines["win"] = {"Yes!"}; });
}

TEST(RecordHash, DesignsAndCoursesHashTheirLastField) {
  expectLastFieldHashed<RouteDesign>(
      "design", [](RouteDesign& design) { design.terrainRoughness = MapWorld::TerrainRoughness{}; });
  expectLastFieldHashed<Segment>("segment", [](Segment& segment) { segment.repCount = 4; });
  expectLastFieldHashed<CourseFeature>("feature", [](CourseFeature& feature) { feature.repCount = 4; });
  expectLastFieldHashed<CourseFork>("fork", [](CourseFork& fork) { fork.u1 = 0.5; });
  expectLastFieldHashed<SegmentResult>("segment result",
                                       [](SegmentResult& result) { result.wonOverall = true; });
}

TEST(RecordHash, ThemesHashTheirLastField) {
  expectLastFieldHashed<MapTheme>("theme", [](MapTheme& theme) { theme.shading.build = BuildPhotos{}; });
  expectLastFieldHashed<ThemeZone>("zone", [](ThemeZone& zone) { zone.gate = ThemeGate{}; });
  expectLastFieldHashed<GroundLayer>("ground layer", [](GroundLayer& layer) { layer.bump = 2; });
  expectLastFieldHashed<BuildPhotos>("photos",
                                     [](BuildPhotos& photos) { photos.materials["brick"] = BuildPhoto{}; });
}

}  // namespace
}  // namespace rivok
