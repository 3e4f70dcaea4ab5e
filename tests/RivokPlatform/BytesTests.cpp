#include "RivokPlatform/Bytes/Bytes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace rivok {
namespace {

TEST(BytesTest, HexWritesLowerCaseTwoDigitsPerByte) {
  EXPECT_EQ(hex(Data{0x00, 0xAB}), "00ab");
  EXPECT_EQ(hex(Data{}), "");
  EXPECT_EQ(hexBytes(Data{}), std::vector<std::string>{});
  EXPECT_EQ(hexBytes(Data{0, 255}), (std::vector<std::string>{"00", "ff"}));
}

TEST(BytesTest, DataFromHexReadsEitherCaseAndRefusesAnythingElse) {
  struct Case {
    const char* text;
    std::optional<Data> expected;
  };
  const Case cases[] = {
      {"0A0b", Data{0x0A, 0x0B}},
      {"", Data{}},
      {"ffFF00", Data{0xFF, 0xFF, 0x00}},
      {"abc", std::nullopt},   // odd length
      {"0x12", std::nullopt},  // prefix
      {"zz", std::nullopt},
      {"a ", std::nullopt},
      {"0g", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dataFromHex(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(BytesTest, HexRoundTripsEveryByteValue) {
  Data all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  EXPECT_EQ(dataFromHex(hex(all)), all);
}

TEST(BytesTest, DigestsMatchPublishedValues) {
  // FIPS 180-4 examples for "abc".
  EXPECT_EQ(hex(sha256(asBytes("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(sha1(asBytes("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(hex(sha256(ByteView{})),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(BytesTest, Crc32MatchesCheckValueAndChains) {
  EXPECT_EQ(rivok::crc32(asBytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(rivok::crc32(ByteView{}), 0u);
  // Feeding the running value back in continues the same checksum.
  EXPECT_EQ(rivok::crc32(asBytes("6789"), rivok::crc32(asBytes("12345"))), 0xCBF43926u);
}

TEST(BytesTest, Adler32MatchesKnownValues) {
  EXPECT_EQ(rivok::adler32(ByteView{}), 1u);
  EXPECT_EQ(rivok::adler32(asBytes("Wikipedia")), 0x11E60398u);
}

TEST(BytesTest, ReadBEGivesZeroOutsideTheBuffer) {
  const Data five{0x00, 0x00, 0x00, 0x00, 0x2A};
  EXPECT_EQ(readBE<std::uint32_t>(five, 1), 42u);
  EXPECT_EQ(readBE<std::uint32_t>(five, 2), 0u);   // only 3 bytes left
  EXPECT_EQ(readBE<std::uint32_t>(five, -1), 0u);
  EXPECT_EQ(readBE<std::uint32_t>(ByteView{}, 0), 0u);

  const Data counting{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
  EXPECT_EQ(readBE<std::uint8_t>(counting, 8), 0x09u);
  EXPECT_EQ(readBE<std::uint16_t>(counting, 7), 0x0809u);
  EXPECT_EQ(readBE<std::uint64_t>(counting, 1), 0x0203040506070809ull);
  EXPECT_EQ(readBE<std::uint64_t>(counting, 2), 0u);
}

TEST(BytesTest, AppendBEWritesMostSignificantByteFirst) {
  Data out;
  appendBE<std::uint16_t>(out, 0x1234);
  appendBE<std::uint32_t>(out, 1);
  appendBE<std::uint64_t>(out, 258);
  EXPECT_EQ(out, (Data{0x12, 0x34, 0x00, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0x01, 0x02}));
  EXPECT_EQ(readBE<std::uint64_t>(out, 6), 258u);
}

TEST(BytesTest, LittleEndianReadsAndWritesLeastSignificantByteFirst) {
  Data out;
  appendLE<std::uint16_t>(out, 0x1234);
  appendLE<std::uint32_t>(out, 0x04034B50);
  appendLE<std::uint64_t>(out, 258);
  EXPECT_EQ(out, (Data{0x34, 0x12, 0x50, 0x4B, 0x03, 0x04, 0x02, 0x01, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(readLE<std::uint16_t>(out, 0), 0x1234u);
  EXPECT_EQ(readLE<std::uint32_t>(out, 2), 0x04034B50u);
  EXPECT_EQ(readLE<std::uint64_t>(out, 6), 258u);
  EXPECT_EQ(readLE<std::uint8_t>(out, 1), 0x12u);
  // Outside the buffer, as for readBE.
  EXPECT_EQ(readLE<std::uint64_t>(out, 7), 0u);
  EXPECT_EQ(readLE<std::uint32_t>(out, -1), 0u);
  EXPECT_EQ(readLE<std::uint16_t>(ByteView{}, 0), 0u);
}

}  // namespace
}  // namespace rivok
