#include "RivokPlatform/Bytes/ByteReader.hpp"
#include "RivokPlatform/Bytes/ByteWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace rivok {
namespace {

Data bytesOf(std::initializer_list<int> values) {
  Data out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

TEST(ByteWriter, FixedWidthFieldsAreBigEndian) {
  ByteWriter w(32);
  w.u8(0xAB);
  w.u16(0x1234);
  w.u32(1);
  w.u64(258);
  w.f32(1.0f);
  EXPECT_EQ(w.data, bytesOf({0xAB, 0x12, 0x34, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 2, 0x3F, 0x80, 0, 0}));
  ByteWriter nan;
  nan.f32(std::numeric_limits<float>::infinity());
  EXPECT_EQ(nan.data, bytesOf({0x7F, 0x80, 0, 0}));
}

TEST(ByteWriter, LengthPrefixedFieldsAreCutSilently) {
  ByteWriter w;
  w.shortBytes(Data(300, 7));
  ASSERT_EQ(w.data.size(), 256u);
  EXPECT_EQ(w.data[0], 0xFF);

  ByteWriter b;
  b.blob(Data(70000, 9));
  ASSERT_EQ(b.data.size(), 2u + 65535u);
  EXPECT_EQ(b.data[0], 0xFF);
  EXPECT_EQ(b.data[1], 0xFF);

  // 254 letters and a two-byte letter: cut inside the letter, so it no longer reads.
  ByteWriter s;
  s.string(std::string(254, 'a') + "\xC3\xA9");
  ASSERT_EQ(s.data.size(), 256u);
  EXPECT_EQ(s.data.back(), 0xC3);
  ByteReader r(s.data);
  EXPECT_EQ(r.string(), std::nullopt);
}

TEST(ByteReader, RoundTripsEveryField) {
  ByteWriter w;
  w.u8(1);
  w.u16(0xBEEF);
  w.u32(0xDEADBEEF);
  w.u64(0x0102030405060708ULL);
  w.f32(-2.5f);
  w.shortBytes(bytesOf({1, 2}));
  w.blob(bytesOf({3}));
  w.string("Grüße");
  w.bytes(bytesOf({9, 9}));
  ByteReader r(w.data);
  EXPECT_EQ(r.u8(), 1);
  EXPECT_EQ(r.u16(), 0xBEEF);
  EXPECT_EQ(r.u32(), 0xDEADBEEFu);
  EXPECT_EQ(r.u64(), 0x0102030405060708ULL);
  EXPECT_EQ(r.f32(), -2.5f);
  EXPECT_EQ(r.shortBytes(), bytesOf({1, 2}));
  EXPECT_EQ(r.blob(), bytesOf({3}));
  EXPECT_EQ(r.string(), "Grüße");
  EXPECT_EQ(r.rest(), bytesOf({9, 9}));
  EXPECT_TRUE(r.isAtEnd());
  EXPECT_EQ(r.rest(), Data{});
}

// Every read of a record cut at every length gives nothing without moving past the end.
TEST(ByteReader, EveryTruncationGivesNothing) {
  ByteWriter w;
  w.u8(1);
  w.u16(2);
  w.u32(3);
  w.u64(4);
  w.f32(5);
  w.shortBytes(bytesOf({6, 6, 6}));
  w.blob(bytesOf({7, 7}));
  w.string("eight");
  for (std::size_t cut = 0; cut < w.data.size(); ++cut) {
    Data part(w.data.begin(), w.data.begin() + static_cast<std::ptrdiff_t>(cut));
    ByteReader r(part);
    bool whole = r.u8() && r.u16() && r.u32() && r.u64() && r.f32() && r.shortBytes() && r.blob() &&
                 r.string();
    EXPECT_FALSE(whole) << "cut at " << cut;
    EXPECT_LE(r.at(), part.size());
    EXPECT_GE(r.remaining(), 0);
  }
}

TEST(ByteReader, FailedReadsLeaveThePositionAsDocumented) {
  Data one = bytesOf({0x12});
  ByteReader r(one);
  EXPECT_EQ(r.u16(), std::nullopt);
  EXPECT_EQ(r.at(), 0u);
  EXPECT_FALSE(r.isAtEnd());
  EXPECT_EQ(r.remaining(), 1);

  // A length that promises more than is there: the prefix stays consumed.
  Data shortData = bytesOf({5, 0x41, 0x42});
  ByteReader s(shortData);
  EXPECT_EQ(s.shortBytes(), std::nullopt);
  EXPECT_EQ(s.at(), 1u);

  Data emptyBlob = bytesOf({0, 0});
  ByteReader b(emptyBlob);
  EXPECT_EQ(b.blob(), Data{});

  Data none;
  ByteReader e(none);
  EXPECT_EQ(e.bytes(0), Data{});
  EXPECT_EQ(e.bytes(-1), std::nullopt);
  EXPECT_EQ(e.rest(), Data{});
}

// Little-endian fields are the big-endian ones with their bytes turned round,
// strings and length prefixes included; a cut field gives nothing in either order.
TEST(ByteReader, LittleEndianFieldsMirrorBigEndianOnes) {
  for (const ByteOrder order : {ByteOrder::bigEndian, ByteOrder::littleEndian}) {
    ByteWriter w(order);
    w.u16(0x0102);
    w.s16(-2);
    w.u32(0x03040506);
    w.u64(0x0708090A0B0C0D0EULL);
    w.blob(bytesOf({0xAA}));
    const Data expected = order == ByteOrder::bigEndian
                              ? bytesOf({1, 2, 0xFF, 0xFE, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 1, 0xAA})
                              : bytesOf({2, 1, 0xFE, 0xFF, 6, 5, 4, 3, 14, 13, 12, 11, 10, 9, 8, 7, 1, 0, 0xAA});
    EXPECT_EQ(w.data, expected);

    ByteReader r(w.data, order);
    EXPECT_EQ(r.u16(), 0x0102);
    EXPECT_EQ(r.s16(), -2);
    EXPECT_EQ(r.u32(), 0x03040506u);
    EXPECT_EQ(r.u64(), 0x0708090A0B0C0D0EULL);
    EXPECT_EQ(r.blob(), bytesOf({0xAA}));
    EXPECT_TRUE(r.isAtEnd());
  }
}

TEST(ByteReader, ThreeByteFieldsAndSkipsStopAtTheEnd) {
  const Data little = bytesOf({0x01, 0x02, 0x03, 0x04});
  ByteReader le(little, ByteOrder::littleEndian);
  EXPECT_EQ(le.u24(), 0x030201u);
  EXPECT_EQ(le.u24(), std::nullopt);
  EXPECT_EQ(le.at(), 3u);
  EXPECT_FALSE(le.skip(2));
  EXPECT_EQ(le.at(), 3u);
  EXPECT_TRUE(le.skip(1));
  EXPECT_TRUE(le.isAtEnd());
  EXPECT_TRUE(le.skip(0));

  ByteReader be(little);
  EXPECT_EQ(be.u24(), 0x010203u);
  EXPECT_EQ(be.s16(), std::nullopt);
}

// A writer started from bytes keeps them in front of what it writes.
TEST(ByteWriter, StartsAfterTheBytesItIsGiven) {
  ByteWriter w(ByteOrder::littleEndian, bytesOf({0x05}));
  w.s16(-300);
  EXPECT_EQ(w.data, bytesOf({0x05, 0xD4, 0xFE}));
}

TEST(ByteReader, NonFiniteFloatsAreRefusedButConsumed) {
  struct Case {
    Data bytes;
    bool reads;
  };
  const Case cases[] = {
      {bytesOf({0x7F, 0x80, 0, 0}), false},     // +inf
      {bytesOf({0xFF, 0x80, 0, 0}), false},     // -inf
      {bytesOf({0x7F, 0xC0, 0, 0}), false},     // NaN
      {bytesOf({0x7F, 0x7F, 0xFF, 0xFF}), true},  // largest finite
      {bytesOf({0x3F, 0x80, 0, 0}), true},
  };
  for (const auto& c : cases) {
    ByteReader r(c.bytes);
    EXPECT_EQ(r.f32().has_value(), c.reads);
    EXPECT_EQ(r.at(), 4u);
  }
  ByteReader big(cases[3].bytes);
  EXPECT_EQ(big.f32(), std::numeric_limits<float>::max());
}

TEST(ByteReader, StringsMustBeValidUtf8) {
  const Data cases[] = {
      bytesOf({2, 0xC0, 0x80}),        // overlong NUL
      bytesOf({3, 0xED, 0xA0, 0x80}),  // surrogate
      bytesOf({1, 0xFF}),
      bytesOf({4, 0xF4, 0x90, 0x80, 0x80}),  // above U+10FFFF
  };
  for (const auto& c : cases) {
    ByteReader r(c);
    EXPECT_EQ(r.string(), std::nullopt);
    EXPECT_EQ(r.at(), c.size());
  }
}

}  // namespace
}  // namespace rivok
