#include "RivokNet/Store/ArchivePolicy.hpp"

#include "RivokNet/Core/Packets.hpp"

namespace rivok {

std::optional<ArchivePolicy::Admitted> ArchivePolicy::admit(ByteView packet) const {
  if (static_cast<std::int64_t>(packet.size()) > limits.maxRecord) return std::nullopt;
  const auto signedPacket = Wire::peek(packet);
  if (!signedPacket || signedPacket->kind != Wire::SignedKind::item) return std::nullopt;
  auto item = GossipItem::decode(signedPacket->payload);
  if (!item || !topics.contains(item->topic) || !subject) return std::nullopt;
  const auto found = subject(item->topic, item->body, signedPacket->sender);
  if (!found) return std::nullopt;
  ArchiveSlot slot(signedPacket->sender, item->topic, *found);
  ArchiveStore::Record record(Data(packet.begin(), packet.end()), signedPacket->sender, item->topic,
                              signedPacket->time);
  return Admitted{std::move(record), slot, std::move(*item)};
}

}  // namespace rivok
