#include "RivokCore/Maps/CustomMapNet.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace rivok {
namespace {

const std::string kMap = "a7" + std::string(62, '0');

TEST(CustomMapNet, ParseNeedsOneAtARouteIdAndALowerHexMapID) {
  struct Case {
    std::string text;
    bool parses;
  };
  const Case cases[] = {
      {"kestrel-loop@" + kMap, true},
      {"k9@" + kMap, true},
      {std::string(40, 'r') + "@" + kMap, true},
      {std::string(41, 'r') + "@" + kMap, false},  // route id too long
      {"k@" + kMap, false},                        // route id too short
      {"@" + kMap, false},                         // empty route id
      {"-loop@" + kMap, false},                    // starts with "-"
      {"Loop@" + kMap, false},                     // upper-case route id
      {"loop@@" + kMap, false},                    // two "@", an empty piece between
      {"loop@" + kMap + "@x", false},              // three pieces
      {"loop" + kMap, false},                      // no "@"
      {"loop@", false},                            // empty map id
      {"loop@A7" + std::string(62, '0'), false},   // upper-case map id
      {"loop@" + kMap.substr(1), false},           // 63 characters
      {"loop@" + kMap + "0", false},               // 65 characters
      {"loop@g7" + std::string(62, '0'), false},   // not hexadecimal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = CustomMapNet::parse(c.text);
    EXPECT_EQ(parsed.has_value(), c.parses);
    if (parsed && c.parses) {
      EXPECT_EQ(parsed->mapID, kMap);
      EXPECT_EQ(CustomMapNet::name(parsed->route, parsed->mapID), c.text);
    }
  }
}

TEST(CustomMapNet, NameParsesBackToItsParts) {
  for (const std::string& route : {std::string("ab"), std::string("river-run-2"), std::string(40, 'z')}) {
    const auto parsed = CustomMapNet::parse(CustomMapNet::name(route, kMap));
    ASSERT_TRUE(parsed.has_value()) << route;
    EXPECT_EQ(*parsed, (CustomMapNet::Parsed{route, kMap}));
  }
}

TEST(CustomMapNet, MapIDIsSixtyFourLowerHexBytes) {
  EXPECT_TRUE(CustomMapNet::isMapID(std::string(64, 'f')));
  EXPECT_TRUE(CustomMapNet::isMapID(kMap));
  EXPECT_FALSE(CustomMapNet::isMapID(""));
  EXPECT_FALSE(CustomMapNet::isMapID(std::string(64, 'F')));
  EXPECT_FALSE(CustomMapNet::isMapID(std::string(62, '0') + "é"));  // 64 bytes, not hex
}

TEST(CustomMapNet, ChannelFromTheFirstByteOfTheMapID) {
  struct Case {
    std::string mapID;
    int channel;
  };
  const Case cases[] = {
      {"ff" + std::string(62, '0'), 127},
      {"40" + std::string(62, '0'), 64},
      {"zz" + std::string(62, '0'), 64},
      {kMap, 64 + (0xa7 & 63)},
      {"80", 64},
      {"3F", 127},  // any case reads as a byte
      {"7", 64},
      {"", 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mapID);
    const int channel = CustomMapNet::channel(c.mapID);
    EXPECT_EQ(channel, c.channel);
    EXPECT_TRUE(CustomMapNet::channels.contains(channel));
  }
}

}  // namespace
}  // namespace rivok
