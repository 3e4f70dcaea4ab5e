#pragma once

// The ZIP archives that carry map folders (".rivokwad"). Our own reader and
// writer of a small subset: one disk, no zip64, no encryption, entries stored
// or deflated, printable ASCII names. Everything else is refused with one
// plain sentence. Every size is checked against the limits from the central
// directory before anything is unpacked, and every entry is inflated into
// exactly the size its record states. Only DEFLATE and CRC-32 come from the
// platform.

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

struct MapZip {
  MapZip() = delete;

  /// The archive limits; the folder reader applies them to folders too.
  struct Limits {
    std::int64_t fileBytes = 67'108'864;  // largest archive file
    /// Most central directory records (folders included); for a folder
    /// being read, most things listed in it.
    std::int64_t records = 2'048;
    std::int64_t files = 512;                  // most files a map keeps
    std::int64_t totalRawBytes = 134'217'728;  // the kept files together, unpacked
    std::int64_t entryBytes = 16'777'216;      // largest unpacked file but "map.json"
    std::int64_t mapJSONBytes = 4'194'304;     // largest unpacked "map.json"

    static const Limits standard;
    bool operator==(const Limits&) const = default;
  };

  /// Why an archive was refused: one message, its whole description.
  class ZipError : public std::exception {
   public:
    explicit ZipError(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }
    const std::string& description() const { return message; }
    std::string message;
  };

  using Files = std::map<std::string, Data>;

  /// The kept files by path: folders, "__MACOSX" and ".DS_Store" dropped, and
  /// one folder that holds every file taken off the front of the names.
  /// Throws ZipError.
  static Files read(ByteView archive, const Limits& limits);
  /// An archive of the files in byte order of their paths, each deflated
  /// when that makes it smaller, with fixed times: one set of files always
  /// gives the same bytes. Throws std::length_error for what the format
  /// can't hold (65,535 entries or more, a size or offset of 4 GiB or more,
  /// a name of 65,536 bytes or more).
  static Data write(const Files& files);
  static std::uint32_t crc32(ByteView data);
  /// Whether the bytes begin with a local header or an end record.
  static bool looksLikeZip(ByteView data);
  /// The platform's own clutter: "__MACOSX" and everything in it, and every
  /// ".DS_Store".
  static bool isSkipped(std::string_view path);
};

inline constexpr MapZip::Limits MapZip::Limits::standard{};

}  // namespace rivok
