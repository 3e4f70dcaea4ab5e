#include "RivokWorld/Scene/SceneFeed.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokPlatform/Storage/DefaultsStore.hpp"
#include "RivokWorld/Scene/SceneCaption.hpp"
#include "RivokWorld/Scene/ScenePicture.hpp"

namespace rivok {
namespace {

using FeedPart = MapSkin::Part;
using FeedTone = SceneCaption::Figure::Tone;

RiderLook feedPlainLook() {
  return RiderLook(0x123456, RiderLook::Plain::skin, std::nullopt, false, JerseyPattern(), 0xABCDEF);
}

RiderLook feedArmoured(const std::vector<std::pair<FeedPart, std::string>>& entries) {
  RiderLook look = feedPlainLook();
  for (const auto& [part, model] : entries) look.armour.emplace(part, model);
  return look;
}

std::size_t feedHash(const RiderLook& look) {
  return std::hash<RiderLook>{}(look);
}

TEST(RiderLookTest, PlainConstructorFillsTheRestFromPlainAndLeavesMapPartsOut) {
  for (std::uint32_t jersey : {0x000000u, 0xFF2E88u, 0xFFFFFFu}) {
    SCOPED_TRACE(jersey);
    const RiderLook look(jersey, 0xC98E68, 0x101010, true, JerseyPattern::chevrons(), 0x00B3A4);
    EXPECT_EQ(look.jersey, jersey);
    EXPECT_EQ(look.skin, 0xC98E68u);
    EXPECT_EQ(look.helmet, std::optional<std::uint32_t>(0x101010));
    EXPECT_TRUE(look.robot);
    EXPECT_EQ(look.pattern, JerseyPattern::chevrons());
    EXPECT_EQ(look.accent, 0x00B3A4u);
    EXPECT_EQ(look.shorts, 0x16161Cu);
    EXPECT_EQ(look.socks, 0xF4F4F6u);
    EXPECT_EQ(look.shoes, 0xF2F2F2u);
    EXPECT_EQ(look.bike, 0x2A2D38u);
    EXPECT_EQ(look.visor, std::nullopt);
    EXPECT_EQ(look.source, std::nullopt);
    EXPECT_EQ(look.jerseyTexture, std::nullopt);
    EXPECT_EQ(look.jerseyTint, std::nullopt);
    EXPECT_FALSE(look.pixelArt);
    EXPECT_TRUE(look.armour.empty());
    EXPECT_FALSE(look.hidesRider);
    EXPECT_EQ(look.overJersey, std::nullopt);
    EXPECT_FALSE(look.cuffs);
  }
}

TEST(RiderLookTest, KitConstructorTakesEveryKitColourToItsOwnField) {
  // Every colour differs, so a swapped pair of fields shows.
  Kit kit;
  kit.pattern = JerseyPattern::flames();
  kit.colorHex = 0x000001;
  kit.accentHex = 0x000002;
  kit.helmetHex = 0x000003;
  kit.shortsHex = 0x000004;
  kit.socksHex = 0x000005;
  kit.shoesHex = 0x000006;
  kit.bikeHex = 0x000007;
  kit.skinHex = 0x000008;

  RiderLook expected(0x000001, 0x000008, 0x000003, false, JerseyPattern::flames(), 0x000002);
  expected.shorts = 0x000004;
  expected.socks = 0x000005;
  expected.shoes = 0x000006;
  expected.bike = 0x000007;
  EXPECT_EQ(RiderLook(kit), expected);
}

TEST(RiderLookTest, ArmourComparesAndHashesByItsPairsWhateverTheOrder) {
  const RiderLook forwards =
      feedArmoured({{FeedPart::helmet, "horns"}, {FeedPart::torso, "plate"}, {FeedPart::shinLeft, "greave"}});
  const RiderLook backwards =
      feedArmoured({{FeedPart::shinLeft, "greave"}, {FeedPart::torso, "plate"}, {FeedPart::helmet, "horns"}});
  EXPECT_EQ(forwards, backwards);
  EXPECT_EQ(feedHash(forwards), feedHash(backwards));

  struct Case {
    const char* name;
    RiderLook look;
  };
  const std::vector<Case> cases = {
      {"one model changed",
       feedArmoured(
           {{FeedPart::helmet, "horns"}, {FeedPart::torso, "mail"}, {FeedPart::shinLeft, "greave"}})},
      {"one part changed",
       feedArmoured(
           {{FeedPart::helmet, "horns"}, {FeedPart::torso, "plate"}, {FeedPart::shinRight, "greave"}})},
      {"one entry fewer", feedArmoured({{FeedPart::helmet, "horns"}, {FeedPart::torso, "plate"}})},
      // The same parts and models paired differently: a hash that mixed keys
      // and values separately would not see this.
      {"models swapped between parts",
       feedArmoured(
           {{FeedPart::helmet, "plate"}, {FeedPart::torso, "horns"}, {FeedPart::shinLeft, "greave"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(c.look, forwards);
    EXPECT_NE(feedHash(c.look), feedHash(forwards));
  }
}

TEST(RiderLookTest, EveryFieldTakesPartInEqualityAndHash) {
  const RiderLook base = feedPlainLook();
  struct Case {
    const char* name;
    std::function<void(RiderLook&)> edit;
  };
  const std::vector<Case> cases = {
      {"helmet present", [](RiderLook& l) { l.helmet = 0; }},
      {"pattern", [](RiderLook& l) { l.pattern = JerseyPattern::stripes(); }},
      {"bike", [](RiderLook& l) { l.bike = 0x2A2D39; }},
      {"visor present", [](RiderLook& l) { l.visor = 0; }},
      {"source", [](RiderLook& l) { l.source = RiderLook::Source("alps", std::nullopt); }},
      {"jersey tint", [](RiderLook& l) { l.jerseyTint = ""; }},
      {"pixel art", [](RiderLook& l) { l.pixelArt = true; }},
      {"hides rider", [](RiderLook& l) { l.hidesRider = true; }},
      {"over jersey", [](RiderLook& l) { l.overJersey = JerseyPattern(); }},
      {"cuffs", [](RiderLook& l) { l.cuffs = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RiderLook edited = base;
    c.edit(edited);
    EXPECT_NE(edited, base);
    EXPECT_NE(feedHash(edited), feedHash(base));
  }
}

TEST(RiderLookTest, SourceOfADesignIsItsIdAndDataFile) {
  RouteDesign design;
  design.id = "harbour-loop";
  EXPECT_EQ(RiderLook::Source(design), RiderLook::Source("harbour-loop", std::nullopt));
  design.dataFile = "maps/ab12/harbour";
  const RiderLook::Source withFile(design);
  EXPECT_EQ(withFile, RiderLook::Source("harbour-loop", "maps/ab12/harbour"));
  EXPECT_NE(withFile, RiderLook::Source("harbour-loop", std::nullopt));
  EXPECT_EQ(std::hash<RiderLook::Source>{}(withFile),
            std::hash<RiderLook::Source>{}(RiderLook::Source("harbour-loop", "maps/ab12/harbour")));
}

TEST(SceneGantryTest, PlacedByDistanceOrOnALine) {
  const SceneGantry byDistance(WorkoutGantry::Kind::easy, 600, 1250.0);
  EXPECT_EQ(byDistance.kind, WorkoutGantry::Kind::easy);
  EXPECT_EQ(byDistance.mark, 600);
  EXPECT_EQ(byDistance.distance, 1250);
  EXPECT_EQ(byDistance.line, std::nullopt);
  EXPECT_EQ(byDistance.s, 0);

  const SceneGantry onLine(WorkoutGantry::Kind::easy, 600, 3, 410.0);
  EXPECT_EQ(onLine.distance, 0);
  EXPECT_EQ(onLine.line, std::optional<int>(3));
  EXPECT_EQ(onLine.s, 410);

  // Everything but the line alike: a gantry by distance equals only one
  // without a line.
  const SceneGantry atZero(WorkoutGantry::Kind::tough, 0, 0.0);
  const SceneGantry onMainAtZero(WorkoutGantry::Kind::tough, 0, -1, 0.0);
  EXPECT_NE(atZero, onMainAtZero);
  EXPECT_EQ(atZero, SceneGantry(WorkoutGantry::Kind::tough, 0, 0.0));
  EXPECT_NE(atZero, SceneGantry(WorkoutGantry::Kind::coolDown, 0, 0.0));
  EXPECT_NE(atZero, SceneGantry(WorkoutGantry::Kind::tough, 1, 0.0));
}

TEST(SceneCaptionTest, ZoneTonesAreEqualOnlyWithTheSameZone) {
  EXPECT_EQ(FeedTone::zone(Zone::z3), FeedTone::zone(Zone::z3));
  EXPECT_NE(FeedTone::zone(Zone::z3), FeedTone::zone(Zone::z4));
  // A plain tone keeps a zone inside; it must not make it equal to z1's tone.
  EXPECT_NE(FeedTone::zone(Zone::z1), FeedTone::plain());
  EXPECT_NE(FeedTone::cadence(), FeedTone::lowCadence());
  EXPECT_EQ(FeedTone::zone(Zone::z7).trainingZone(), std::optional<Zone>(Zone::z7));
  EXPECT_EQ(FeedTone::heart().trainingZone(), std::nullopt);

  const SceneCaption::Figure watts{"312", "W", FeedTone::zone(Zone::z5)};
  const SceneCaption plain{watts, {}, {}};
  SceneCaption placed = plain;
  placed.place = SceneCaption::Figure{"3", "of 12", FeedTone::leader()};
  EXPECT_EQ(plain.place, std::nullopt);
  EXPECT_NE(plain, placed);
}

Course feedCourse() {
  Segment flat;
  flat.length = 5000;
  flat.targetPct = 0.6;
  flat.estDuration = 600;
  return Course("Feed", "", CourseRequest(), {flat}, {}, std::nullopt);
}

// Provides only the members every feed must; the rest come from the interface.
class BareFeed : public SceneFeed {
 public:
  explicit BareFeed(Kit kit) : kit_(kit) {}

  AppSettings settings() const override { return AppSettings(); }
  Kit kit() const override { return kit_; }
  double crowdLevel() const override { return crowd_; }
  void setCrowdLevel(double level) override { crowd_ = level; }
  std::vector<SceneRiderSpec> sceneRiders() const override { return {}; }
  SceneFrames sceneFrames() const override { return SceneFrames{feedCourse(), RiderFrame(), {}, 0, false}; }
  std::optional<JerseyPattern> sceneJersey(int) const override { return std::nullopt; }
  std::vector<SceneSlotUpdate> sceneSlotUpdates() override { return {}; }
  std::optional<DayClock> dayClock() const override { return std::nullopt; }

 private:
  Kit kit_;
  double crowd_ = 0;
};

class RobotFeed : public BareFeed {
 public:
  using BareFeed::BareFeed;
  RiderLook youLook() const override {
    RiderLook look = SceneFeed::youLook();
    look.robot = true;
    return look;
  }
};

TEST(SceneFeedTest, AFeedProvidingNothingElseGetsEveryDefault) {
  Kit kit;
  kit.colorHex = 0xFF2E88;
  kit.pattern = JerseyPattern::checker();
  BareFeed feed(kit);
  SceneFeed& scene = feed;

  EXPECT_EQ(scene.sceneLive(), std::nullopt);
  EXPECT_EQ(scene.sceneRace(), std::nullopt);
  EXPECT_FALSE(scene.sceneMarksStages());
  EXPECT_EQ(scene.sceneGantry(), std::nullopt);
  EXPECT_EQ(scene.youLook(), RiderLook(kit));
  // The music mood and the built world are taken and ignored.
  scene.sceneMusic(ThemeMusic::dark);
  scene.sceneMusic(std::nullopt);
  scene.sceneWorldBuilt();

  // A feed's own look replaces the kit's wherever the scene asks.
  RobotFeed robot(kit);
  EXPECT_TRUE(static_cast<SceneFeed&>(robot).youLook().robot);
}

TEST(SceneFeedTest, FirstWorldFlagIsKeptInTheDefaults) {
  MemoryDefaultsStore store;
  EXPECT_FALSE(SceneFeed::worldBuiltBefore(store));
  ASSERT_TRUE(SceneFeed::recordWorldBuilt(store));
  EXPECT_EQ(store.boolean("rivok.firstRun.world"), std::optional<bool>(true));
  EXPECT_TRUE(SceneFeed::worldBuiltBefore(store));
}

// Records what the photo writer was asked for.
class RecordingPicture : public ScenePicture {
 public:
  using ScenePicture::jpeg;

  PixelSize pixelSize(double) const override { return {1000, 500}; }
  std::optional<Data> jpeg(double longestSide, const std::optional<SceneOverlay>& overlay) const override {
    askedSide = longestSide;
    askedWithOverlay = overlay.has_value();
    return Data{0xFF, 0xD8};
  }

  mutable double askedSide = 0;
  mutable bool askedWithOverlay = true;
};

TEST(ScenePictureTest, JpegWithoutOverlayForwardsTheSide) {
  RecordingPicture picture;
  const ScenePicture& photo = picture;
  EXPECT_EQ(photo.jpeg(2000), std::optional<Data>(Data{0xFF, 0xD8}));
  EXPECT_EQ(picture.askedSide, 2000);
  EXPECT_FALSE(picture.askedWithOverlay);
}

TEST(ScenePictureTest, OverlayPictureIsDrawableOnlyWhenItsPixelsFitItsSize) {
  struct Case {
    const char* name;
    int width;
    int height;
    std::size_t bytes;
    bool drawable;
  };
  const std::vector<Case> cases = {
      {"2 by 3", 2, 3, 24, true},
      {"a byte short", 2, 3, 23, false},
      {"a pixel over", 2, 3, 28, false},
      {"no width", 0, 3, 0, false},
      {"negative sides", -2, -3, 24, false},
      {"huge sides, no pixels", 1 << 30, 1 << 30, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SceneOverlay::Picture picture{c.width, c.height, std::vector<std::uint8_t>(c.bytes)};
    EXPECT_EQ(picture.isDrawable(), c.drawable);
  }
}

}  // namespace
}  // namespace rivok
