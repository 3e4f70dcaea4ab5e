#include "RivokCore/Bots/RaceRead.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivok {
namespace {

RaceRead::Rider raceRider(const std::string& name, double progress, double speed) {
  return RaceRead::Rider{Data(name.begin(), name.end()), progress, speed, false, false};
}

Data raceKey(const std::string& name) {
  return Data(name.begin(), name.end());
}

std::vector<std::size_t> groupSizes(const std::vector<RaceRead::Group>& groups) {
  std::vector<std::size_t> sizes;
  for (const auto& group : groups) sizes.push_back(group.count());
  return sizes;
}

TEST(RaceRead, SplitsByTheLargerOfTwelveMetresAndTheGapAtTheTrailingSpeed) {
  struct Case {
    double behind;
    double speed;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {
      {12, 4, {2}},       // 12 m is not more than the 12 m floor
      {12.5, 4, {1, 1}},  // slow riders: the floor decides
      {20, 15, {2}},      // 1.5 s at 15 m/s is 22.5 m
      {23, 15, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behind);
    const auto groups =
        RaceRead::groups({raceRider("a", 100, c.speed), raceRider("b", 100 - c.behind, c.speed)}, 1.5);
    EXPECT_EQ(groupSizes(groups), c.sizes);
  }
  EXPECT_TRUE(RaceRead::groups({}, 1.5).empty());
}

TEST(RaceRead, MeasuresFromTheGroupsLastRiderAndSortsFrontFirst) {
  // Given out of order; a chain of 10 m steps stays one group however long it is.
  const auto groups =
      RaceRead::groups({raceRider("c", 80, 10), raceRider("a", 100, 10), raceRider("b", 90, 10),
                        raceRider("d", 50, 10), raceRider("e", 200, 10)},
                       1.5);
  ASSERT_EQ(groupSizes(groups), (std::vector<std::size_t>{1, 3, 1}));
  EXPECT_EQ(groups[0].riders[0].key, raceKey("e"));
  EXPECT_EQ(groups[1].front(), 100);
  EXPECT_EQ(groups[1].back(), 80);
  EXPECT_TRUE(groups[1].contains(raceKey("b")));
  EXPECT_FALSE(groups[1].contains(raceKey("d")));
  EXPECT_FALSE(groups[1].contains(raceKey("")));
}

TEST(RaceRead, RidersAtEqualProgressKeepTheirGivenOrder) {
  std::vector<RaceRead::Rider> riders;
  const std::string names = "qwertyuiopasdfghjklz";
  for (char name : names) riders.push_back(raceRider(std::string(1, name), 50, 10));
  riders.push_back(raceRider("front", 60, 10));
  const auto groups = RaceRead::groups(riders, 1.5);
  ASSERT_EQ(groupSizes(groups), (std::vector<std::size_t>{names.size() + 1}));
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(groups[0].riders[i + 1].key, raceKey(std::string(1, names[i])));
}

TEST(RaceRead, GroupSpeedIsTheUpperMedianAndEmptyGroupsAreZero) {
  RaceRead::Group group;
  EXPECT_EQ(group.front(), 0);
  EXPECT_EQ(group.back(), 0);
  EXPECT_EQ(group.speed(), 0);
  group.riders = {raceRider("a", 4, 11), raceRider("b", 3, 8), raceRider("c", 2, 10), raceRider("d", 1, 9)};
  EXPECT_EQ(group.speed(), 10);
  group.riders = {raceRider("a", 4, 7.5)};
  EXPECT_EQ(group.speed(), 7.5);
}

TEST(RaceRead, SecondsNeverDivideByLessThanFiveMetresPerSecond) {
  EXPECT_EQ(RaceRead::seconds(30, 2), 6);
  EXPECT_EQ(RaceRead::seconds(30, 10), 3);
  EXPECT_EQ(RaceRead::seconds(30, -1), 6);
}

}  // namespace
}  // namespace rivok
