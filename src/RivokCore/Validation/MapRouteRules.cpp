// The rules of a route's own fields and of the legs of routes and forks.

#include <algorithm>
#include <cmath>
#include <string>

#include "RivokCore/Vocabulary/CourseKinds.hpp"
#include "RivokCore/Validation/MapChecker.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

namespace {

std::string positioned(const std::string& path, std::size_t j) {
  return path + "[" + mapnumbers::plain(static_cast<std::int64_t>(j)) + "]";
}

double stepLength(Double2 a, Double2 b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

}  // namespace

std::optional<MapRouteSummary> MapValidation::Checker::route(const MapRoute& route, std::size_t /*index*/,
                                                             const std::string& path,
                                                             const std::optional<Data>& contentHash) {
  const std::size_t errorsBefore = errorCount();

  identifier(route.id, path + ".id");
  text(route.name, path + ".name", MapText::Kind::title);
  text(route.blurb, path + ".blurb", MapText::Kind::blurb);
  if (route.index) {
    if (*route.index < 1 || *route.index > 31) {
      error(path + ".index", "built-in indexes are 1 to 31");
    } else if (!bundled && !warnedIndex) {
      warning(path + ".index",
              "only maps bundled with the app use an index; it's ignored here (and on any other route)");
      warnedIndex = true;
    }
  }
  for (std::size_t j = 0; j < route.scenery.size(); ++j) {
    if (biomeFromFileName(route.scenery[j])) continue;
    warning(positioned(path + ".scenery", j),
            "\"" + route.scenery[j] + "\" isn't a biome this version knows; it's left out");
  }
  for (std::size_t j = 0; j < route.suits.size(); ++j) {
    if (enumFromRaw<CourseType>(route.suits[j])) continue;
    warning(positioned(path + ".suits", j),
            "\"" + route.suits[j] + "\" isn't a road type this version knows; it's left out");
  }

  points(route.points, path + ".points", 4, limits.routePoints);
  if (route.points.size() >= 3) {
    double longest = 0;
    for (std::size_t j = 1; j < route.points.size(); ++j) {
      longest = std::max(longest, stepLength(route.points[j - 1], route.points[j]));
    }
    const double gap = stepLength(route.points.back(), route.points.front());
    if (gap > limits.loopGap && gap > 3 * longest) {
      error(path + ".points",
            "the route doesn't come back to where it starts: its last point is " + mapnumbers::whole(gap) +
                " m from its first, and no other step is longer than " + mapnumbers::whole(longest) +
                " m. Routes are loops: take the points all the way round (if the straight back "
                "is meant, put points along it).");
    }
  }
  if (!(route.startAt >= 0 && route.startAt < 1)) {
    error(path + ".startAt", "a fraction from 0 up to (not including) 1");
  }
  if (!(route.startHeight >= -500 && route.startHeight <= 9000)) {
    error(path + ".startHeight", "from -500 to 9,000 m");
  }
  if (route.box) {
    const double size = route.box->size;
    if (!(size >= limits.minBox && size <= limits.maxBox)) {
      error(path + ".box.size", mapnumbers::whole(size) + " m: a box is " + mapnumbers::whole(limits.minBox) +
                                    " m to " + mapnumbers::whole(limits.maxBox / 1000) + " km across");
    }
    if (!(std::abs(route.box->origin.x) <= 10'000'000 && std::abs(route.box->origin.y) <= 10'000'000)) {
      error(path + ".box.origin", "is more than 10,000 km away");
    }
  }

  std::vector<std::string> cities;
  for (const MapLump& lump : file.world.lumps) {
    if (lump.kind == "city") cities.push_back(lump.name);
  }
  if (route.city) {
    if (std::find(cities.begin(), cities.end(), *route.city) == cities.end()) {
      error(path + ".city", "\"" + *route.city + "\" isn't a city lump in world.lumps");
    }
  } else if (cities.size() > 1) {
    error(path + ".city", "the world has " + mapnumbers::plain(static_cast<std::int64_t>(cities.size())) +
                              " city lumps; say which this route uses");
  }

  legs(route.legs, path + ".legs", limits.legs);

  for (std::size_t j = 0; j < route.wind.size(); ++j) {
    const MapWind& wind = route.wind[j];
    const std::string at = positioned(path + ".wind", j);
    if (!(wind.start >= 0 && wind.start < wind.end && wind.end <= 1)) {
      error(at, "start and end are fractions of the lap, 0 ≤ start < end ≤ 1");
    }
    if (!(wind.speed >= 0 && wind.speed <= 30)) error(at + ".speed", "from 0 to 30 m/s");
    if (!(wind.from >= -360 && wind.from <= 720))
      error(at + ".from", "degrees clockwise from north, 0 to 360");
  }
  counted(route.wind.size(), limits.windZones, path + ".wind", "wind zones");

  counted(route.streets.size(), limits.streets, path + ".streets", "streets");
  for (std::size_t j = 0; j < route.streets.size(); ++j) {
    const MapStreet& street = route.streets[j];
    const std::string at = positioned(path + ".streets", j);
    if (!(street.start >= 0 && street.start < 1)) error(at + ".start", "a fraction of the lap, 0 up to 1");
    if (j > 0 && street.start < route.streets[j - 1].start) {
      warning(at, "streets should be in order round the lap");
    }
    text(street.name, at + ".name", MapText::Kind::label);
  }

  junctions(route.nodes, path + ".nodes", true);

  counted(route.forks.size(), limits.forks, path + ".forks", "forks");
  for (std::size_t k = 0; k < route.forks.size(); ++k) {
    const MapFork& fork = route.forks[k];
    const std::string at = positioned(path + ".forks", k);
    if (!(fork.start >= 0 && fork.start < fork.end && fork.end < 1)) {
      error(at, "start and end are fractions of the lap, 0 ≤ start < end < 1");
    }
    if (k > 0 && fork.start < route.forks[k - 1].end) {
      error(at, "forks must be in order round the lap and mustn't overlap");
    }
    points(fork.points, at + ".points", 0, limits.forkPoints);
    legs(fork.legs, at + ".legs", limits.forkLegs);
    if (fork.name) text(*fork.name, at + ".name", MapText::Kind::label);
    junctions(fork.nodes, at + ".nodes", false);
  }

  return lap(route, path, contentHash, errorsBefore);
}

void MapValidation::Checker::legs(const std::vector<MapLeg>& list, const std::string& path,
                                  std::int64_t limit) {
  const auto count = static_cast<std::int64_t>(list.size());
  if (count == 0 || count > limit) {
    error(path, "needs 1 to " + mapnumbers::plain(limit) + " legs; it has " + mapnumbers::plain(count));
    if (count == 0) return;
  }
  for (std::size_t j = 0; j < list.size(); ++j) {
    const MapLeg& leg = list[j];
    const std::string at = positioned(path, j);
    if (!(leg.length >= 1 && leg.length <= 100'000)) error(at + ".length", "from 1 m to 100 km");
    // The written grade is held to 50 %; the lap is held to maxGrade once its flats are tilted.
    if (!(std::abs(leg.grade) <= 50)) {
      error(at + ".grade", mapnumbers::full(leg.grade) + "% isn't a road (and the limit is " +
                               mapnumbers::full(limits.maxGrade) + "%)");
    }
    if (leg.kind != "road" && leg.kind != "sprint") {
      error(at + ".kind", "\"" + leg.kind + "\" isn't a kind of leg this version knows (road or sprint)");
    }
    if (leg.name) text(*leg.name, at + ".name", MapText::Kind::label);
  }
}

}  // namespace rivok
