#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "MapFolderModelFixtures.hpp"

namespace rivok {
namespace {

using ::rivok::testing::checkFolder;
using ::rivok::testing::folderIssues;
using ::rivok::testing::folderWith;
using ::rivok::testing::objStanding;

using TriangleCounts = std::map<std::string, std::int64_t>;

TEST(MapFolderModels, FamiliesVersionsAndCounts) {
  const MapReport report = checkFolder(folderWith({
      {"models/oak.obj", objStanding(4)},
      {"models/oak.far.obj", objStanding(3)},
      {"models/oak.distant.obj", objStanding(2)},
      {"models/oak--coast.obj", objStanding(5)},
      // A version without its ordinary one, reported per version in suffix
      // order and still read.
      {"models/elm.mid.obj", objStanding(1)},
      {"models/elm.hi.obj", objStanding(9)},
      {"models/elm.far.obj", "v 0 0 0\n"},
      {"props.json", R"({"props": []})"},
  }));
  EXPECT_EQ(
      folderIssues(report),
      (std::vector<std::string>{
          "error at models/elm.far.obj: is a lighter version of models/elm.obj, which isn't there",
          "error at models/elm.hi.obj: is the most detailed version of models/elm.obj, which isn't there",
          "error at models/elm.mid.obj: is a lighter version of models/elm.obj, which isn't there",
          "error at models/elm.far.obj: the model has no faces",
      }));
  EXPECT_EQ(report.modelFamilies, 2);  // oak and its bake count once
  EXPECT_EQ(report.models, (std::vector<std::string>{"oak", "oak--coast"}));
  EXPECT_EQ(report.triangles, (TriangleCounts{{"oak", 4}, {"oak--coast", 5}}));
  EXPECT_EQ(report.farTriangles, (TriangleCounts{{"oak", 3}}));
  EXPECT_EQ(report.lighterTriangles, (TriangleCounts{{"elm.mid", 1}, {"oak.distant", 2}}));
  EXPECT_EQ(report.hiTriangles, (TriangleCounts{{"elm", 9}}));
}

TEST(MapFolderModels, FamilyLimitAndTheLighterTriangleLimit) {
  MapWadLimits limits;
  limits.models = 1;
  const MapReport report = checkFolder(folderWith({
                                           {"models/ash.obj", objStanding(5'001)},
                                           {"models/ash.far.obj", objStanding(5'001)},
                                           {"models/yew.obj", objStanding()},
                                           {"props.json", R"({"props": []})"},
                                       }),
                                       limits);
  EXPECT_EQ(folderIssues(report),
            (std::vector<std::string>{
                "error at models: at most 1 models (a model's lighter versions and its bakes for routes, "
                "<name>--<route>, count with it); this map has 2",
                "error at models/ash.far.obj: line 5004: more than 5000 triangles",
            }));
  EXPECT_EQ(report.triangles, (TriangleCounts{{"ash", 5'001}, {"yew", 1}}));
  EXPECT_TRUE(report.farTriangles.empty());
}

TEST(MapFolderModels, ThemePlantsAndModelsNothingPlaces) {
  const std::string unplaced =
      "warning at models: nothing places these models: props.json puts them on the map";
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::vector<std::string> issues;
  };
  const std::vector<Case> cases = {
      {"nothing places it", {{"models/oak.obj", objStanding()}}, {unplaced}},
      {"a scene file alone",
       {{"models/oak.obj", objStanding()},
        {"scenes/yard.json", R"({"pieces": [{"model": "base:pine", "at": [0, 0]}]})"}},
       {}},
      {"a plant naming a missing model",
       {{"models/oak.obj", objStanding()}, {"theme.json", R"({"plants": {"pine": "spruce", "fir": "oak"}})"}},
       {"error at theme.json plants.pine: \u201Cspruce\u201D isn't in models/"}},
      {"plants drawn with nothing",
       {{"models/oak.obj", objStanding()}, {"theme.json", R"({"plants": {"pine": "none"}})"}},
       {unplaced}},
      {"a book", {{"models/oak.obj", objStanding()}, {"crowds.json", R"({"crowds": {}})"}}, {}},
      {"no models at all", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(folderIssues(checkFolder(folderWith(c.files))), c.issues) << c.what;
}

std::string attachAll(const std::string& model, bool hides) {
  std::string text = R"({"name": "Team Kestrel", "color": "#112233")";
  if (hides) text += R"(, "hides": "rider")";
  text += R"(, "attach": {)";
  const char* parts[] = {"helmet",        "torso",      "shoulder-left", "shoulder-right", "forearm-left",
                         "forearm-right", "thigh-left", "thigh-right",   "shin-left",      "shin-right"};
  for (const char* part : parts)
    text += std::string(part == parts[0] ? "" : ", ") + "\"" + part + "\": \"" + model + "\"";
  return text + "}}";
}

TEST(MapFolderArmour, TriangleBudgetsPerRider) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::vector<std::string> issues;
  };
  const std::string props = R"({"props": []})";
  const std::vector<Case> cases = {
      {"exactly the budgets",
       {{"models/plate.obj", objStanding(250)},
        {"models/plate.far.obj", objStanding(50)},
        {"models/plate.distant.obj", objStanding(25)},
        {"skins/team.json", attachAll("plate", false)},
        {"props.json", props}},
       {}},
      {"missing models in the parts' text order",
       {{"skins/team.json",
         R"({"name": "Team Kestrel", "color": "#112233", "attach": {"torso": "vest", "helmet": "cap"}})"}},
       {"error at skins/team.json attach.helmet: \u201Ccap\u201D isn't in models/",
        "error at skins/team.json attach.torso: \u201Cvest\u201D isn't in models/"}},
  };
  for (const Case& c : cases) EXPECT_EQ(folderIssues(checkFolder(folderWith(c.files))), c.issues) << c.what;

  // 9 × 250 + 251 = 2,501; 9 × 50 + 51 = 501; 9 × 25 + 26 = 251.
  const MapReport over = checkFolder(folderWith({
      {"models/plate.obj", objStanding(250)},
      {"models/plate.far.obj", objStanding(50)},
      {"models/plate.distant.obj", objStanding(25)},
      {"models/boss.obj", objStanding(251)},
      {"models/boss.far.obj", objStanding(51)},
      {"models/boss.distant.obj", objStanding(26)},
      {"skins/team.json",
       R"({"name": "Team Kestrel", "color": "#112233", "attach": {"torso": "plate", "helmet": "plate",
          "shoulder-left": "plate", "shoulder-right": "plate", "forearm-left": "plate", "forearm-right": "plate",
          "thigh-left": "plate", "thigh-right": "plate", "shin-left": "plate", "shin-right": "boss"}})"},
      {"props.json", props},
  }));
  EXPECT_EQ(
      folderIssues(over),
      (std::vector<std::string>{
          "error at skins/team.json attach: its models are 2,501 triangles together; at most 2,500 a rider",
          "error at skins/team.json attach: their far versions are 501 triangles together; at most 500 a "
          "rider",
          "error at skins/team.json attach: their distant versions are 251 triangles together; at most 250 "
          "a rider",
      }));
}

TEST(MapFolderArmour, WhatAHidingSkinLeavesUncovered) {
  const std::string all = "body, thigh-left, thigh-right, shin-left, shin-right";
  const auto uncovered = [](const std::string& when, const std::string& pieces) {
    return "warning at skins/team.json hides: Rivok's rider still shows " + when +
           " where the armour doesn't cover it: " + pieces;
  };
  const MapReport bare = checkFolder(folderWith({{"skins/team.json", R"({"name": "Team", "color": "#112233",
                                                                        "hides": "rider"})"}}));
  EXPECT_EQ(folderIssues(bare), (std::vector<std::string>{
                                    uncovered("close to", all),
                                    uncovered("from 15 m (the far versions)", all),
                                    uncovered("beyond 60 m (the distant versions)", all),
                                }));

  // Near versions only: covered close to, bare from a distance.
  const MapReport nearOnly = checkFolder(folderWith({{"models/plate.obj", objStanding()},
                                                     {"skins/team.json", attachAll("plate", true)},
                                                     {"props.json", R"({"props": []})"}}));
  EXPECT_EQ(folderIssues(nearOnly), (std::vector<std::string>{
                                        uncovered("from 15 m (the far versions)", all),
                                        uncovered("beyond 60 m (the distant versions)", all),
                                    }));

  // Legs with far versions but no distant ones; the body's parts near only.
  const MapReport legs = checkFolder(folderWith({
      {"models/plate.obj", objStanding()},
      {"models/pad.obj", objStanding()},
      {"models/pad.far.obj", objStanding()},
      {"skins/team.json",
       R"({"name": "Team", "color": "#112233", "hides": "rider", "attach": {"torso": "plate",
          "thigh-left": "pad", "thigh-right": "pad", "shin-left": "pad", "shin-right": "pad"}})"},
      {"props.json", R"({"props": []})"},
  }));
  EXPECT_EQ(folderIssues(legs), (std::vector<std::string>{
                                    uncovered("close to", "body"),
                                    uncovered("from 15 m (the far versions)", "body"),
                                    uncovered("beyond 60 m (the distant versions)", all),
                                }));
}

}  // namespace
}  // namespace rivok
