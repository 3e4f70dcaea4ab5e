#include "RivokCore/Export/MapExport.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>

#include "RivokCore/Course/MapLap.hpp"
#include "RivokCore/Maps/MapLibrary.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace fs = std::filesystem;

namespace {

// How close a lap's fork must lie to a split to be that split's road.
constexpr double forkMatchTolerance = 1e-12;
// Folders tried upwards when looking for the built-in maps: the start and 11 parents.
constexpr int resourceClimbLevels = 12;

[[noreturn]] void refuseExport(std::string message) {
  throw MapExportError(std::move(message));
}

Double2 exportMetres(const MapBox& box, Double2 unit, std::int64_t& inexact) {
  const MapBox::ExactMetres metres = box.metresExactly(MapPoint{unit.x, unit.y});
  if (!metres.exact) ++inexact;
  return {metres.metres.x, metres.metres.y};
}

std::vector<Double2> exportMetres(const MapBox& box, const std::vector<Double2>& units,
                                  std::int64_t& inexact) {
  std::vector<Double2> out;
  out.reserve(units.size());
  for (const Double2& unit : units) out.push_back(exportMetres(box, unit, inexact));
  return out;
}

bool holds(const MapBox& outer, const MapBox& inner) {
  return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
         inner.origin.x + inner.size <= outer.origin.x + outer.size &&
         inner.origin.y + inner.size <= outer.origin.y + outer.size;
}

// The legs of a split without designed legs: its fork on the generated lap.
std::vector<MapLeg> generatedLegs(const RouteDesign& design, const SplitDesign& split, std::size_t index,
                                  std::shared_ptr<const MapLap>& lap) {
  if (!lap) lap = MapLap::of(design);
  const auto fork = std::find_if(lap->forks.begin(), lap->forks.end(), [&](const CourseFork& candidate) {
    return std::abs(candidate.u0 - split.u0) <= forkMatchTolerance &&
           std::abs(candidate.u1 - split.u1) <= forkMatchTolerance;
  });
  if (fork == lap->forks.end()) {
    refuseExport(design.id + ": fork " + formatInteger(index) +
                 " has no designed legs and its lap leaves it out");
  }
  std::vector<MapLeg> legs;
  legs.reserve(fork->altSegments.size());
  for (const Segment& segment : fork->altSegments)
    legs.push_back(MapLeg{segment.length, segment.grade, segment.label, "road"});
  return legs;
}

std::string nameOrNothing(const std::optional<std::string>& name) {
  return name.value_or("nothing");
}

}  // namespace

// MARK: Boxes

MapFile::Box MapFile::box(const RouteDesign& design) {
  if (!design.metresPerUnit) {
    refuseExport(design.id +
                 ": format 1 routes are drawn true to scale, and this design has no metresPerUnit");
  }
  const double side = *design.metresPerUnit;
  if (!design.dataFile) return Box{{0, 0}, side};
  if (design.dataSize == side) return Box{{design.dataLo.x, design.dataLo.y}, side};
  refuseExport(design.id + ": its data box (" + formatFull(design.dataSize) + " m) and its scale (" +
               formatFull(side) + " m) differ");
}

MapFile::Box MapFile::box(const std::vector<Box>& boxes) {
  if (boxes.empty()) return Box{{0, 0}, 0};
  for (const Box& candidate : boxes) {
    if (std::all_of(boxes.begin(), boxes.end(), [&](const Box& other) { return holds(candidate, other); })) {
      return candidate;
    }
  }
  MapPoint low = boxes.front().origin;
  MapPoint high{low.x + boxes.front().size, low.y + boxes.front().size};
  for (const Box& other : boxes) {
    low = {std::min(low.x, other.origin.x), std::min(low.y, other.origin.y)};
    high = {std::max(high.x, other.origin.x + other.size), std::max(high.y, other.origin.y + other.size)};
  }
  return Box{low, std::max(high.x - low.x, high.y - low.y)};
}

// MARK: Routes

MapFile::Route MapFile::route(const RouteDesign& design, const Box& box, std::int64_t& inexact,
                              std::vector<std::string>& notes) {
  if (!design.isLoop) refuseExport(design.id + ": format 1 routes are loops, and this one isn't");
  std::int64_t counted = 0;
  Route route;
  std::shared_ptr<const MapLap> lap;  // built once, for the first split that needs it
  for (std::size_t i = 0; i < design.splits.size(); ++i) {
    const SplitDesign& split = design.splits[i];
    Fork fork;
    fork.start = split.u0;
    fork.end = split.u1;
    fork.name = split.altName;
    fork.nodes = split.altNodes;
    fork.points = exportMetres(box, split.alt, counted);
    if (!split.altLegs.empty()) {
      for (const rivok::Leg& leg : split.altLegs) fork.legs.push_back(mapLeg(leg));
    } else {
      fork.legs = generatedLegs(design, split, i, lap);
      notes.push_back(design.id + ": fork " + formatInteger(i) +
                      "'s other road was generated in code; written out as " +
                      formatInteger(fork.legs.size()) +
                      " designed legs (its sign will say the road's name, not HILLS/FLATS)");
    }
    route.forks.push_back(std::move(fork));
  }

  route.multiplayer = MapLibrary::isMultiplayer(design.id) && MapLibrary::find(design.id) == design;
  route.id = design.id;
  if (design.index >= 1) route.index = design.index;
  route.name = design.name;
  route.blurb = design.blurb;
  for (const Biome biome : design.lockedTo) route.scenery.emplace_back(fileName(biome));
  for (const CourseType type : design.suits) route.suits.emplace_back(rawValue(type));
  route.racing = design.racing;
  route.labels = design.labels;
  route.time = design.routeTimes;
  route.weather = design.routeWeather;
  route.points = exportMetres(box, design.points, counted);
  route.startAt = design.startAt;
  route.startHeight = design.startHeight;
  for (const rivok::Leg& leg : design.legs) route.legs.push_back(mapLeg(leg));
  for (const WindZone& zone : design.wind)
    route.wind.push_back(Wind{zone.u0, zone.u1, zone.speed, zone.fromDeg});
  for (const StreetSpan& span : design.streets) route.streets.push_back(Street{span.u, span.name});
  route.nodes = design.nodes;
  inexact += counted;
  return route;
}

// MARK: Exports

MapExport MapFile::exportDesigns(const std::string& id, const std::string& name, const std::string& blurb,
                                 const std::vector<RouteDesign>& designs, const World& world,
                                 const std::map<std::string, Data>& cityData) {
  MapExport result;
  MapFile& file = result.file;
  file.format = currentFormat;
  file.id = id;
  file.name = name;
  file.blurb = blurb;
  file.version = 1;
  file.author = Author::rivok();
  file.world = world;

  for (const RouteDesign& design : designs) {
    const Box designBox = box(design);
    Route route = MapFile::route(design, designBox, result.inexact, result.notes);
    if (!(designBox == world.box)) route.box = designBox;
    if (design.dataFile) {
      if (const auto data = cityData.find(*design.dataFile); data != cityData.end()) {
        const std::string lump = *design.dataFile + ".json";
        route.city = lump;
        if (!result.lumps.contains(lump)) {
          result.lumps.emplace(lump, data->second);
          // The package fills the size and digest from the bytes.
          const bool listed = std::any_of(file.world.lumps.begin(), file.world.lumps.end(),
                                          [&](const Lump& entry) { return entry.name == lump; });
          if (!listed) file.world.lumps.push_back(Lump{lump, "city", "", 0});
        }
      } else if (!(file.world.network && *design.dataFile == id)) {
        refuseExport(design.id + " reads Resources/" + *design.dataFile + ".json: pass it as city data");
      }
    }
    file.routes.push_back(std::move(route));
  }
  // One city lump is every route's by default.
  const auto cities = std::count_if(file.world.lumps.begin(), file.world.lumps.end(),
                                    [](const Lump& lump) { return lump.kind == "city"; });
  if (cities == 1) {
    for (Route& route : file.routes) route.city.reset();
  }

  for (std::size_t i = 0; i < designs.size(); ++i) {
    const RouteDesign& design = designs[i];
    const RouteDesign back = RouteDesign::fromMap(file, file.routes[i]);
    if (back.river != design.river || back.riverWidth != design.riverWidth) {
      result.notes.push_back(design.id + ": the world's river doesn't give back the design's");
    }
    if (back.landmarks != design.landmarks) {
      result.notes.push_back(design.id + ": the world's landmarks don't give back the design's");
    }
    if (back.dataFile != design.dataFile) {
      result.notes.push_back(design.id + ": reads " + nameOrNothing(back.dataFile) + " instead of " +
                             nameOrNothing(design.dataFile));
    }
  }
  return result;
}

MapExport MapFile::exportDesign(const RouteDesign& design, const std::optional<Data>& cityData) {
  const Box designBox = box(design);
  std::int64_t counted = 0;
  World world;
  world.box = designBox;
  if (!design.river.empty()) {
    World::River river;
    river.points = exportMetres(designBox, design.river, counted);
    river.width = design.riverWidth;
    world.rivers.push_back(std::move(river));
  }
  for (const LandmarkSpot& spot : design.landmarks) {
    world.landmarks.push_back(
        World::Landmark{spot.kind, exportMetres(designBox, spot.at, counted), spot.yaw});
  }
  std::map<std::string, Data> city;
  if (design.dataFile && cityData) city.emplace(*design.dataFile, *cityData);
  MapExport result = exportDesigns(design.id, design.name, design.blurb, {design}, world, city);
  result.inexact += counted;
  return result;
}

std::optional<fs::path> MapFile::findResources(const fs::path& start) {
  std::error_code error;
  fs::path folder = fs::absolute(start, error);
  if (error) folder = start;
  folder = folder.lexically_normal();
  if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
  for (int level = 0; level < resourceClimbLevels; ++level) {
    if (fs::is_regular_file(folder / "Content" / "Maps" / "maps.json", error)) return folder / "Content";
    const fs::path parent = folder.parent_path();
    if (parent == folder || parent.empty()) break;
    folder = parent;
  }
  return std::nullopt;
}

MapPackage MapExport::package() const {
  return MapPackage::fromFile(file, lumps);
}

std::vector<MapExport> MapExport::builtIns(const fs::path& resources,
                                           const std::vector<BuiltInPacks::Pack>& packs) {
  std::vector<MapExport> exports;
  exports.reserve(packs.size());
  for (const BuiltInPacks::Pack& pack : packs) {
    std::map<std::string, Data> city;
    if (!pack.file.world.network && !pack.name.empty()) {
      std::string folder = pack.name;
      if (folder.front() >= 'a' && folder.front() <= 'z')
        folder.front() = static_cast<char>(folder.front() - 'a' + 'A');
      try {
        city.emplace(pack.name, readFileBounded(resources / "Cities" / folder / (pack.name + ".json"),
                                                static_cast<std::uint64_t>(MapLimits::standard.lumpBytes)));
      } catch (const FileError&) {
        // A pack without city data may still export, with its road network or none.
      }
    }
    MapExport exported = MapFile::exportDesigns(pack.file.id, pack.file.name, pack.file.blurb, pack.designs,
                                                pack.file.world, city);
    exported.file.license = pack.file.license;
    exported.file.credits = pack.file.credits;
    exports.push_back(std::move(exported));
  }
  return exports;
}

}  // namespace rivok
