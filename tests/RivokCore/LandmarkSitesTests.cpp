#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RivokCore/Books/LandmarkBook.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/JsonEdit.hpp"

namespace rivok {
namespace {

using ::rivok::testing::decodeRefusal;
using ::rivok::testing::edited;

const char* const kPlacedFixture = R"({"model": "bench", "at": [10, -20], "y": 3})";
const char* const kSiteFixture = R"({"kind": "tower", "at": [1, 2]})";
const char* const kAvenueFixture = R"({"from": "gate", "to": "tower"})";
const char* const kHeightsFixture =
    R"({"cap": 120, "share": 0.2, "cluster": [30, 60], "skyscraper": [150, 300]})";
const char* const kSiteRanges =
    "y within 20 km, lift within 1,000 m, yaw -3600–3600 degrees, height 0–2,000 m";
const char* const kSitePathRule = "a path is a name and 2–4,096 points within 100 km";

struct SiteCase {
  const char* fixture;
  std::string edit;
  std::string json;
  std::string path;
  std::string message;
};

using SiteReader = std::function<void(const JSONValue&, std::string_view)>;

void expectSiteFaults(const SiteReader& read, const std::string& at, const std::vector<SiteCase>& cases) {
  for (const SiteCase& c : cases) {
    const JSONValue value = edited(JSONValue::parse(c.fixture), c.edit, c.json);
    const MapDecodeError error = decodeRefusal([&] { read(value, at); });
    EXPECT_EQ(error.path, c.path) << c.edit << " = " << c.json;
    EXPECT_EQ(error.message, c.message) << c.edit << " = " << c.json;
  }
}

std::string sitePointList(int count, const char* point) {
  std::string list = "[";
  for (int i = 0; i < count; ++i) list += std::string(i ? "," : "") + point;
  return list + "]";
}

TEST(LandmarkPlaced, ReadsFieldsAndDefaults) {
  const LandmarkBook::Placed placed = LandmarkBook::readPlaced(JSONValue::parse(kPlacedFixture), "placed[0]");
  EXPECT_EQ(placed, (LandmarkBook::Placed{"bench", std::nullopt, {}, {10, -20}, 3, 0, true}));
  const JSONValue full = JSONValue::parse(
      R"({"model": "base:bench", "far": "base:bench-far", "routes": ["Any Text"], "at": [0, 0], "y": -1,
          "yaw": 725, "table": false})");
  EXPECT_EQ(LandmarkBook::readPlaced(full, "p"),
            (LandmarkBook::Placed{"base:bench", "base:bench-far", {"Any Text"}, {0, 0}, -1, 725, false}));
}

TEST(LandmarkPlaced, RefusesFaults) {
  const std::string p = "placed[2]";
  const std::string model = "a model is its name, or \"library:name\"";
  expectSiteFaults(
      LandmarkBook::readPlaced, p,
      {
          {kPlacedFixture, "model", "\"Bench\"", p + ".model", model},
          {kPlacedFixture, "model", "\"base:\"", p + ".model", model},
          {kPlacedFixture, "far", "\"Bench\"", p + ".model", model},
          {kPlacedFixture, "model", "", p + ".model", "is missing (it's required)"},
          {kPlacedFixture, "far", "1", p + ".far", "expected a string, found a number"},
          {kPlacedFixture, "routes", "[1]", p + ".routes[0]", "expected a string, found a number"},
          {kPlacedFixture, "at", "[1, 2, 3]", p + ".at", "expected a point [x, y], found a list of 3"},
          {kPlacedFixture, "y", "", p + ".y", "is missing (it's required)"},
          {kPlacedFixture, "y", "null", p + ".y", "is missing (it's required)"},
          {kPlacedFixture, "table", "1", p + ".table", "expected true or false, found a number"},
          {kPlacedFixture, "zeta", "1", p + ".zeta",
           "isn't a field of a placed model (model, far, routes, at, y, yaw, table)"},
      });
}

TEST(LandmarkSites, ReadsFieldsAndLimits) {
  const LandmarkBook::Site site = LandmarkBook::readSite(JSONValue::parse(kSiteFixture), "sites[0]");
  EXPECT_EQ(site, (LandmarkBook::Site{"tower", {1, 2}, std::nullopt, 0, 0, 10, {}, {}}));

  const JSONValue base = JSONValue::parse(kSiteFixture);
  // Each edit reads: the limits themselves are inside.
  for (const auto& [edit, json] : std::vector<std::pair<std::string, std::string>>{
           {"at", "[1000000, -1000000]"},
           {"y", "null"},
           {"y", "-20000"},
           {"height", "0"},
           {"height", "2000"},
           {"lift", "-1000"},
           {"yaw", "3600"},
           {"paths", "{}"},
       }) {
    EXPECT_NO_THROW(LandmarkBook::readSite(edited(base, edit, json), "s")) << edit << " = " << json;
  }
  const JSONValue pathed =
      edited(base, "paths",
             R"({"walk": [[0, 0, 0], [100000, -100000, 5]], "b": )" + sitePointList(4096, "[1, 2, 3]") + "}");
  const LandmarkBook::Site withPaths = LandmarkBook::readSite(pathed, "s");
  EXPECT_EQ(withPaths.paths.at("walk"), (std::vector<Double3>{{0, 0, 0}, {100000, -100000, 5}}));
  EXPECT_EQ(withPaths.paths.at("b").size(), 4096u);
}

TEST(LandmarkSites, RefusesFaults) {
  const std::string s = "sites[1]";
  std::string seventeen = "{";
  for (int i = 0; i < 17; ++i)
    seventeen += std::string(i ? "," : "") + "\"p" + std::to_string(i) + "\": [[0,0,0],[1,1,1]]";
  seventeen += "}";
  const std::string pathsShape = "paths is { \"name\": [[x, y, z], …] }, up to 16";
  expectSiteFaults(
      LandmarkBook::readSite, s,
      {
          {kSiteFixture, "kind", "", s + ".kind", "is missing (it's required)"},
          {kSiteFixture, "at", "[1000000.5, 0]", s + ".at", "a point is within 1,000 km of the map's origin"},
          {kSiteFixture, "at", "[0, -1000000.5]", s + ".at",
           "a point is within 1,000 km of the map's origin"},
          {kSiteFixture, "y", "20000.5", s, kSiteRanges},
          {kSiteFixture, "y", "\"high\"", s + ".y", "expected a number, found a string"},
          {kSiteFixture, "height", "-0.1", s, kSiteRanges},
          {kSiteFixture, "height", "2000.5", s, kSiteRanges},
          {kSiteFixture, "lift", "1000.5", s, kSiteRanges},
          {kSiteFixture, "yaw", "-3600.5", s, kSiteRanges},
          {kSiteFixture, "routes", R"(["main", "Main"])", s + ".routes", "routes are the map's routes' ids"},
          {kSiteFixture, "paths", "[]", s + ".paths", pathsShape},
          {kSiteFixture, "paths", seventeen, s + ".paths", pathsShape},
          {kSiteFixture, "paths", R"({"walk": [[0, 0, 0]]})", s + ".paths.walk", kSitePathRule},
          {kSiteFixture, "paths", R"({"-walk": [[0, 0, 0], [1, 1, 1]]})", s + ".paths.-walk", kSitePathRule},
          {kSiteFixture, "paths", R"({"walk": [[0, 0, 0], [0, 0, 100000.5]]})", s + ".paths.walk",
           kSitePathRule},
          {kSiteFixture, "paths", "{\"walk\": " + sitePointList(4097, "[0, 0, 0]") + "}", s + ".paths.walk",
           kSitePathRule},
          {kSiteFixture, "paths", R"({"walk": [[0, 0, 0], [1, 1]]})", s + ".paths.walk[1]",
           "expected a point [x, y, height], found a list of 2"},
          {kSiteFixture, "paths", R"({"walk": {}})", s + ".paths.walk",
           "expected a list [ … ], found an object { … }"},
          // Paths are taken in ascending name order, so "a" is the one reported.
          {kSiteFixture, "paths", R"({"b": [[0, 0, 0]], "a": [[0, 0, 0]]})", s + ".paths.a", kSitePathRule},
          {kSiteFixture, "zeta", "1", s + ".zeta",
           "isn't a field of a site (kind, at, y, lift, yaw, height, routes, paths)"},
      });
}

TEST(LandmarkAvenueAndHeights, ReadAndRefuse) {
  EXPECT_EQ(LandmarkBook::readAvenue(JSONValue::parse(kAvenueFixture), "avenue"),
            (LandmarkBook::Avenue{"gate", "tower", 0, 0}));
  EXPECT_EQ(LandmarkBook::readHeights(JSONValue::parse(kHeightsFixture), "heights"),
            (LandmarkBook::Heights{120, 0.2, {30, 60}, {150, 300}}));
  expectSiteFaults(
      LandmarkBook::readAvenue, "avenue",
      {
          {kAvenueFixture, "to", "", "avenue.to", "is missing (it's required)"},
          {kAvenueFixture, "from", "7", "avenue.from", "expected a string, found a number"},
          {kAvenueFixture, "start", "\"a\"", "avenue.start", "expected a number, found a string"},
          {kAvenueFixture, "via", "1", "avenue.via", "isn't a field of the avenue (from, to, start, end)"},
      });
  expectSiteFaults(
      LandmarkBook::readHeights, "heights",
      {
          {kHeightsFixture, "share", "", "heights.share", "is missing (it's required)"},
          {kHeightsFixture, "cluster", "[1, 2, 3]", "heights.cluster", "expected 2 numbers"},
          {kHeightsFixture, "skyscraper", "", "heights.skyscraper", "is missing (it's required)"},
          {kHeightsFixture, "top", "1", "heights.top",
           "isn't a field of the heights (cap, share, cluster, skyscraper)"},
      });
}

}  // namespace
}  // namespace rivok
