#include "RivokTrainers/Network/DirectConnect.hpp"

#include <gtest/gtest.h>

#include "Support/HexData.hpp"

namespace rivok {
namespace {

using testing::hexData;
namespace DC = DirectConnect;

Data dcJoin(std::initializer_list<Data> parts) {
  Data out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

constexpr std::string_view kBase2AD9 = "00002AD9 0000 1000 8000 00805F9B34FB";

TEST(DirectConnectFramer, CutsFramesHoweverTheBytesArrive) {
  const Data first = hexData("01 06 00 00 00 03 AA BB CC");
  const Data second = hexData("07 04 09 03 00 00");  // version byte is not checked
  Data stream = first;
  stream.insert(stream.end(), second.begin(), second.end());
  const std::vector<DC::Frame> expected{{6, 0, 0, hexData("AA BB CC")}, {4, 9, 3, {}}};

  DC::Framer together;
  EXPECT_EQ(together.append(stream), expected);
  EXPECT_TRUE(together.pending.empty());

  // One frame over three reads, the header itself split.
  DC::Framer split;
  EXPECT_TRUE(split.append(ByteView(first).first(3)).empty());
  EXPECT_TRUE(split.append(ByteView(first).subspan(3, 4)).empty());
  auto frames = split.append(ByteView(first).subspan(7));
  frames.push_back(split.append(second).at(0));
  EXPECT_EQ(frames, expected);
}

TEST(DirectConnectFramer, FiveBytesWaitAndTheSixthCompletesAnEmptyBody) {
  DC::Framer framer;
  EXPECT_TRUE(framer.append(hexData("01 01 02 00 00")).empty());
  EXPECT_EQ(framer.pending.size(), 5u);
  const auto frames = framer.append(hexData("00"));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], (DC::Frame{1, 2, 0, {}}));
  // A length larger than what arrived holds everything back.
  EXPECT_TRUE(framer.append(hexData("01 03 01 00 01 00 AA")).empty());
  EXPECT_EQ(framer.pending.size(), 7u);
}

TEST(DirectConnectFrames, BuildsRequests) {
  EXPECT_EQ(DC::frame(1, 7, {}), hexData("01 01 07 00 00 00"));
  EXPECT_EQ(DC::notifyFrame("2AD2", 3), hexData("01 05 03 00 00 11 00002AD2 0000 1000 8000 00805F9B34FB 01"));
  EXPECT_EQ(DC::writeFrame(hexData("00"), "2AD9", 255),
            dcJoin({hexData("01 04 FF 00 00 11"), hexData(kBase2AD9), hexData("00")}));
  const Data big(300, 0x55);
  const Data built = DC::frame(4, 0, big);
  EXPECT_EQ(built[4], 0x01);
  EXPECT_EQ(built[5], 0x2C);
}

TEST(DirectConnectUUID, TextToWireBytes) {
  const Data base = hexData(kBase2AD9);
  EXPECT_EQ(DC::uuidBytes("2AD9"), base);
  EXPECT_EQ(DC::uuidBytes("2ad9"), base);
  EXPECT_EQ(DC::uuidBytes("00002AD9"), base);
  EXPECT_EQ(DC::uuidBytes("00002ad9-0000-1000-8000-00805f9b34fb"), base);
  EXPECT_EQ(DC::uuidBytes("ZZ26"), hexData("000000 26 0000 1000 8000 00805F9B34FB"));
  EXPECT_EQ(DC::uuidBytes("A"), Data{});
  EXPECT_EQ(DC::uuidBytes("ABC"), hexData("AB"));  // a last single digit is dropped
}

TEST(DirectConnectUUID, WireBytesToText) {
  struct Case {
    std::string hex;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases{
      {"00002A37 0000 1000 8000 00805F9B34FB", "2A37"},
      {"12342A37 0000 1000 8000 00805F9B34FB", "12342A37-0000-1000-8000-00805F9B34FB"},
      {"d273f680 d548 419d b9d1 fa0472345229", "D273F680-D548-419D-B9D1-FA0472345229"},
      {"00002A37 0000 1000 8000 00805F9B34", std::nullopt},
      {"00002A37 0000 1000 8000 00805F9B34FB 00", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DC::uuidText(hexData(c.hex)), c.text) << c.hex;
  EXPECT_EQ(DC::hex(hexData("0A ff")), (std::vector<std::string>{"0A", "FF"}));
}

TEST(DirectConnectUUID, StrictHex) {
  EXPECT_EQ(DC::bytes(""), Data{});
  EXPECT_EQ(DC::bytes("0aFF"), hexData("0A FF"));
  EXPECT_EQ(DC::bytes("0aF"), std::nullopt);
  EXPECT_EQ(DC::bytes("0aFG"), std::nullopt);
}

TEST(DirectConnectBodies, ReadsReplyBodies) {
  const Data service = hexData("00001826 0000 1000 8000 00805F9B34FB");
  const Data rate = hexData("00002AD9 0000 1000 8000 00805F9B34FB");

  const Data list = dcJoin({service, rate, hexData("01 02 03")});
  EXPECT_EQ(DC::uuids(list), (std::vector<std::string>{"1826", "2AD9"}));
  EXPECT_TRUE(DC::uuids(hexData("01 02")).empty());

  const Data chars = dcJoin({service, rate, hexData("14"), Data(10, 0xEE)});
  const auto found = DC::characteristics(chars);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->service, "1826");
  ASSERT_EQ(found->characteristics.size(), 1u);
  EXPECT_EQ(found->characteristics[0].first, "2AD9");
  EXPECT_FALSE(found->characteristics[0].second.canRead());
  EXPECT_TRUE(found->characteristics[0].second.canNotify());
  EXPECT_FALSE(DC::characteristics(ByteView(service).first(15)));

  const auto read = DC::value(dcJoin({rate, hexData("80 01")}));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->characteristic, "2AD9");
  EXPECT_EQ(read->value, hexData("80 01"));
  EXPECT_TRUE(DC::value(rate)->value.empty());
  EXPECT_FALSE(DC::value(ByteView(rate).first(15)));
}

TEST(DirectConnectAnnouncedList, NormalisesEachItem) {
  const std::string other = "A026EE0D-0A7D-4AB3-97FA-F1500F9FEB8B";
  EXPECT_EQ(DC::serviceUUIDs(" 0x1826 ,180d,," + other), (std::vector<std::string>{"1826", "180D", other}));
  EXPECT_TRUE(DC::serviceUUIDs(std::nullopt).empty());
  EXPECT_EQ(DC::serviceUUIDs("180D,180d"), (std::vector<std::string>{"180D", "180D"}));

  struct Case {
    std::string item;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases{
      {"0000180d-0000-1000-8000-00805f9b34fb", "180D"},
      {"0000180D00001000800000805F9B34FB", "180D"},
      {"0000180D0000100080000080ZZ9B34FB", std::nullopt},
      {"\t0X", std::nullopt},
      {"abcd1234", "ABCD1234"},
      {"xyz", "XYZ"},  // other lengths pass unchecked
      {"180d\n", "180D\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(DC::normalizedUUID(c.item), c.text) << c.item;
}

}  // namespace
}  // namespace rivok
