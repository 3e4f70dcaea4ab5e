#include "RivokCore/Vocabulary/MapIssue.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/JsonValues.hpp"
#include "Support/MapMessages.hpp"

namespace rivok {
namespace {

using testing::unknownMessage;

using testing::obj;

TEST(MapIssue, Descriptions) {
  EXPECT_EQ(MapIssue::error("format", "m").description(), "error at format: m");
  EXPECT_EQ(MapIssue::warning("", "m").description(), "warning: m");
  EXPECT_EQ(MapIssue::warning("author.nick", unknownMessage).description(),
            "warning at author.nick: " + unknownMessage);
  EXPECT_TRUE(MapIssue::error("", "m").isError());
  EXPECT_FALSE(MapIssue::warning("", "m").isError());
}

TEST(MapIssue, SeverityRawValues) {
  EXPECT_EQ(rawValue(MapIssue::Severity::error), "error");
  EXPECT_EQ(rawValue(MapIssue::Severity::warning), "warning");
  EXPECT_EQ(enumFromRaw<MapIssue::Severity>("warning"), MapIssue::Severity::warning);
  EXPECT_FALSE(enumFromRaw<MapIssue::Severity>("Error"));
  EXPECT_FALSE(enumFromRaw<MapIssue::Severity>(""));
}

TEST(MapIssue, EqualityAndHashingCoverEveryMember) {
  const std::vector<MapIssue> distinct = {
      MapIssue::error("p", "m"), MapIssue::warning("p", "m"), MapIssue::error("q", "m"), MapIssue::error("p", "n"),
      MapIssue::error("", "pm")};
  std::unordered_set<MapIssue> set(distinct.begin(), distinct.end());
  EXPECT_EQ(set.size(), distinct.size());
  EXPECT_TRUE(set.contains(MapIssue::warning("p", "m")));
  EXPECT_EQ(std::hash<MapIssue>{}(MapIssue::error("p", "m")), std::hash<MapIssue>{}(MapIssue::error("p", "m")));
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    for (std::size_t j = 0; j < distinct.size(); ++j) {
      EXPECT_EQ(distinct[i] == distinct[j], i == j);
    }
  }
}

TEST(MapIssue, FromDecodeError) {
  const MapIssue issue = MapIssue::fromDecodeError(MapDecodeError("world.seed", "expected a number, found a string"));
  EXPECT_EQ(issue, MapIssue::error("world.seed", "expected a number, found a string"));
  EXPECT_EQ(issue.description(), "error at world.seed: expected a number, found a string");
}

TEST(MapFileUnknown, WarnsOncePerUnreadKeyInKeyOrder) {
  const JSONValue value = obj({{"zeta", JSONValue::num(1)}, {"alpha", JSONValue::null()}, {"size", JSONValue::num(2)}});

  JSONFields world(value, "world");
  world.number("size");
  world.value("absent");
  std::vector<MapIssue> issues = {MapIssue::error("earlier", "kept")};
  MapFile::unknown(world, issues);
  EXPECT_EQ(issues, (std::vector<MapIssue>{MapIssue::error("earlier", "kept"), MapIssue::warning("world.alpha", unknownMessage),
                                           MapIssue::warning("world.zeta", unknownMessage)}));

  JSONFields top(value, "");
  top.number("size");
  std::vector<MapIssue> topIssues;
  MapFile::unknown(top, topIssues);
  EXPECT_EQ(topIssues, (std::vector<MapIssue>{MapIssue::warning("alpha", unknownMessage),
                                              MapIssue::warning("zeta", unknownMessage)}));

  JSONFields allRead(value, "");
  allRead.value("zeta");
  allRead.value("alpha");
  allRead.value("size");
  std::vector<MapIssue> none;
  MapFile::unknown(allRead, none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace rivok
