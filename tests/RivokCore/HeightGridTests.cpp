#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RivokCore/Maps/HeightGrid.hpp"
#include "RivokPlatform/Compression/Deflate.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

namespace fs = std::filesystem;

fs::path heightsDir() {
  return testing::testDataDir() / "heights";
}

Data readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put32(Data& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

const Data kSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

Data chunk(std::string_view type, const Data& data, bool goodCrc = true) {
  Data out;
  put32(out, static_cast<std::uint32_t>(data.size()));
  Data typed = toData(type);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  put32(out, crc32(typed) ^ (goodCrc ? 0u : 1u));
  return out;
}

Data ihdr(std::uint32_t w, std::uint32_t h, std::uint8_t depth = 8, std::uint8_t colour = 0,
          std::uint8_t compression = 0, std::uint8_t filter = 0, std::uint8_t interlace = 0) {
  Data d;
  put32(d, w);
  put32(d, h);
  d.insert(d.end(), {depth, colour, compression, filter, interlace});
  return chunk("IHDR", d);
}

std::uint32_t adler(const Data& raw) {
  std::uint32_t a = 1, b = 0;
  for (auto byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

Data zlibOf(const Data& raw) {
  Data z = {0x78, 0x9C};
  Data deflated = *rawDeflate(raw);
  z.insert(z.end(), deflated.begin(), deflated.end());
  put32(z, adler(raw));
  return z;
}

Data png(std::initializer_list<Data> chunks) {
  Data out = kSignature;
  for (const Data& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

// A valid 3 × 2 8-bit picture's raw rows (filter None).
const Data kRaw3x2 = {0, 10, 20, 30, 0, 40, 50, 60};
const Data kIend = chunk("IEND", {});

std::string refusal(const Data& bytes, std::int64_t maxSide = HeightGrid::maxSide) {
  try {
    HeightGrid::decodePNG(bytes, maxSide);
  } catch (const HeightGrid::PNGError& e) {
    return e.description;
  }
  return "(accepted)";
}

// The generator that made the pictures under data/heights.
std::uint16_t expected8(int c, int r) {
  return static_cast<std::uint16_t>(((c * 37 + r * 91 + c * r * 13 + (c * c * r) % 7) % 256) * 257);
}
std::uint16_t expected16(int c, int r) {
  return static_cast<std::uint16_t>((c * 4099 + r * 30011 + c * r * 977 + (c * c * r * r) % 251) % 65536);
}

struct Fixture {
  const char* file;
  int depth;
  int width;
  int height;
};

class HeightPngFixtureTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(HeightPngFixtureTest, DecodesPictureMadeElsewhere) {
  const Fixture f = GetParam();
  const Data bytes = readFile(heightsDir() / f.file);
  ASSERT_FALSE(bytes.empty()) << f.file;
  const HeightGrid::Decoded d = HeightGrid::decodePNG(bytes, HeightGrid::maxSide);
  ASSERT_EQ(d.width, f.width);
  ASSERT_EQ(d.height, f.height);
  ASSERT_EQ(d.samples.size(), static_cast<std::size_t>(f.width * f.height));
  for (int r = 0; r < f.height; ++r) {
    for (int c = 0; c < f.width; ++c) {
      const std::uint16_t want = f.depth == 8 ? expected8(c, r) : expected16(c, r);
      ASSERT_EQ(d.samples[static_cast<std::size_t>(r * f.width + c)], want)
          << f.file << " column " << c << " row " << r;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachFilterAndDepth, HeightPngFixtureTest,
    ::testing::Values(Fixture{"grey8-none.png", 8, 9, 7}, Fixture{"grey8-sub.png", 8, 9, 7},
                      Fixture{"grey8-up.png", 8, 9, 7}, Fixture{"grey8-average.png", 8, 9, 7},
                      Fixture{"grey8-paeth.png", 8, 9, 7}, Fixture{"grey16-none.png", 16, 9, 7},
                      Fixture{"grey16-sub.png", 16, 9, 7}, Fixture{"grey16-up.png", 16, 9, 7},
                      Fixture{"grey16-average.png", 16, 9, 7}, Fixture{"grey16-paeth.png", 16, 9, 7},
                      // several image data chunks, rows cycling through all five filters
                      Fixture{"grey8-mixed-split.png", 8, 33, 21},
                      Fixture{"grey16-mixed-split.png", 16, 33, 21},
                      // text before the header, ancillary chunks between the image data chunks
                      Fixture{"grey8-split-gaps.png", 8, 33, 21}));

struct Refusal {
  const char* name;
  Data bytes;
  std::string message;
};

TEST(HeightPngTest, RefusesWithOneSentence) {
  const Data z = zlibOf(kRaw3x2);
  const Data good = png({ihdr(3, 2), chunk("IDAT", z), kIend});
  ASSERT_EQ(refusal(good), "(accepted)");

  Data runsPast = png({ihdr(3, 2)});
  put32(runsPast, 13);
  runsPast.insert(runsPast.end(), {'I', 'D', 'A', 'T', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  Data cutDeflate(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(z.size() / 2));
  put32(cutDeflate, 0);  // keeps 4 bytes to drop as the checksum
  Data extraByte = kRaw3x2;
  extraByte.push_back(0);
  Data presetDictionary = z;
  presetDictionary[1] = 0xBC;  // 0x78BC is a multiple of 31 with the dictionary bit set
  Data badHeaderCheck = z;
  badHeaderCheck[1] = 0x9D;
  Data unknownFilter = kRaw3x2;
  unknownFilter[4] = 5;

  const std::vector<Refusal> table = {
      {"empty", {}, "isn't a PNG"},
      {"signature only", kSignature, "isn't a PNG"},
      {"wrong signature", Data{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x00, 0}, "isn't a PNG"},
      {"short chunk", png({Data{0, 0, 0}}), "ends early"},
      {"runs past end", runsPast, "a chunk runs past the end of the file"},
      {"header CRC", png({chunk("IHDR", Data(13, 0), false)}),
       "its IHDR chunk's CRC is wrong (the file is damaged)"},
      {"ancillary CRC", png({ihdr(3, 2), chunk("tEXt", toData("a\0b"), false), chunk("IDAT", z), kIend}),
       "its tEXt chunk's CRC is wrong (the file is damaged)"},
      {"header length", png({chunk("IHDR", Data(12, 0))}), "its header is wrong"},
      {"second header", png({ihdr(3, 2), ihdr(3, 2)}), "its header is wrong"},
      {"grey and alpha at 4 bits", png({ihdr(3, 2, 4, 4)}),
       "isn't greyscale (it must be a greyscale PNG with no alpha)"},
      {"palette colour", png({ihdr(3, 2, 8, 3)}),
       "isn't greyscale (it must be a greyscale PNG with no alpha)"},
      {"depth 4", png({ihdr(3, 2, 4)}), "must have 8 or 16 bits a sample (it has 4)"},
      {"compression", png({ihdr(3, 2, 8, 0, 1)}),
       "uses a compression or filter method PNG doesn't define"},
      {"filter method", png({ihdr(3, 2, 8, 0, 0, 1)}),
       "uses a compression or filter method PNG doesn't define"},
      {"interlaced", png({ihdr(3, 2, 8, 0, 0, 0, 1)}), "is interlaced (save it without interlacing)"},
      {"side 4097", png({ihdr(4097, 10)}), "is 4097 \u00D7 10: each side must be 2 to 4096 samples"},
      {"side 1", png({ihdr(1, 300)}), "is 1 \u00D7 300: each side must be 2 to 4096 samples"},
      {"huge side", png({ihdr(0xFFFFFFFF, 2)}),
       "is 4294967295 \u00D7 2: each side must be 2 to 4096 samples"},
      {"data before header", png({chunk("IDAT", z), ihdr(3, 2)}),
       "its image data comes before its header"},
      {"palette chunk", png({ihdr(3, 2), chunk("PLTE", Data(3, 0)), chunk("IDAT", z), kIend}),
       "has a chunk (PLTE) a greyscale PNG doesn't"},
      {"foreign critical chunk", png({ihdr(3, 2), chunk("QUUX", {}), chunk("IDAT", z), kIend}),
       "has a chunk (QUUX) a greyscale PNG doesn't"},
      {"invalid UTF-8 type is ancillary", png({ihdr(3, 2), chunk("\xC0QUX", {}, false)}),
       "its \xEF\xBF\xBDQUX chunk's CRC is wrong (the file is damaged)"},
      {"no end chunk", png({ihdr(3, 2), chunk("IDAT", z)}), "ends early"},
      {"end before header", png({kIend}), "ends early"},
      {"no image data", png({ihdr(3, 2), chunk("IDAT", Data{0x78, 0x9C, 3, 0, 0, 0}), kIend}),
       "has no image data"},
      {"not zlib", png({ihdr(3, 2), chunk("IDAT", badHeaderCheck), kIend}),
       "its image data isn't a zlib stream"},
      {"preset dictionary", png({ihdr(3, 2), chunk("IDAT", presetDictionary), kIend}),
       "its image data isn't a zlib stream"},
      {"truncated stream", png({ihdr(3, 2), chunk("IDAT", cutDeflate), kIend}),
       "its image data doesn't inflate to its 3 \u00D7 2 samples"},
      {"one byte too many", png({ihdr(3, 2), chunk("IDAT", zlibOf(extraByte)), kIend}),
       "its image data doesn't inflate to its 3 \u00D7 2 samples"},
      {"unknown filter", png({ihdr(3, 2), chunk("IDAT", zlibOf(unknownFilter)), kIend}),
       "row 1 has an unknown filter (5)"},
  };
  for (const Refusal& r : table) {
    EXPECT_EQ(refusal(r.bytes), r.message) << r.name;
  }
  // The largest side is the caller's.
  EXPECT_EQ(refusal(good, 2), "is 3 \u00D7 2: each side must be 2 to 2 samples");
}

TEST(HeightPngTest, RefusesImageDataOver64MiB) {
  const Data half(std::size_t{1} << 25, 0);
  const Data first = chunk("IDAT", half);
  const Data bytes = png({ihdr(3, 2), first, first, chunk("IDAT", Data{0}), kIend});
  EXPECT_EQ(refusal(bytes), "its image data is too big");
}

TEST(HeightPngTest, AcceptsWhatTheReaderLeavesAlone) {
  Data wrongAdler = zlibOf(kRaw3x2);
  wrongAdler.back() ^= 0xFF;
  Data withTrailer = png({ihdr(3, 2), chunk("IDAT", wrongAdler), kIend});
  withTrailer.insert(withTrailer.end(), {'j', 'u', 'n', 'k'});
  const HeightGrid::Decoded d = HeightGrid::decodePNG(withTrailer, HeightGrid::maxSide);
  EXPECT_EQ(d.width, 3);
  EXPECT_EQ(d.height, 2);
  EXPECT_EQ(d.samples, (std::vector<std::uint16_t>{2570, 5140, 7710, 10280, 12850, 15420}));

  // 8-bit 0, 128 and 255 spread over the whole 16-bit range; 2 × 2 is the smallest picture.
  const Data raw = {0, 0, 128, 0, 255, 1};
  const Data tiny = png({ihdr(2, 2), chunk("IDAT", zlibOf(raw)), kIend});
  EXPECT_EQ(HeightGrid::decodePNG(tiny, HeightGrid::maxSide).samples,
            (std::vector<std::uint16_t>{0, 32896, 65535, 257}));
}

TEST(HeightPngTest, LargestSideDecodes) {
  const std::vector<std::uint16_t> samples(std::size_t{4096} * 4096, 777);
  const Data bytes = HeightGrid::encodePNG(4096, 4096, samples);
  const HeightGrid::Decoded d = HeightGrid::decodePNG(bytes, HeightGrid::maxSide);
  EXPECT_EQ(d.width, 4096);
  EXPECT_EQ(d.height, 4096);
  EXPECT_EQ(d.samples, samples);
}

std::vector<std::uint16_t> patterned(int w, int h) {
  std::vector<std::uint16_t> s;
  std::uint32_t x = 12345;
  for (int i = 0; i < w * h; ++i) {
    x = x * 1103515245u + 12345u;
    s.push_back(static_cast<std::uint16_t>(x >> 12));
  }
  return s;
}

TEST(HeightPngTest, WriterRoundTripsAndWritesOneKindOfFile) {
  for (auto [w, h] : {std::pair{2, 2}, std::pair{5, 3}, std::pair{64, 17}}) {
    const std::vector<std::uint16_t> samples = patterned(w, h);
    const Data bytes = HeightGrid::encodePNG(w, h, samples);
    const HeightGrid::Decoded d = HeightGrid::decodePNG(bytes, HeightGrid::maxSide);
    EXPECT_EQ(d.width, w);
    EXPECT_EQ(d.height, h);
    EXPECT_EQ(d.samples, samples);

    // Signature, IHDR (16-bit grey), one IDAT, IEND, nothing else; every row Sub.
    ASSERT_TRUE(std::equal(kSignature.begin(), kSignature.end(), bytes.begin()));
    std::vector<std::string> types;
    Data idat;
    for (std::size_t p = 8; p + 12 <= bytes.size();) {
      const std::uint32_t length = readBE<std::uint32_t>(bytes, static_cast<std::ptrdiff_t>(p));
      types.push_back(toString(ByteView(bytes).subspan(p + 4, 4)));
      if (types.back() == "IDAT") idat.assign(bytes.begin() + static_cast<std::ptrdiff_t>(p + 8),
                                              bytes.begin() + static_cast<std::ptrdiff_t>(p + 8 + length));
      p += length + 12;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(bytes[24], 16);
    EXPECT_EQ(bytes[25], 0);
    ASSERT_GE(idat.size(), 6u);
    EXPECT_EQ(idat[0], 0x78);
    EXPECT_EQ(idat[1], 0x9C);
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 2 + 1;
    const auto raw = rawInflate(ByteView(idat).subspan(2, idat.size() - 6),
                                static_cast<std::int64_t>(rowBytes * static_cast<std::size_t>(h)));
    ASSERT_TRUE(raw.has_value());
    for (int r = 0; r < h; ++r) EXPECT_EQ((*raw)[static_cast<std::size_t>(r) * rowBytes], 1) << r;
    EXPECT_EQ(readBE<std::uint32_t>(idat, static_cast<std::ptrdiff_t>(idat.size() - 4)), adler(*raw));
  }
}

TEST(HeightPngTest, WrittenFilePassesPngcheck) {
  if (std::system("command -v pngcheck >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pngcheck is not installed";
  }
  const fs::path path = fs::temp_directory_path() /
                        ("rivok-heights-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                         "-" + std::to_string(reinterpret_cast<std::uintptr_t>(&path)) + ".png");
  const Data bytes = HeightGrid::encodePNG(31, 9, patterned(31, 9));
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const int status = std::system(("pngcheck -q '" + path.string() + "' >/dev/null 2>&1").c_str());
  fs::remove(path);
  EXPECT_EQ(status, 0);
}

TEST(HeightPngTest, HeaderPeeks) {
  const Data bytes = HeightGrid::encodePNG(300, 2, std::vector<std::uint16_t>(600, 0));
  const ByteView view(bytes);
  EXPECT_EQ(HeightGrid::pngHeader(view.first(29)), (HeightGrid::Header{300, 2, 16, 0}));
  EXPECT_EQ(HeightGrid::pngHeader(view.first(28)), std::nullopt);
  EXPECT_EQ(PNGHeader::size(view.first(24)), (PNGHeader::Size{300, 2}));
  EXPECT_EQ(PNGHeader::size(view.first(23)), std::nullopt);

  // Depth and colour are reported, not judged.
  const Data odd = png({ihdr(0, 1048576, 3, 6)});
  EXPECT_EQ(HeightGrid::pngHeader(odd), (HeightGrid::Header{0, 1048576, 3, 6}));
  EXPECT_EQ(PNGHeader::size(odd), std::nullopt);
  EXPECT_EQ(PNGHeader::size(png({ihdr(1048576, 5)})), std::nullopt);
  EXPECT_EQ(PNGHeader::size(png({ihdr(1048575, 1)})), (PNGHeader::Size{1048575, 1}));
  EXPECT_EQ(PNGHeader::size(png({chunk("IHDX", Data(13, 0))})), std::nullopt);
  EXPECT_EQ(PNGHeader::size(png({chunk("IHDR", Data(14, 0))})), std::nullopt);
}

HeightGrid grid3x2(double low, double high) {
  return HeightGrid{3, 2, {100, 200}, 10, low, high, {0, 1000, 2000, 3000, 4000, 8000}};
}

TEST(HeightGridTest, SamplesBilinearlyAndClampsAtTheEdges) {
  const HeightGrid g = grid3x2(0, 65535);  // a sample's value is its height
  EXPECT_EQ(g.lo(), (MapPoint{100, 200}));
  EXPECT_EQ(g.hi(), (MapPoint{120, 210}));
  EXPECT_EQ(g.bytes(), 12);
  EXPECT_DOUBLE_EQ(g.heightAtMetres(g.lo()), 0);
  EXPECT_DOUBLE_EQ(g.heightAtMetres(g.hi()), 8000);
  EXPECT_DOUBLE_EQ(g.heightAtMetres({500, 900}), 8000);   // beyond hi
  // Between samples the single-precision scaling may round in the last bit.
  EXPECT_NEAR(g.heightAtMetres({-50, 205}), 1500, 1e-3);   // left of origin: first column
  EXPECT_NEAR(g.heightAtMetres({115, -1e9}), 1500, 1e-3);  // above origin: first row
  EXPECT_NEAR(g.heightAtMetres({115, 205}), (1500.0 + 6000.0) / 2, 1e-3);
  // The last column is reached with a fraction of 1 from the cell before it.
  EXPECT_FLOAT_EQ(g.heightAt(2.0f, 0.5f), 5000.0f);
  EXPECT_FLOAT_EQ(g.heightAt(0.25f, 1.0f), 3250.0f);
  EXPECT_FLOAT_EQ(g.heightAt(-3.0f, 7.0f), 3000.0f);
  // Non-finite coordinates stay inside the grid.
  EXPECT_FLOAT_EQ(g.heightAt(std::numeric_limits<float>::quiet_NaN(), 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(g.heightAt(std::numeric_limits<float>::infinity(), 0.0f), 2000.0f);
}

TEST(HeightGridTest, MapsSampleValuesOntoTheHeightRange) {
  const HeightGrid flat = grid3x2(42.5, 42.5);
  EXPECT_DOUBLE_EQ(flat.heightAtMetres({111, 207}), 42.5);
  const HeightGrid g{2, 2, {0, 0}, 1, -100, 555.35, {0, 65535, 65535, 0}};
  EXPECT_FLOAT_EQ(g.heightAt(0, 0), -100.0f);
  EXPECT_FLOAT_EQ(g.heightAt(1, 0), 555.35f);
  EXPECT_FLOAT_EQ(g.heightAt(0.5f, 0.5f), static_cast<float>(32767.5f * 655.35f / 65535.0f - 100.0f));
}

TEST(HeightGridTest, FromPngPlacesTheDecodedGrid) {
  const Data bytes = HeightGrid::encodePNG(2, 2, {1, 2, 3, 4});
  const HeightGrid g = HeightGrid::fromPNG({5, 6}, 2.5, -1, 1, bytes);
  EXPECT_EQ(g, (HeightGrid{2, 2, {5, 6}, 2.5, -1, 1, {1, 2, 3, 4}}));
  EXPECT_THROW(HeightGrid::fromPNG({}, 1, 0, 1, Data{1, 2, 3}), HeightGrid::PNGError);
}

}  // namespace
}  // namespace rivok
