#include "RivokNet/Store/ArchiveSlot.hpp"

namespace rivok {

ArchiveSlot::ArchiveSlot(ByteView writer, std::uint8_t topic, ByteView subject) {
  static constexpr std::string_view prefix = "rivok-slot";
  Data input;
  input.reserve(prefix.size() + writer.size() + 1 + subject.size());
  input.insert(input.end(), prefix.begin(), prefix.end());
  input.insert(input.end(), writer.begin(), writer.end());
  input.push_back(topic);
  input.insert(input.end(), subject.begin(), subject.end());
  const Data digest = sha256(input);
  hi = readBE<std::uint64_t>(digest, 0);
  lo = readBE<std::uint64_t>(digest, 8);
}

}  // namespace rivok
