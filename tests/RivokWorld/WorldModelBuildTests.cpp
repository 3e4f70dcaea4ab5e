#include "RivokWorld/Model/WorldModel.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RivokPlatform/Encoding/Uuid.hpp"

namespace rivok {
namespace {

constexpr const char* modelCourseID = "0123ABCD-4567-89EF-0123-456789ABCDEF";

Segment modelSegment(double length, double grade) {
  Segment segment;
  segment.kind = grade > 1.5 ? Segment::Kind::climb : Segment::Kind::flat;
  segment.length = length;
  segment.grade = grade;
  segment.targetPct = 0.6;
  segment.estDuration = length / 8;
  return segment;
}

// Two kilometres, the second climbing, so the route has a height range.
Course modelCourse(std::uint64_t seed = 7, std::string mapID = "auto") {
  CourseRequest request;
  request.seed = seed;
  request.mapID = std::move(mapID);
  return Course("Test", "", request, {modelSegment(1000, 0), modelSegment(1000, 5)}, {}, std::nullopt,
                *Uuid::parse(modelCourseID));
}

// ---- the key ----

TEST(WorldModelKeyTest, FourPartsAtTheLaunchReliefAndAFifthOtherwise) {
  ASSERT_EQ(RouteMap::launchRelief(), 2.0);
  const Course course = modelCourse();
  struct Case {
    SceneryChoice choice;
    double relief;
    std::string tail;
  };
  for (const Case& c : std::vector<Case>{
           {{}, 2, "|auto|auto|auto"},
           {{WorldChoice::tour, TimeChoice::sunset, WeatherChoice::rain}, 2, "|tour|sunset|rain"},
           {{WorldChoice::city, TimeChoice::night, WeatherChoice::clear},
            2.5,
            "|city|night|clear|relief 2.5"},
           {{WorldChoice::mars, TimeChoice::sunrise, WeatherChoice::auto_}, 3, "|mars|sunrise|auto|relief 3"},
           {{}, 1.0000000000000002, "|auto|auto|auto|relief 1.0000000000000002"},
       }) {
    EXPECT_EQ(WorldModel::cacheKey(course, c.choice, c.relief), std::string(modelCourseID) + c.tail);
  }

  // Weather alone tells two requests apart.
  SceneryChoice clear{WorldChoice::forest, TimeChoice::day, WeatherChoice::clear};
  SceneryChoice rain = clear;
  rain.weather = WeatherChoice::rain;
  EXPECT_NE(WorldModel::cacheKey(course, clear, 2), WorldModel::cacheKey(course, rain, 2));
}

}  // namespace
}  // namespace rivok
