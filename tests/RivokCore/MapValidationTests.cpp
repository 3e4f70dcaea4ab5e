#include "RivokCore/Validation/MapValidation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapCheckFixtures.hpp"
#include "RivokCore/Text/MapText.hpp"
#include "RivokCore/Text/NameRules.hpp"
#include "RivokCore/Validation/MapReport.hpp"

namespace rivok {
namespace {

using testing::described;
using testing::issuesOf;
using testing::validated;
using testing::validMap;
using testing::validRoute;

// ---- the report ----

TEST(MapReport, DerivedValuesFollowTheIssues) {
  const MapReport empty;
  EXPECT_TRUE(empty.ok());
  EXPECT_TRUE(empty.errors().empty());
  EXPECT_TRUE(empty.warnings().empty());
  EXPECT_FALSE(empty.isSigned());
  EXPECT_FALSE(empty.file);
  EXPECT_FALSE(empty.contentHash);

  MapReport mixed;
  mixed.issues = {MapIssue::warning("a", "1"), MapIssue::error("b", "2"), MapIssue::warning("c", "3"),
                  MapIssue::error("d", "4")};
  EXPECT_FALSE(mixed.ok());
  EXPECT_EQ(described(mixed.errors()), (std::vector<std::string>{"error at b: 2", "error at d: 4"}));
  EXPECT_EQ(described(mixed.warnings()), (std::vector<std::string>{"warning at a: 1", "warning at c: 3"}));

  EXPECT_TRUE(MapReport::failure(MapIssue::warning("", "w")).ok());
  const MapReport failed = MapReport::failure(MapIssue::error("", "e"));
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(described(failed.issues), std::vector<std::string>{"error: e"});

  MapReport endorsed;
  endorsed.endorsedBy = {Data(32, 1)};
  EXPECT_FALSE(endorsed.isSigned());
  endorsed.signedBy = Data(32, 2);
  EXPECT_TRUE(endorsed.isSigned());
}

// ---- the whole run ----

TEST(MapValidation, AValidMapHasNoIssuesAndOneSummary) {
  const MapFile file = validMap();
  const MapValidation::Result result = validated(file);
  EXPECT_EQ(described(result.issues), std::vector<std::string>{});
  ASSERT_EQ(result.routes.size(), 1u);
  EXPECT_EQ(result.routes[0].id, "loop");
  EXPECT_EQ(result.routes[0].designID, "loop");
  EXPECT_EQ(result.routes[0].name, "The Loop");
  ASSERT_TRUE(result.routes[0].lap);
  EXPECT_EQ(result.routes[0].lapLength, result.routes[0].lap->length);
}

TEST(MapValidation, RouteCountOutsideItsRangeStopsBeforeAnyRoute) {
  for (const std::size_t count : {std::size_t{0}, std::size_t{33}}) {
    MapFile file = validMap();
    file.world.box.origin = {10'000'001, 0};
    MapRoute broken = file.routes[0];
    broken.id = "X";
    file.routes.assign(count, broken);
    const MapValidation::Result result = validated(file);
    EXPECT_EQ(described(result.issues),
              (std::vector<std::string>{
                  "error at world.box.origin: is more than 10,000 km away",
                  "error at routes: a map has 1 to 32 routes; this one has " + std::to_string(count)}))
        << count;
    EXPECT_TRUE(result.routes.empty());
  }
}

TEST(MapValidation, DuplicateRouteIdsAndIndexesAreErrorsAtTheSecond) {
  MapFile file = validMap();
  file.routes[0].id = "dup-route";
  file.routes[0].index = 3;
  file.routes.push_back(file.routes[0]);
  const MapValidation::Result result = validated(file);
  EXPECT_EQ(
      described(result.issues),
      (std::vector<std::string>{
          "warning at routes[0].index: only maps bundled with the app use an index; it's ignored here (and "
          "on any other route)",
          "error at routes[1].id: \"dup-route\" is used by two routes",
          "error at routes[1].index: 3 is used by two routes"}));
  // The uniqueness rules run before the route's own rules, which found nothing.
  EXPECT_EQ(result.routes.size(), 2u);
}

// ---- the top level ----

TEST(MapValidation, TopLevelFieldsInOrder) {
  MapFile file = validMap();
  file.id = "Bad";
  file.name = "x";
  file.blurb = "see www.example.com";
  file.version = 0;
  file.created = "2026-11-08T19:00";
  file.license = "Free\tfor all";
  file.credits = "  me";
  file.author.name = "A";
  file.author.key = std::string(63, 'a');
  EXPECT_EQ(
      issuesOf(file),
      (std::vector<std::string>{
          "error at id: \"Bad\" isn't allowed: 2–40 characters of a–z, 0–9 and hyphens, starting with a "
          "letter or digit",
          "error at name: at least 2 characters", "error at blurb: no links, addresses or handles",
          "error at version: starts at 1",
          "warning at created: \"2026-11-08T19:00\" isn't an RFC 3339 date (2026-11-08 or "
          "2026-11-08T19:00:00Z)",
          "error at license: “\t” isn't allowed: Latin letters, digits, spaces and .,;:!?'’\"“”()-–—/&%+°© "
          "only",
          "error at credits: has extra spaces (at the ends, or two in a row)",
          "error at author.name: At least 2 characters.",
          "error at author.key: expected 64 lower-case hex characters (an Ed25519 public key)"}));
}

TEST(MapValidation, CreatedDates) {
  for (const char* date : {"2026-11-08", "2026-11-08T19:00:00Z"}) {
    MapFile file = validMap();
    file.created = date;
    EXPECT_EQ(issuesOf(file), std::vector<std::string>{}) << date;
  }
}

TEST(MapValidation, AuthorKeys) {
  const std::string good(64, 'a');
  std::string capital = good;
  capital[10] = 'A';
  std::string notHex = good;
  notHex[0] = 'g';
  const std::string message =
      "error at author.key: expected 64 lower-case hex characters (an Ed25519 public key)";
  struct Case {
    std::string key;
    std::vector<std::string> issues;
  };
  for (const Case& c : {Case{good, {}}, Case{capital, {message}}, Case{good.substr(1), {message}},
                        Case{notHex, {message}}, Case{good + "aa", {message}}}) {
    MapFile file = validMap();
    file.author.key = c.key;
    EXPECT_EQ(issuesOf(file), c.issues) << c.key;
  }
}

TEST(MapValidation, ReservedAuthorWarnsOnlyOnUnsignedAddedMaps) {
  MapFile file = validMap();
  file.author.name = "Admin";
  ASSERT_EQ(NameRules::check(file.author.name), NameRules::Problem::reserved);
  const auto run = [&](bool bundled, bool maintainerSigned) {
    return described(MapValidation::validate(file, std::nullopt, MapLimits::standard, bundled,
                                             maintainerSigned, std::nullopt, std::nullopt)
                         .issues);
  };
  EXPECT_EQ(run(false, false), std::vector<std::string>{
                                   "warning at author.name: “Admin” is reserved for the app's own maps, and "
                                   "this one isn't signed by a maintainer: show it as unverified"});
  EXPECT_EQ(run(true, false), std::vector<std::string>{});
  EXPECT_EQ(run(false, true), std::vector<std::string>{});
}

TEST(MapValidation, OffensiveAuthorIsAnErrorWhenTheMapFilterAgrees) {
  MapFile file = validMap();
  file.author.name = "Mia " + std::string(MapText::nameRulesProbe);
  ASSERT_EQ(NameRules::check(file.author.name), NameRules::Problem::offensive);
  ASSERT_TRUE(MapText::isOffensive(file.author.name, true));
  EXPECT_EQ(issuesOf(file),
            std::vector<std::string>{"error at author.name: Please choose a different name."});
}

// ---- shared rules ----

TEST(MapValidation, BoxTestEdgesAndOnlyTheFirstPointOutside) {
  MapFile file = validMap();
  // A quarter of the box beyond the origin passes; a hair beyond fails.
  file.world.rivers = {MapWorld::River{std::nullopt, {{-2500, -2500}, {-2500.001, 0}}, 10}};
  file.world.terrain = MapWorld::Terrain{};
  file.world.terrain->coasts = {{{-9000, 0}, {-9000, 1}}};
  file.world.landmarks = {MapWorld::Landmark{"tower", {12'500, 12'500.5}, 0}};
  EXPECT_EQ(issuesOf(file),
            (std::vector<std::string>{
                "error at world.terrain.coasts[0]: needs 3 to 20000 points; it has 2",
                "error at world.terrain.coasts[0][0]: [-9000, 0] is far outside the world's box",
                "error at world.rivers[0].points[1]: [-2500, 0] is far outside the world's box",
                "error at world.landmarks[0].at: is far outside the world's box"}));
}

TEST(MapValidation, HugeCoordinatesAreStillReported) {
  MapFile file = validMap();
  file.world.rivers = {MapWorld::River{std::nullopt, {{1e300, 0}, {0, -1e300}}, 10}};
  EXPECT_EQ(issuesOf(file),
            std::vector<std::string>{
                "error at world.rivers[0].points[0]: [1e+300, 0] is far outside the world's box"});
}

}  // namespace
}  // namespace rivok
