#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// A 128-bit slot number of the signed record archive: one record per slot,
/// a newer record from the same writer and subject replacing the older one.
struct ArchiveSlot {
  static constexpr std::size_t size = 16;

  std::uint64_t hi = 0;
  std::uint64_t lo = 0;

  constexpr ArchiveSlot() = default;
  constexpr ArchiveSlot(std::uint64_t hi, std::uint64_t lo) : hi(hi), lo(lo) {}
  /// The slot of a writer's record about a subject: the first 16 bytes of
  /// SHA-256 over "rivok-slot", the writer, the topic byte and the subject.
  ArchiveSlot(ByteView writer, std::uint8_t topic, ByteView subject);

  static constexpr ArchiveSlot zero() { return ArchiveSlot{}; }
  /// Exactly 16 bytes, `hi` then `lo`, both big-endian; none otherwise.
  static std::optional<ArchiveSlot> fromData(ByteView bytes) {
    if (bytes.size() != size) return std::nullopt;
    return ArchiveSlot{readBE<std::uint64_t>(bytes, 0), readBE<std::uint64_t>(bytes, 8)};
  }

  /// The slot's form in the archive's link messages.
  Data data() const {
    Data out;
    out.reserve(size);
    appendBE(out, hi);
    appendBE(out, lo);
    return out;
  }
  std::string description() const { return hex(data()); }
  /// The digest-tree leaf, 0 to 4095.
  constexpr std::uint32_t leaf() const { return static_cast<std::uint32_t>(hi >> 52); }
  /// The slot one greater; none after the last.
  constexpr std::optional<ArchiveSlot> next() const {
    if (lo != UINT64_MAX) return ArchiveSlot{hi, lo + 1};
    if (hi != UINT64_MAX) return ArchiveSlot{hi + 1, 0};
    return std::nullopt;
  }

  friend constexpr bool operator==(const ArchiveSlot&, const ArchiveSlot&) = default;
  friend constexpr std::strong_ordering operator<=>(const ArchiveSlot&, const ArchiveSlot&) = default;
};

}  // namespace rivok

template <>
struct std::hash<rivok::ArchiveSlot> {
  std::size_t operator()(const rivok::ArchiveSlot& slot) const noexcept {
    const std::size_t h = std::hash<std::uint64_t>{}(slot.hi);
    return h ^ (std::hash<std::uint64_t>{}(slot.lo) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2));
  }
};
