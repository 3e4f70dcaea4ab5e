#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "RivokNet/Core/Packets.hpp"
#include "RivokNet/Store/ArchiveSlot.hpp"
#include "RivokNet/Store/ArchiveStore.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// The payloads of the seven archive link kinds: offers, wants, records,
/// acknowledgements, the digest-tree walk and busy notices. All integers are
/// big-endian. Writers never fail (over-long lists are cut); readers give
/// nothing for a payload they refuse, never throw, and ignore bytes after a
/// complete message. Stateless, so any thread may use it.
struct ArchiveWire {
  ArchiveWire() = delete;

  /// Largest records payload, its count byte included.
  static constexpr std::size_t room = 1177;
  static constexpr std::size_t maxOffer = 40;
  static constexpr std::size_t maxWant = 70;
  static constexpr std::size_t maxAck = 140;
  static constexpr std::size_t maxEntries = 40;
  static constexpr std::size_t maxRecordsPerPayload = 255;
  static constexpr std::size_t maxRecordLength = 65535;
  static constexpr std::size_t idSize = 8;
  static constexpr std::size_t entrySize = 24;
  static constexpr std::size_t digestSize = 12;
  /// Digests in every answer.
  static constexpr std::size_t digestsPerAnswer = 16;

  /// A digests ask names a node of the tree; its answer carries the digests
  /// of the node's 16 children.
  struct Digests {
    struct Ask {
      std::uint8_t level = 0;
      std::uint16_t node = 0;
      friend bool operator==(const Ask&, const Ask&) = default;
    };
    struct Answer {
      std::uint8_t level = 0;
      std::uint16_t node = 0;
      std::vector<ArchiveStore::Digest> digests;
      friend bool operator==(const Answer&, const Answer&) = default;
    };
    std::variant<Ask, Answer> value;
    friend bool operator==(const Digests&, const Digests&) = default;
  };

  /// An entries ask names a leaf and a cursor; its answer lists the leaf's
  /// entries from the cursor on and whether more follow.
  struct Entries {
    struct Ask {
      std::uint16_t leaf = 0;
      ArchiveSlot cursor;
      friend bool operator==(const Ask&, const Ask&) = default;
    };
    struct Answer {
      std::uint16_t leaf = 0;
      ArchiveSlot cursor;
      bool more = false;
      std::vector<ArchiveStore::Entry> entries;
      friend bool operator==(const Answer&, const Answer&) = default;
    };
    std::variant<Ask, Answer> value;
    friend bool operator==(const Entries&, const Entries&) = default;
  };

  /// A records payload and how many leading records of the list it took
  /// (packed or passed over as unsendable); the caller drops exactly those.
  struct Packed {
    Data data;
    std::size_t count = 0;
    friend bool operator==(const Packed&, const Packed&) = default;
  };

  struct Busy {
    std::uint8_t kind = 0;  // the raw link kind turned away, unchecked
    std::uint16_t seconds = 0;
    friend bool operator==(const Busy&, const Busy&) = default;
  };

  static Data offer(const std::vector<ArchiveStore::Entry>& entries);
  static std::optional<std::vector<ArchiveStore::Entry>> readOffer(ByteView payload);

  static Data want(const std::vector<ArchiveSlot>& slots);
  static std::optional<std::vector<ArchiveSlot>> readWant(ByteView payload);

  /// Packs records from the front of the list into at most `room` bytes and
  /// 255 records. A record that can never fit (or is empty, which no reader
  /// takes) is passed over; the first that does not fit now ends the packing.
  static Packed records(const std::vector<Data>& records);
  static std::optional<std::vector<Data>> readRecords(ByteView payload);

  /// Ids not exactly 8 bytes long are dropped, then at most 140 go.
  static Data ack(const std::vector<Data>& ids);
  static std::optional<std::vector<Data>> readAck(ByteView payload);

  /// An answer always carries 16 digests: zero digests fill a short list.
  static Data digests(const Digests& message);
  static std::optional<Digests> readDigests(ByteView payload);

  static Data entries(const Entries& message);
  static std::optional<Entries> readEntries(ByteView payload);

  /// A wait of 0 seconds is written as 1.
  static Data busy(Wire::LinkKind answering, std::uint16_t seconds);
  static std::optional<Busy> readBusy(ByteView payload);
};

}  // namespace rivok
