#include "RivokNet/Archive/ArchiveWire.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace rivok {
namespace {

using Entry = ArchiveStore::Entry;
using Digest = ArchiveStore::Digest;

std::vector<ArchiveSlot> wireSlots(std::size_t n) {
  std::vector<ArchiveSlot> slots;
  for (std::size_t i = 0; i < n; ++i) slots.push_back({0x0123456789ABCDEFULL + i, ~std::uint64_t{i}});
  return slots;
}

std::vector<Entry> wireEntries(std::size_t n) {
  std::vector<Entry> entries;
  for (const ArchiveSlot& slot : wireSlots(n)) entries.push_back({slot, 1'700'000'000'000ULL + slot.hi});
  return entries;
}

Data wireBytes(std::string_view text) {
  return dataFromHex(text).value();
}

Data dropLast(Data bytes) {
  bytes.pop_back();
  return bytes;
}

Data withTail(Data bytes) {
  bytes.push_back(0xEE);
  return bytes;
}

TEST(ArchiveWireTest, EntryAndDigestLayoutsAreBigEndian) {
  const Data offer =
      ArchiveWire::offer({{{0x0102030405060708ULL, 0x090A0B0C0D0E0F10ULL}, 0x1112131415161718ULL}});
  EXPECT_EQ(hex(offer),
            "01"
            "0102030405060708"
            "090a0b0c0d0e0f10"
            "1112131415161718");

  const Data answer =
      ArchiveWire::digests({ArchiveWire::Digests::Answer{2, 0x0102, {{0xA0B0C0D0, 0x1122334455667788ULL}}}});
  ASSERT_EQ(answer.size(), 196u);
  EXPECT_EQ(hex(ByteView(answer).first(16)),
            "01020102"
            "a0b0c0d0"
            "1122334455667788");
  EXPECT_EQ(Data(answer.begin() + 16, answer.end()), Data(180, 0));  // 15 zero digests

  EXPECT_EQ(hex(ArchiveWire::entries({ArchiveWire::Entries::Ask{0x0FFF, {1, 2}}})),
            "00"
            "0fff"
            "0000000000000001"
            "0000000000000002");
  EXPECT_EQ(hex(ArchiveWire::busy(Wire::LinkKind::ledgerEntries, 0)), "180001");
}

TEST(ArchiveWireTest, OffersWantsAndAcksCutOnWriteAndRefuseOnRead) {
  // Writers cut to the limit.
  const Data want = ArchiveWire::want(wireSlots(100));
  ASSERT_EQ(want.size(), 1 + 70 * 16u);
  EXPECT_EQ(ArchiveWire::readWant(want), std::vector<ArchiveSlot>(wireSlots(70)));
  const Data offer = ArchiveWire::offer(wireEntries(41));
  EXPECT_EQ(offer.size(), 961u);
  EXPECT_EQ(ArchiveWire::readOffer(offer), std::vector<Entry>(wireEntries(40)));

  const Data a(8, 0xA1), b(8, 0xB2);
  const Data ack = ArchiveWire::ack({a, Data(7, 0xCC), b});
  EXPECT_EQ(ack.size(), 17u);
  EXPECT_EQ(ArchiveWire::readAck(ack), (std::vector<Data>{a, b}));
  EXPECT_EQ(ArchiveWire::ack(std::vector<Data>(150, a)).size(), 1121u);

  // Readers: count limits, short bodies, empty lists and trailing bytes.
  Data want71(1 + 71 * 16, 0);
  want71[0] = 71;
  Data offer41(1 + 41 * 24, 0);
  offer41[0] = 41;
  Data ack141(1 + 141 * 8, 0);
  ack141[0] = 141;
  EXPECT_FALSE(ArchiveWire::readWant(want71));
  EXPECT_FALSE(ArchiveWire::readOffer(offer41));
  EXPECT_FALSE(ArchiveWire::readAck(ack141));
  EXPECT_FALSE(ArchiveWire::readWant(Data{}));
  EXPECT_FALSE(ArchiveWire::readOffer(Data{}));
  EXPECT_FALSE(ArchiveWire::readAck(Data{}));
  EXPECT_FALSE(ArchiveWire::readWant(dropLast(want)));
  EXPECT_FALSE(ArchiveWire::readOffer(dropLast(offer)));
  EXPECT_FALSE(ArchiveWire::readAck(dropLast(ack)));
  EXPECT_EQ(ArchiveWire::readWant(Data{0}), std::vector<ArchiveSlot>{});
  EXPECT_EQ(ArchiveWire::readOffer(Data{0}), std::vector<Entry>{});
  EXPECT_EQ(ArchiveWire::readOffer(withTail(offer)), ArchiveWire::readOffer(offer));
  EXPECT_EQ(ArchiveWire::readWant(withTail(want)), ArchiveWire::readWant(want));
}

TEST(ArchiveWireTest, RecordsPackFromTheFront) {
  struct Case {
    std::string name;
    std::vector<std::size_t> lengths;
    std::size_t payload;  // bytes written
    std::size_t packed;   // records inside
    std::size_t count;    // records taken off the list
  };
  const std::vector<Case> cases = {
      {"nothing", {}, 1, 0, 0},
      {"one that fills the room", {1174}, 1177, 1, 1},
      {"one too long to ever go", {1175}, 1, 0, 1},
      {"longer than a length field", {70000, 10}, 13, 1, 2},
      {"the second waits for the next payload", {1000, 200}, 1003, 1, 1},
      {"an unsendable one in the middle", {100, 1175, 50}, 1 + 102 + 52, 2, 3},
      {"empty records are passed over", {0, 5}, 8, 1, 2},
      {"at most 255 records", std::vector<std::size_t>(300, 2), 1021, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Data> list;
    for (std::size_t i = 0; i < c.lengths.size(); ++i)
      list.push_back(Data(c.lengths[i], static_cast<std::uint8_t>(i + 1)));
    const ArchiveWire::Packed packed = ArchiveWire::records(list);
    EXPECT_EQ(packed.data.size(), c.payload);
    EXPECT_EQ(packed.count, c.count);
    EXPECT_LE(packed.data.size(), ArchiveWire::room);
    const auto read = ArchiveWire::readRecords(packed.data);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), c.packed);
    // What was packed comes back in list order.
    std::vector<Data> expected;
    for (std::size_t i = 0; i < c.count; ++i) {
      if (!list[i].empty() && list[i].size() + 3 <= ArchiveWire::room) expected.push_back(list[i]);
    }
    EXPECT_EQ(*read, expected);
  }
}

TEST(ArchiveWireTest, RecordsReaderRefusesTheWholePayload) {
  // Two well-formed records, then one of length 0.
  const Data zeroLength = wireBytes(
      "03"
      "0001aa"
      "0002bbcc"
      "0000");
  const struct {
    const char* name;
    Data payload;
  } refused[] = {
      {"empty", {}},
      {"a length of 0 after good records", zeroLength},
      {"a length byte missing", wireBytes("01"
                                          "00")},
      {"a record running past the end", wireBytes("01"
                                                  "0003aabb")},
      {"fewer records than counted", wireBytes("02"
                                               "0001aa")},
  };
  for (const auto& r : refused) EXPECT_FALSE(ArchiveWire::readRecords(r.payload)) << r.name;
  EXPECT_EQ(ArchiveWire::readRecords(Data{0}), std::vector<Data>{});
  EXPECT_EQ(ArchiveWire::readRecords(wireBytes("01"
                                               "0001aa"
                                               "ffff")),
            std::vector<Data>{Data{0xAA}});
}

TEST(ArchiveWireTest, DigestsRefuseNodesOutsideTheTree) {
  using Digests = ArchiveWire::Digests;
  const struct {
    std::uint8_t level;
    std::uint16_t node;
    bool read;
  } nodes[] = {
      {0, 0, true},   {0, 1, false},   {1, 15, true}, {1, 16, false},
      {2, 255, true}, {2, 256, false}, {3, 0, false},
  };
  for (const auto& n : nodes) {
    SCOPED_TRACE(::testing::Message() << "level " << int(n.level) << " node " << n.node);
    const Digests ask{Digests::Ask{n.level, n.node}};
    const Digests answer{Digests::Answer{n.level, n.node, std::vector<Digest>(16, Digest{7, 9})}};
    EXPECT_EQ(ArchiveWire::readDigests(ArchiveWire::digests(ask)),
              n.read ? std::optional(ask) : std::nullopt);
    EXPECT_EQ(ArchiveWire::readDigests(ArchiveWire::digests(answer)),
              n.read ? std::optional(answer) : std::nullopt);
  }

  // Answers always carry 16 digests.
  const std::vector<Digest> three = {{1, 10}, {2, 20}, {3, 30}};
  const auto padded = ArchiveWire::readDigests(ArchiveWire::digests({Digests::Answer{0, 0, three}}));
  ASSERT_TRUE(padded);
  std::vector<Digest> expected = three;
  expected.resize(16);
  EXPECT_EQ(std::get<Digests::Answer>(padded->value).digests, expected);
  std::vector<Digest> many(20, Digest{5, 5});
  many[16] = {99, 99};
  EXPECT_EQ(ArchiveWire::digests({Digests::Answer{0, 0, many}}).size(), 196u);

  const Data full = ArchiveWire::digests({Digests::Answer{1, 3, three}});
  EXPECT_FALSE(ArchiveWire::readDigests(Data(full.begin(), full.end() - 12)));  // 15 digests
  EXPECT_FALSE(ArchiveWire::readDigests(dropLast(full)));
  EXPECT_TRUE(ArchiveWire::readDigests(withTail(full)));
  EXPECT_FALSE(ArchiveWire::readDigests(Data{}));
  EXPECT_FALSE(ArchiveWire::readDigests(wireBytes("020000")));
  EXPECT_FALSE(ArchiveWire::readDigests(wireBytes("02000000")));  // neither ask nor answer
  EXPECT_FALSE(ArchiveWire::readDigests(wireBytes("000000")));    // no whole node field
}

TEST(ArchiveWireTest, EntriesReadLeavesAndMoreBytesStrictly) {
  using Entries = ArchiveWire::Entries;
  const ArchiveSlot cursor{0xFFF0000000000000ULL, 5};

  const Entries lastLeaf{Entries::Ask{4095, cursor}};
  EXPECT_EQ(ArchiveWire::entries(lastLeaf).size(), 19u);
  EXPECT_EQ(ArchiveWire::readEntries(ArchiveWire::entries(lastLeaf)), lastLeaf);
  EXPECT_FALSE(ArchiveWire::readEntries(ArchiveWire::entries({Entries::Ask{4096, cursor}})));

  const Entries full{Entries::Answer{4095, cursor, true, wireEntries(40)}};
  const Data fullBytes = ArchiveWire::entries(full);
  EXPECT_EQ(fullBytes.size(), 981u);
  EXPECT_EQ(ArchiveWire::readEntries(fullBytes), full);
  EXPECT_EQ(ArchiveWire::readEntries(withTail(fullBytes)), full);
  // The writer keeps the first 40.
  EXPECT_EQ(ArchiveWire::entries({Entries::Answer{4095, cursor, true, wireEntries(45)}}), fullBytes);

  Data unknownTag = ArchiveWire::entries(lastLeaf);
  unknownTag[0] = 2;
  Data moreOfTwo = fullBytes;
  moreOfTwo[19] = 2;
  Data count41 = ArchiveWire::entries({Entries::Answer{7, cursor, false, {}}});
  count41[20] = 41;
  count41.resize(21 + 41 * 24);
  const struct {
    const char* name;
    Data payload;
  } refused[] = {
      {"empty", {}},
      {"an unknown first byte", unknownTag},
      {"no leaf", wireBytes("00"
                            "00")},
      {"a cursor too short", dropLast(ArchiveWire::entries(lastLeaf))},
      {"a more byte of 2", moreOfTwo},
      {"no more byte", Data(fullBytes.begin(), fullBytes.begin() + 19)},
      {"no count byte", Data(fullBytes.begin(), fullBytes.begin() + 20)},
      {"a count above 40", count41},
      {"an entry cut short", dropLast(fullBytes)},
  };
  for (const auto& r : refused) EXPECT_FALSE(ArchiveWire::readEntries(r.payload)) << r.name;
}

TEST(ArchiveWireTest, BusyNoticesReadTheirFirstThreeBytes) {
  const auto busy = ArchiveWire::readBusy(ArchiveWire::busy(Wire::LinkKind::ledgerDigests, 0));
  EXPECT_EQ(busy, (ArchiveWire::Busy{23, 1}));
  EXPECT_EQ(ArchiveWire::readBusy(ArchiveWire::busy(Wire::LinkKind::ledgerOffer, 65535)),
            (ArchiveWire::Busy{19, 65535}));
  // The reader checks neither the kind nor a zero wait.
  EXPECT_EQ(ArchiveWire::readBusy(wireBytes("ff0000aa")), (ArchiveWire::Busy{0xFF, 0}));
  EXPECT_FALSE(ArchiveWire::readBusy(wireBytes("1300")));
}

}  // namespace
}  // namespace rivok
