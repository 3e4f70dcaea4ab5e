#include "RivokNet/Store/ArchivePolicy.hpp"

#include <gtest/gtest.h>

#include "RivokNet/Core/Identity.hpp"
#include "RivokNet/Core/Packets.hpp"

namespace rivok {
namespace {

// A signed item packet of `topic` whose body is `body`, padded to `size`
// bytes in all.
Data itemPacket(const Identity& identity, std::uint8_t topic, Data body, std::size_t size = 0) {
  GossipItem item;
  item.topic = topic;
  item.scope = GossipItem::Scope::durable();
  item.body = std::move(body);
  const std::size_t bare =
      Wire::seal(Wire::SignedKind::item, item.encoded(), identity, 5000, CryptoChecks::skipped)->size();
  if (size > bare) item.body.resize(item.body.size() + size - bare, 0);
  return *Wire::seal(Wire::SignedKind::item, item.encoded(), identity, 5000, CryptoChecks::skipped);
}

TEST(ArchivePolicy, AdmitsKeptTopicsWithASubject) {
  const Identity writer = Identity::generate(0);
  const Data key = writer.publicKey();
  ArchivePolicy policy({4}, [](std::uint8_t, const Data& body, const Data&) -> std::optional<Data> {
    if (body.empty() || body[0] == 0) return std::nullopt;
    return Data{body[0]};
  });

  const Data packet = itemPacket(writer, 4, {9, 1});
  const auto admitted = policy.admit(packet);
  ASSERT_TRUE(admitted);
  EXPECT_EQ(admitted->record.raw, packet);
  EXPECT_EQ(admitted->record.writer, key);
  EXPECT_EQ(admitted->record.topic, 4);
  EXPECT_EQ(admitted->record.time, 5000u);
  EXPECT_EQ(admitted->slot, ArchiveSlot(key, 4, Data{9}));
  EXPECT_EQ(admitted->item.body, (Data{9, 1}));
  // The same writer, topic and subject: the same slot.
  EXPECT_EQ(policy.admit(itemPacket(writer, 4, {9, 2}))->slot, admitted->slot);

  EXPECT_FALSE(policy.admit(itemPacket(writer, 5, {9})));  // topic not kept
  EXPECT_FALSE(policy.admit(itemPacket(writer, 4, {0})));  // no subject
  EXPECT_FALSE(policy.admit(Data(200, 0xC4)));             // not a signed packet
  const Data hello = *Wire::seal(Wire::SignedKind::hello, Data{1}, writer, 5000, CryptoChecks::skipped);
  EXPECT_FALSE(policy.admit(hello));

  // The size limit counts the whole packet.
  EXPECT_TRUE(policy.admit(itemPacket(writer, 4, {9}, 1100)));
  EXPECT_FALSE(policy.admit(itemPacket(writer, 4, {9}, 1101)));

  policy.topics.clear();
  EXPECT_FALSE(policy.admit(packet));
}

}  // namespace
}  // namespace rivok
