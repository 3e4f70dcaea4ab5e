#pragma once

// The single-file map container (".rivokmap"): a format-1 map's "map.json",
// its data lumps and its signatures in one file. The reader is strict and
// checks every size from the entry headers before anything is unpacked, so a
// hostile file can neither allocate nor inflate past the limits it is given.
//
// Layout, integers unsigned and big-endian, nothing between or after:
//   "RIVOKMAP", container version (u32, 1), entry count (u32)
//   per entry: name length (u16), name, encoding (u8: 0 stored, 1 raw
//   DEFLATE), stored size (u32), unpacked size (u32), the stored bytes.
// "map.json" is always the first entry; "signatures.json", when present, is
// written last.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokCore/Maps/MapLimits.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

class Identity;

/// The one error of the map containers and their signature lists: a message
/// that is its whole description.
class MapPackageError : public std::exception {
 public:
  explicit MapPackageError(std::string message) : message(std::move(message)) {}
  const char* what() const noexcept override { return message.c_str(); }
  const std::string& description() const { return message; }
  std::string message;
};

class MapPackage {
 public:
  /// One Ed25519 signature: the signer's raw public key (32 bytes) and the
  /// signature of the signed message (64 bytes).
  struct Signature {
    Data key;
    Data signature;
    bool operator==(const Signature&) const = default;
  };

  /// Signatures sorted by whether they verify, each list in the input's order.
  struct SignatureCheck {
    std::vector<Signature> good;
    std::vector<Signature> bad;
    bool operator==(const SignatureCheck&) const = default;
  };

  /// The map description read from `mapJSON`, with the warnings reading gave.
  struct ParsedFile {
    MapFile file;
    std::vector<MapIssue> warnings;
  };

  using Lumps = std::map<std::string, Data>;

  static constexpr std::string_view fileExtension = "rivokmap";
  static constexpr std::uint32_t containerVersion = 1;
  static constexpr std::string_view mapEntry = "map.json";
  static constexpr std::string_view signaturesEntry = "signatures.json";
  /// The first eight bytes of every container.
  static ByteView magic();

  /// Holds the three parts as given; nothing is checked.
  MapPackage(Data mapJSON, Lumps lumps, std::vector<Signature> signatures);

  /// A package of `file` with its lumps: "map.json" becomes the file in
  /// canonical form with each lump's size and SHA-256 filled in. Every lump
  /// must be named in world.lumps and every named lump must have data, else
  /// MapDecodeError at "world.lumps" or "world.lumps[i]". No signatures.
  static MapPackage fromFile(const MapFile& file, const Lumps& lumps);

  /// Reads a container under `limits`. Every refusal is a MapPackageError.
  static MapPackage decode(ByteView data, const MapLimits& limits);
  /// Reads the file at `path`: one larger than `limits.packageBytes`, or that
  /// grows past it while read, is refused with the size message before it is
  /// unpacked; anything but a regular file throws FileError, as does a file
  /// that can't be read.
  static MapPackage read(const std::filesystem::path& path, const MapLimits& limits);

  /// The container's bytes. Throws std::length_error for what the format
  /// can't hold (a name of 65,536 bytes or more, an entry of 4 GiB or more,
  /// 2^32 entries); the map limits keep every real map far below.
  Data encoded(bool compress) const;
  /// Writes `encoded(compress)` atomically; throws FileError.
  void write(const std::filesystem::path& path, bool compress) const;

  /// "map.json" parsed; its errors pass through unchanged.
  ParsedFile file() const;

  const Data& mapJSON() const { return mapJSON_; }
  const Lumps& lumps() const { return lumps_; }
  const std::vector<Signature>& signatures() const { return signatures_; }

  /// SHA-256 of `mapJSON`: what the map's signatures cover.
  Data contentHash() const;
  /// `contentHash` in lower-case hexadecimal: the map's id.
  std::string contentID() const;

  /// 1 to 64 bytes of a–z, 0–9, ".", "_" and "-", not starting with "-" or ".".
  static bool isEntryName(std::string_view name);

  /// Raw DEFLATE into exactly `rawLength` bytes, or nothing (an empty input,
  /// a length of 0 or less, a damaged stream or any other length).
  static std::optional<Data> inflate(ByteView data, std::int64_t rawLength);
  /// Raw DEFLATE of the bytes, or nothing for empty input.
  static std::optional<Data> deflate(ByteView data);

  // ---- signatures ----

  /// "rivok-map-v1:" and the hash in lower-case hexadecimal (77 bytes for a
  /// 32-byte hash): the bytes every signature covers.
  static Data signedMessage(ByteView contentHash);
  /// Reads "signatures.json"; every problem is a MapPackageError.
  static std::vector<Signature> parseSignatures(ByteView data);
  /// Writes "signatures.json" (canonical JSON) for a list of signatures.
  static Data signaturesJSON(const std::vector<Signature>& signatures);
  /// "signatures.json" for this package's signatures.
  Data signaturesJSON() const { return signaturesJSON(signatures_); }

  /// The signed message of `contentHash`.
  Data signedMessage() const { return signedMessage(contentHash()); }
  /// Sorts the signatures into good and bad; never fails.
  SignatureCheck signatureCheck() const;
  /// A copy with the signer's earlier signatures replaced by a new one at the
  /// end; other signatures stay, good or bad. Throws MapPackageError when
  /// the signing itself fails.
  MapPackage countersigned(const Identity& identity) const;
  /// A copy signed as its author: when "map.json" names another author key
  /// (or none), it is rewritten with the signer's and the old signatures go.
  /// Throws the errors of MapFile::read and fromFile, or MapPackageError.
  MapPackage signedBy(const Identity& identity) const;

  bool operator==(const MapPackage&) const = default;

 private:
  Data mapJSON_;
  Lumps lumps_;
  std::vector<Signature> signatures_;
};

/// Signs `message` as `identity`, refusing with "the map couldn't be signed".
Data signMapMessage(const Identity& identity, ByteView message);

}  // namespace rivok

template <>
struct std::hash<rivok::MapPackage::Signature> {
  std::size_t operator()(const rivok::MapPackage::Signature& signature) const noexcept;
};
