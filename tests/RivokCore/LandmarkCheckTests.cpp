#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Books/LandmarkBook.hpp"

namespace rivok {
namespace {

// Kinds in the file out of order; several references of each sort broken.
const char* const kCheckFixture = R"({
  "landmarks": {
    "tower": {"model": "tower", "table": "plinth", "place": "faceAway", "from": "castle",
              "fitted": {"north": ["tower-n", "base:x", "gone"], "main": ["ok"]},
              "signs": [{"style": "plate", "text": "A", "at": [0, 0, 0], "size": [1, 1],
                         "routes": ["main", "lost", "gone"]},
                        {"style": "odd", "text": "B", "at": [0, 0, 0], "size": [1, 1]}],
              "board": {"textures": ["a.png", "b.png"], "program": [0], "centre": [0, 0, 0]}},
    "Abbey": {"model": "abbey"},
    "-gate": {"model": "base:gate"},
    "9pin": {"herd": "cows", "from": "nowhere"}
  },
  "boats": ["base:ferry", "skiff"],
  "avenue": {"from": "castle", "to": "moat"},
  "placed": [{"model": "bench", "far": "bench-far", "routes": ["lost"], "at": [0, 0], "y": 0}],
  "sites": [{"kind": "tower", "at": [0, 0], "routes": ["main", "lost"]}]
})";

const std::set<std::string> kCheckModels{"tower", "ok", "bench"};
const std::set<std::string> kCheckTextures{"a.png"};
const std::set<std::string> kCheckRoutes{"main"};

std::string missingModel(const std::string& name) {
  return "“" + name + "” isn't in models/ (or a library's, \"library:name\")";
}

std::string missingRoute(const std::string& id) {
  return "“" + id + "” isn't one of the map's routes";
}

MapIssue landmarkError(const std::string& path, const std::string& message) {
  return MapIssue::error("landmarks.json " + path, message);
}

TEST(LandmarkBookCheck, ReportsEveryBrokenReferenceInOrder) {
  const auto [book, issues] = LandmarkBook::check(asBytes(kCheckFixture), kCheckModels, kCheckTextures,
                                                  kCheckRoutes, std::set<std::string>{"plate"});
  ASSERT_TRUE(book.has_value());
  EXPECT_EQ(*book, LandmarkBook::read(asBytes(kCheckFixture)));
  const std::string t = "landmarks.tower";
  const std::string avenueNever = " isn't one of the book's landmarks, so the avenue is never ridden";
  EXPECT_EQ(issues, (std::vector<MapIssue>{
                        // Kinds by character code: "-gate", "9pin" and "Abbey" before "tower".
                        landmarkError("landmarks.Abbey.model", missingModel("abbey")),
                        landmarkError(t + ".table", missingModel("plinth")),
                        landmarkError(t + ".fitted", missingRoute("north")),
                        landmarkError(t + ".fitted.north", missingModel("tower-n")),
                        landmarkError(t + ".fitted.north", missingModel("gone")),
                        landmarkError(t + ".from", "“castle” isn't one of the book's landmarks"),
                        landmarkError(t + ".signs[0].routes", missingRoute("lost")),
                        landmarkError(t + ".signs[0].routes", missingRoute("gone")),
                        landmarkError(t + ".signs[1].style", "“odd” isn't one of signs.json's styles"),
                        landmarkError(t + ".board.textures", "“b.png” isn't in textures/"),
                        landmarkError("boats[1]", missingModel("skiff")),
                        MapIssue::warning("landmarks.json avenue.from", "“castle”" + avenueNever),
                        MapIssue::warning("landmarks.json avenue.to", "“moat”" + avenueNever),
                        landmarkError("placed[0].far", missingModel("bench-far")),
                        landmarkError("placed[0].routes", missingRoute("lost")),
                        landmarkError("sites[0].routes", missingRoute("lost")),
                    }));
}

TEST(LandmarkBookCheck, SignsWithoutASignKit) {
  const auto [book, issues] =
      LandmarkBook::check(asBytes(kCheckFixture), kCheckModels, kCheckTextures, kCheckRoutes, std::nullopt);
  ASSERT_TRUE(book.has_value());
  std::vector<MapIssue> signIssues;
  for (const MapIssue& issue : issues) {
    if (issue.path.find(".signs[") != std::string::npos) signIssues.push_back(issue);
  }
  const std::string noKit = "a sign needs the map's sign kit, signs.json, which isn't there";
  EXPECT_EQ(signIssues, (std::vector<MapIssue>{
                            landmarkError("landmarks.tower.signs[0].routes", missingRoute("lost")),
                            landmarkError("landmarks.tower.signs[0].routes", missingRoute("gone")),
                            landmarkError("landmarks.tower.signs[0]", noKit),
                            landmarkError("landmarks.tower.signs[1]", noKit),
                        }));
}

TEST(LandmarkBookCheck, FailedReadsAndACleanBook) {
  const auto [unparsed, parseIssues] = LandmarkBook::check(asBytes("{"), {}, {}, {}, std::nullopt);
  EXPECT_FALSE(unparsed.has_value());
  ASSERT_EQ(parseIssues.size(), 1u);
  EXPECT_EQ(parseIssues[0].path, "landmarks.json");
  EXPECT_EQ(parseIssues[0].message.rfind("line ", 0), 0u) << parseIssues[0].message;
  EXPECT_TRUE(parseIssues[0].isError());

  const char* const noY =
      R"({"landmarks": {}, "placed": [{"model": "a", "at": [0, 0], "y": 0}, {"model": "a", "at": [0, 0], "y": 0},
          {"model": "a", "at": [0, 0]}]})";
  const auto [unread, readIssues] = LandmarkBook::check(asBytes(noY), {"a"}, {}, {}, std::nullopt);
  EXPECT_FALSE(unread.has_value());
  EXPECT_EQ(readIssues, (std::vector<MapIssue>{landmarkError("placed[2].y", "is missing (it's required)")}));

  const char* const clean = R"({"landmarks": {"tower": {"model": "tower", "signs": [{"style": "plate",
      "text": "A", "at": [0, 0, 0], "size": [1, 1], "routes": ["main"]}]}, "mill": {"model": "base:mill"}},
      "avenue": {"from": "tower", "to": "mill"}, "boats": ["base:ferry"]})";
  const auto [book, issues] =
      LandmarkBook::check(asBytes(clean), {"tower"}, {}, {"main"}, std::set<std::string>{"plate"});
  EXPECT_TRUE(book.has_value());
  EXPECT_TRUE(issues.empty());
}

}  // namespace
}  // namespace rivok
