#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Maps/MapTextureBudget.hpp"
#include "RivokCore/Maps/MapWad.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

// The 24 bytes the PNG size reader looks at: signature and header chunk start.
Data budgetPngHead(std::uint32_t width, std::uint32_t height) {
  Data out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  appendBE(out, width);
  appendBE(out, height);
  return out;
}

std::string budgetRefusal(MapTextureBudget& budget, const Data& bytes, std::string_view name, bool ground,
                          bool sky = false, bool billboard = false) {
  const MapTextureBudget before = budget;
  try {
    if (billboard) {
      budget.admitPicture(bytes, name);
    } else {
      budget.admit(bytes, name, ground, sky);
    }
  } catch (const MapWadError& error) {
    EXPECT_EQ(budget, before) << "a refusal changed the budget";
    return error.message;
  }
  return "admitted";
}

TEST(MapTextureBudget, SizeRules) {
  const std::string square1024 = "textures are square, with power-of-two sides from 16 to 1024 px";
  const std::string square2048 = "textures are square, with power-of-two sides from 16 to 2048 px";
  const std::string sky =
      "a sky picture has power-of-two sides, 16\u20131024 px tall and as wide or wider, up to 2048 px";
  struct Case {
    std::int64_t w, h;
    bool ground, sky;
    std::string expected;  // empty when the size passes
  };
  const std::vector<Case> cases{
      {2048, 2048, true, false, ""},
      {2048, 2048, false, false, "is 2048\u00D72048 px: " + square1024},
      {4096, 4096, true, false, "is 4096\u00D74096 px: " + square2048},
      {2048, 1024, false, true, ""},
      {1024, 1024, false, true, ""},
      {2048, 2048, false, true, ""},
      {1024, 2048, false, true, "is 1024\u00D72048 px: " + sky},
      {4096, 1024, false, true, "is 4096\u00D71024 px: " + sky},
      {2048, 8, false, true, "is 2048\u00D78 px: " + sky},
      {2048, 1000, false, true, "is 2048\u00D71000 px: " + sky},
      {15, 15, false, false, "is 15\u00D715 px: " + square1024},
      {16, 16, false, false, ""},
      {100, 100, false, false, "is 100\u00D7100 px: " + square1024},
      {32, 16, false, false, "is 32\u00D716 px: " + square1024},
  };
  for (const Case& c : cases) {
    const auto problem = MapTextureBudget::problem(c.w, c.h, c.ground, c.sky);
    EXPECT_EQ(problem.value_or(""), c.expected)
        << c.w << "x" << c.h << " ground " << c.ground << " sky " << c.sky;
  }
  const std::string billboard = "a billboard's picture is 16\u20132048 px each way";
  EXPECT_EQ(MapTextureBudget::pictureProblem(100, 37), std::nullopt);
  EXPECT_EQ(MapTextureBudget::pictureProblem(2048, 16), std::nullopt);
  EXPECT_EQ(MapTextureBudget::pictureProblem(15, 100).value_or(""), "is 15\u00D7100 px: " + billboard);
  EXPECT_EQ(MapTextureBudget::pictureProblem(2049, 100).value_or(""), "is 2049\u00D7100 px: " + billboard);
}

TEST(MapTextureBudget, AdmitCountsAndRefuses) {
  MapTextureBudget budget(4 * 1'048'576);
  EXPECT_EQ(budget.admit(budgetPngHead(1024, 1024), "grass.png", false), (PNGHeader::Size{1024, 1024}));
  EXPECT_EQ(budget.used, 4 * 1'048'576);
  EXPECT_EQ(budgetRefusal(budget, budgetPngHead(16, 16), "dot.png", false),
            "textures/dot.png would take the map's textures to 4 MB decoded; at most 4 MB");
  EXPECT_EQ(budgetRefusal(budget, Data{1, 2, 3}, "odd.png", false), "textures/odd.png isn't a PNG");
  EXPECT_EQ(
      budgetRefusal(budget, budgetPngHead(100, 100), "big.png", true),
      "textures/big.png is 100\u00D7100 px: textures are square, with power-of-two sides from 16 to 2048 px");

  budget.release(1024);
  EXPECT_EQ(budget.used, 0);
  budget.admitPicture(budgetPngHead(100, 37), "sign.png");
  EXPECT_EQ(budget.used, 100 * 37 * 4);
  budget.release(2048, 2048);  // more than is used
  EXPECT_EQ(budget.used, 0);

  // A JPEG passes as a billboard picture but never as a texture.
  const Data jpeg = readFileBounded(testing::testDataDir() / "pictures" / "baseline.jpg", 1 << 20);
  EXPECT_EQ(budgetRefusal(budget, jpeg, "board.jpg", false), "textures/board.jpg isn't a PNG");
  EXPECT_EQ(budget.admitPicture(jpeg, "board.jpg"), (PNGHeader::Size{37, 21}));
  EXPECT_EQ(budget.used, 37 * 21 * 4);
  EXPECT_EQ(budgetRefusal(budget, budgetPngHead(15, 100), "thin.png", false, false, true),
            "billboards/thin.png is 15\u00D7100 px: a billboard's picture is 16\u20132048 px each way");
  EXPECT_EQ(budgetRefusal(budget, Data{0xFF, 0xD8, 0xFF}, "cut.jpg", false, false, true),
            "billboards/cut.jpg isn't a JPEG or a PNG");

  // Megabytes are grouped for the reader.
  MapTextureBudget large(std::int64_t{1'048'576} * 2000);
  large.used = large.limit;
  EXPECT_EQ(budgetRefusal(large, budgetPngHead(16, 16), "x.png", false),
            "textures/x.png would take the map's textures to 2,000 MB decoded; at most 2,000 MB");
  EXPECT_EQ(MapTextureBudget::bytes(2048), 16'777'216);
}

TEST(PictureHeader, JpegFilesFromAnEncoder) {
  struct Case {
    const char* file;
    PNGHeader::Size size;
  };
  for (const Case& c : {Case{"baseline.jpg", {37, 21}}, Case{"progressive.jpg", {40, 17}},
                        Case{"app1.jpg", {37, 21}}, Case{"fill.jpg", {37, 21}}}) {
    const Data bytes = readFileBounded(testing::testDataDir() / "pictures" / c.file, 1 << 20);
    EXPECT_EQ(PictureHeader::size(bytes), std::optional(c.size)) << c.file;
    // Cut off just before the frame's size bytes: no size.
    const Data cut(bytes.begin(), bytes.begin() + 24);
    EXPECT_EQ(PictureHeader::size(cut), std::nullopt) << c.file;
  }
  EXPECT_EQ(PictureHeader::size(budgetPngHead(300, 2)), (PNGHeader::Size{300, 2}));
  EXPECT_EQ(PictureHeader::size(budgetPngHead(0, 2)), std::nullopt);
}

TEST(PictureHeader, HandBuiltJpegWalks) {
  // SOI, then segments; a frame marker carries height then width.
  const Data sof0{0xFF, 0xC0, 0, 17, 8, 0, 21, 0, 37, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1};
  auto jpeg = [](std::initializer_list<Data> parts) {
    Data out{0xFF, 0xD8};
    for (const Data& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  const Data dht{0xFF, 0xC4, 0, 4, 0, 0};  // C4 is not a frame, even in the frame range
  const Data sos{0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 0x3F, 0};
  const Data restart{0xFF, 0xD0};
  struct Case {
    const char* what;
    Data bytes;
    std::optional<PNGHeader::Size> size;
  };
  const std::vector<Case> cases{
      {"frame alone", jpeg({sof0}), PNGHeader::Size{37, 21}},
      {"huffman table and restart marker before", jpeg({dht, restart, sof0}), PNGHeader::Size{37, 21}},
      {"scan before the frame", jpeg({sos, sof0}), std::nullopt},
      {"length below 2", jpeg({Data{0xFF, 0xE0, 0, 1, 0, 0, 0, 0, 0, 0}, sof0}), std::nullopt},
      {"no marker byte", jpeg({Data{0x00, 0xE0, 0, 4, 0, 0}, sof0}), std::nullopt},
      {"zero width", jpeg({Data{0xFF, 0xC2, 0, 11, 8, 0, 21, 0, 0, 1, 1, 0x11, 0}}), std::nullopt},
      {"segment runs past the end", jpeg({Data{0xFF, 0xE1, 0xFF, 0xF0, 0, 0, 0, 0, 0, 0}, sof0}),
       std::nullopt},
      {"four bytes only", Data{0xFF, 0xD8, 0xFF, 0xC0}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PictureHeader::size(c.bytes), c.size) << c.what;

  // Only the first MiB is searched: comment segments of 65,537 bytes push
  // the frame to just inside it, then to just past it.
  auto behindComments = [&](int count) {
    Data out{0xFF, 0xD8};
    for (int i = 0; i < count; ++i) {
      out.insert(out.end(), {0xFF, 0xFE, 0xFF, 0xFF});
      out.resize(out.size() + 0xFFFD, 0);
    }
    out.insert(out.end(), sof0.begin(), sof0.end());
    return out;
  };
  EXPECT_EQ(PictureHeader::size(behindComments(15)), (PNGHeader::Size{37, 21}));
  EXPECT_EQ(PictureHeader::size(behindComments(16)), std::nullopt);
}

}  // namespace
}  // namespace rivok
