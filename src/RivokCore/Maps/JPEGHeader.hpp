#pragma once

// The one walk over a JPEG's marker segments that finds its frame header and
// with it the picture's size, without decoding. Callers differ only in which
// frames count and how near the end a marker may start, so each passes its
// rules to the same walk.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "RivokCore/Maps/HeightGrid.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

struct JPEGHeader {
  JPEGHeader() = delete;

  /// How far into a file the walk looks for the frame.
  static constexpr std::size_t scanBytes = 1'048'576;

  struct Rules {
    /// Bytes from a marker's FF to the end of the scanned bytes that the
    /// walk needs to go on; fewer end it with no size.
    std::size_t lookahead;
    /// Markers D0 up to this one stand alone, without a length.
    std::uint8_t lastBare;
    /// Every start-of-frame marker gives the size (C0–CF but C4, C8 and CC,
    /// progressive included); otherwise only C0 and C1.
    bool anyFrame;
  };
  /// Baseline and extended sequential frames only: the rule of the chart's picture.
  static constexpr Rules sequential{.lookahead = 4, .lastBare = 0xD7, .anyFrame = false};

  /// The size in the first frame header within the first `scanBytes`, both
  /// sides above 0; none for anything else. Never reads past the bytes.
  static std::optional<PNGHeader::Size> walk(ByteView bytes, const Rules& rules);
  /// The size of a baseline or extended sequential JPEG; a progressive one
  /// gives none.
  static std::optional<PNGHeader::Size> size(ByteView bytes) { return walk(bytes, sequential); }
};

}  // namespace rivok
