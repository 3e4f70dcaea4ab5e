#include "RivokCore/Vocabulary/MapColour.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rivok {
namespace {

TEST(MapColour, ParseAcceptsOnlyHashAndSixHexDigits) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> colour;
  };
  const std::vector<Case> cases = {
      {"#000000", 0x000000},
      {"#ffffff", 0xFFFFFF},
      {"#A1b2C3", 0xA1B2C3},
      {"#0a0B0c", 0x0A0B0C},
      {"#fff", std::nullopt},      // three digits
      {"ffffff", std::nullopt},    // no hash
      {"#ffffff ", std::nullopt},  // trailing space
      {" #ffffff", std::nullopt},  // leading space
      {"#fffffff", std::nullopt},  // seven digits
      {"#gg0000", std::nullopt},   // not hexadecimal
      {"#-12345", std::nullopt},   // a sign is not a digit
      {"#0x1234", std::nullopt},
      {"", std::nullopt},
      {"#\xEF\xBC\x91"
       "234",
       std::nullopt},  // seven bytes, one digit full-width
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapColour::parse(c.text), c.colour) << c.text;
  }
}

TEST(MapColour, HexWritesLowerCaseLow24Bits) {
  EXPECT_EQ(MapColour::hex(0x000000), "#000000");
  EXPECT_EQ(MapColour::hex(0x0A0B0C), "#0a0b0c");
  EXPECT_EQ(MapColour::hex(0xABCDEF), "#abcdef");
  EXPECT_EQ(MapColour::hex(0xFF123456), "#123456");
  for (const std::uint32_t colour : {0x000001u, 0x7F80FFu, 0xFFFFFFu}) {
    EXPECT_EQ(MapColour::parse(MapColour::hex(colour)), colour);
  }
}

}  // namespace
}  // namespace rivok
