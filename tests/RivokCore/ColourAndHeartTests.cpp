#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Kit/ColourCode.hpp"
#include "RivokCore/Kit/HeartTrace.hpp"
#include "Support/LocalizedTexts.hpp"

namespace rivok {
namespace {

// MARK: Colour codes

TEST(ColourCode, ParseTable) {
  using P = ColourCode::Problem;
  struct Case {
    std::string text;
    ColourCode::Parsed expected;
  };
  const std::vector<Case> cases{
      {"  #22E4ff \n", 0x22E4FFu},
      {"22e4ff", 0x22E4FFu},
      {"\u3000#22E4FF\u00A0", 0x22E4FFu},  // Unicode spaces trimmed too
      {"#abc", 0xAABBCCu},
      {"abc", P::notACode},
      {"#", P::notACode},
      {"", P::empty},
      {" \n\t ", P::empty},
      {"#12345", P::notACode},
      {"#1234567", P::notACode},
      {"#12345g", P::notACode},
      {"# 12345", P::notACode},
      {"RGB(34, 228, 255)", 0x22E4FFu},
      {"rgb ( 34 ,228,255 )", 0x22E4FFu},
      {"rgb(\t34,\t228 ,255)", 0x22E4FFu},
      {"rgb(256, 0, 0)", P::outOfRange},
      {"rgb(-1, 0, 0)", P::outOfRange},
      {"rgb(0010, 0, 0)", P::outOfRange},
      {"rgb(99999999999999999999, 0, 0)", P::outOfRange},
      {"rgb(-0, -000, 0)", 0x000000u},
      {"rgb(007, 0, 0)", 0x070000u},
      {"rgb(300, x, 0)", P::notACode},
      {"rgb(1, 2)", P::notACode},
      {"rgb(1, 2, 3, 4)", P::notACode},
      {"rgb(1,,3)", P::notACode},
      {"rgb(-, 2, 3)", P::notACode},
      {"rgb(+1, 2, 3)", P::notACode},
      {"rgb(1.5, 2, 3)", P::notACode},
      {"rgb(1 0, 2, 3)", P::notACode},
      {"rgb(1, 2, 3) ", 0x010203u},
      {"rgb(1, 2, 3)x", P::notACode},
      {"rgba(1, 2, 3)", P::notACode},
      {"rgb", P::notACode},
      {"rgb(", P::notACode},
      {"rgb()", P::notACode},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColourCode::parse(c.text), c.expected) << '"' << c.text << '"';
    const auto* colour = std::get_if<std::uint32_t>(&c.expected);
    EXPECT_EQ(ColourCode::colour(c.text), colour ? std::optional<std::uint32_t>(*colour) : std::nullopt);
  }
}

TEST(ColourCode, WrittenFormsAndComponents) {
  EXPECT_EQ(ColourCode::hex(0xFF22E4FF), "#22E4FF");
  EXPECT_EQ(ColourCode::hex(0x00000A), "#00000A");
  EXPECT_EQ(ColourCode::rgb(0x010203), "rgb(1, 2, 3)");
  EXPECT_EQ(ColourCode::rgb(0x22E4FF), "rgb(34, 228, 255)");
  EXPECT_EQ(ColourCode::bytes(0x22E4FF), (ColourCode::Bytes{34, 228, 255}));
  EXPECT_EQ(ColourCode::components(0xFF0033), (ColourCode::Components{1.0, 0.0, 51 / 255.0}));
  EXPECT_EQ(ColourCode::colour(0.5, 1.5, -1), 0x80FF00u);
  EXPECT_EQ(ColourCode::colour(std::nan(""), 0.2, 1), 0x0033FFu);
  for (std::uint32_t colour : {0x000000u, 0x22E4FFu, 0x7A4A32u, 0xFFFFFFu}) {
    const auto c = ColourCode::components(colour);
    EXPECT_EQ(ColourCode::colour(c.red, c.green, c.blue), colour);
    EXPECT_EQ(ColourCode::colour(ColourCode::hex(colour)), colour);
    EXPECT_EQ(ColourCode::colour(ColourCode::rgb(colour)), colour);
  }
}

class ColourCodeTexts : public testing::LocalizedTextsTest {};

TEST_F(ColourCodeTexts, ProblemMessages) {
  using P = ColourCode::Problem;
  EXPECT_EQ(ColourCode::message(P::empty), ColourCode::message(P::notACode));
  expectTexts({
      {[] { return ColourCode::message(P::notACode); }, "Not a colour code. Type #RRGGBB or rgb(R, G, B)."},
      {[] { return ColourCode::message(P::outOfRange); }, "R, G and B each go from 0 to 255."},
  });
}

// MARK: Heart trace

TEST(HeartTrace, Zones) {
  EXPECT_EQ(HeartTrace::zone(113, 190), 1);
  EXPECT_EQ(HeartTrace::zone(114, 190), 2);
  EXPECT_EQ(HeartTrace::zone(134, 190), 3);
  EXPECT_EQ(HeartTrace::zone(153, 190), 4);
  EXPECT_EQ(HeartTrace::zone(171, 190), 5);
  EXPECT_EQ(HeartTrace::zone(60, 0), 5);
  EXPECT_EQ(HeartTrace::zone(std::nan(""), 190), 1);
  EXPECT_EQ(HeartTrace::zoneSeconds({std::nullopt, 0, 100, 180, -5}, 200),
            (std::array<double, 5>{1, 0, 0, 0, 1}));
}

std::vector<std::optional<int>> steadyHeart(std::size_t count, int bpm) {
  return std::vector<std::optional<int>>(count, bpm);
}

TEST(HeartTrace, Drift) {
  // All usable: a tenth is cut as warm-up, and 1,200 pairs are needed.
  EXPECT_EQ(HeartTrace::drift(std::vector<int>(1'332, 200), steadyHeart(1'332, 140)), std::nullopt);
  EXPECT_EQ(HeartTrace::drift(std::vector<int>(1'333, 200), steadyHeart(1'333, 140)), 0.0);
  // Unequal lengths use the shorter.
  EXPECT_EQ(HeartTrace::drift(std::vector<int>(2'000, 200), steadyHeart(1'332, 140)), std::nullopt);

  // Heart rates of 40 are not usable; 41 are.
  EXPECT_EQ(HeartTrace::drift(std::vector<int>(1'400, 200), steadyHeart(1'400, 40)), std::nullopt);
  EXPECT_EQ(HeartTrace::drift(std::vector<int>(1'400, 200), steadyHeart(1'400, 41)), 0.0);

  // Heart rate up by a quarter in the second half: power per beat falls by 20 %.
  const std::size_t n = 3'000;
  std::vector<std::optional<int>> heart = steadyHeart(n, 120);
  for (std::size_t i = n / 10 + (n - n / 10) / 2; i < n; ++i) heart[i] = 150;
  heart[n / 2] = std::nullopt;  // a gap only drops its sample
  const auto drift = HeartTrace::drift(std::vector<int>(n, 240), heart);
  ASSERT_TRUE(drift);
  EXPECT_NEAR(*drift, 20.0, 0.1);

  std::vector<int> zeroPower(n, 0);
  EXPECT_EQ(HeartTrace::drift(zeroPower, steadyHeart(n, 120)), std::nullopt);
}

TEST(HeartTrace, SteadyAndRecovery) {
  EXPECT_FALSE(HeartTrace::isSteady(0, 0));
  EXPECT_TRUE(HeartTrace::isSteady(200, 216));
  EXPECT_FALSE(HeartTrace::isSteady(200, 216.1));

  std::vector<double> times;
  std::vector<std::optional<int>> heart;
  for (int t = 0; t <= 200; ++t) {
    times.push_back(t);
    heart.push_back(t <= 100 ? 150 : 130);
  }
  heart[95] = 172;   // the peak, inside the last ten seconds before the end at 100
  heart[89] = 190;   // too early to count
  heart[160] = 140;  // first reading at end + 60
  EXPECT_EQ(HeartTrace::recovery(times, heart, 100, 60), 32.0);
  heart[160] = std::nullopt;  // the next reading in the window is taken
  EXPECT_EQ(HeartTrace::recovery(times, heart, 100, 60), 42.0);
  for (int t = 160; t < 165; ++t) heart[static_cast<std::size_t>(t)] = std::nullopt;
  EXPECT_EQ(HeartTrace::recovery(times, heart, 100, 60), std::nullopt);
  EXPECT_EQ(HeartTrace::recovery({}, {}, 100, 60), std::nullopt);
  EXPECT_EQ(HeartTrace::recovery({1, 2}, {150}, 100, 60), std::nullopt);
}

}  // namespace
}  // namespace rivok
