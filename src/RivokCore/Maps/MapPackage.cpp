#include "RivokCore/Maps/MapPackage.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "RivokPlatform/Compression/Deflate.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Text/GroupedInteger.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

constexpr std::string_view packageMagic = "RIVOKMAP";

// The format's own ceilings: a 16-bit name length and 32-bit sizes and count.
constexpr std::size_t packageNameCeiling = 0xFFFF;
constexpr std::uint64_t packageSizeCeiling = 0xFFFFFFFF;

[[noreturn]] void refusePackage(std::string message) {
  throw MapPackageError(std::move(message));
}

std::string groupedBytes(std::int64_t value) {
  return formatGroupedInteger(value);
}

std::string groupedBytes(std::uint64_t value) {
  return formatGroupedInteger(
      narrowCast<std::int64_t>(value).value_or(std::numeric_limits<std::int64_t>::max()));
}

// The size refusal, from a file's attributes or from the bytes in hand.
[[noreturn]] void refusePackageSize(std::uint64_t size, const MapLimits& limits) {
  refusePackage("the file is " + groupedBytes(size) + " bytes; packages can be at most " +
                groupedBytes(limits.packageBytes));
}

bool aboveLimit(std::uint64_t size, std::int64_t limit) {
  return limit < 0 || size > static_cast<std::uint64_t>(limit);
}

// One forward pass over the container; every read is checked against what is left.
class PackageCursor {
 public:
  explicit PackageCursor(ByteView data) : data_(data) {}

  std::size_t remaining() const { return data_.size() - position_; }

  template <std::unsigned_integral T>
  std::optional<T> number() {
    if (remaining() < sizeof(T)) return std::nullopt;
    const T value = readBE<T>(data_, static_cast<std::ptrdiff_t>(position_));
    position_ += sizeof(T);
    return value;
  }

  std::optional<ByteView> bytes(std::size_t count) {
    if (remaining() < count) return std::nullopt;
    const ByteView out = data_.subspan(position_, count);
    position_ += count;
    return out;
  }

 private:
  ByteView data_;
  std::size_t position_ = 0;
};

void appendPackageEntry(Data& out, std::string_view name, ByteView raw, bool compress) {
  if (name.size() > packageNameCeiling) {
    throw std::length_error("a container entry's name can't be 65,536 bytes or more");
  }
  if (raw.size() > packageSizeCeiling) {
    throw std::length_error("a container entry can't hold 4 GiB or more");
  }
  std::optional<Data> packed;
  if (compress) {
    packed = MapPackage::deflate(raw);
    if (packed && packed->size() >= raw.size()) packed.reset();
  }
  const ByteView stored = packed ? ByteView(*packed) : raw;
  appendBE<std::uint16_t>(out, static_cast<std::uint16_t>(name.size()));
  const ByteView nameBytes = asBytes(name);
  out.insert(out.end(), nameBytes.begin(), nameBytes.end());
  out.push_back(packed ? 1 : 0);
  appendBE<std::uint32_t>(out, static_cast<std::uint32_t>(stored.size()));
  appendBE<std::uint32_t>(out, static_cast<std::uint32_t>(raw.size()));
  out.insert(out.end(), stored.begin(), stored.end());
}

}  // namespace

ByteView MapPackage::magic() {
  return asBytes(packageMagic);
}

MapPackage::MapPackage(Data mapJSON, Lumps lumps, std::vector<Signature> signatures)
    : mapJSON_(std::move(mapJSON)), lumps_(std::move(lumps)), signatures_(std::move(signatures)) {}

bool MapPackage::isEntryName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '-' || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
  });
}

std::optional<Data> MapPackage::inflate(ByteView data, std::int64_t rawLength) {
  return rawInflate(data, rawLength);
}

std::optional<Data> MapPackage::deflate(ByteView data) {
  return rawDeflate(data);
}

Data MapPackage::contentHash() const {
  return sha256(mapJSON_);
}

std::string MapPackage::contentID() const {
  return hex(contentHash());
}

// MARK: Building

MapPackage MapPackage::fromFile(const MapFile& file, const Lumps& lumps) {
  std::set<std::string> named;
  for (const MapLump& lump : file.world.lumps) named.insert(lump.name);
  for (const auto& [name, data] : lumps) {
    if (!named.contains(name)) {
      throw MapDecodeError("world.lumps", "the lump \"" + name + "\" isn't named in world.lumps");
    }
  }
  MapFile filled = file;
  for (std::size_t i = 0; i < filled.world.lumps.size(); ++i) {
    MapLump& lump = filled.world.lumps[i];
    const auto data = lumps.find(lump.name);
    if (data == lumps.end()) {
      throw MapDecodeError(JSONValue::elementPath("world.lumps", i),
                           "no data given for the lump \"" + lump.name + "\"");
    }
    lump.sha256 = hex(sha256(data->second));
    lump.bytes = static_cast<std::int64_t>(data->second.size());
  }
  return MapPackage(filled.canonicalData(), lumps, {});
}

MapPackage::ParsedFile MapPackage::file() const {
  ParsedFile parsed;
  parsed.file = MapFile::read(ByteView(mapJSON_), parsed.warnings);
  return parsed;
}

// MARK: Writing

Data MapPackage::encoded(bool compress) const {
  // Lumps in the order world.lumps lists them, then the rest by name.
  std::vector<std::string> order;
  std::set<std::string> placed;
  try {
    std::vector<MapIssue> ignored;
    const MapFile map = MapFile::read(ByteView(mapJSON_), ignored);
    for (const MapLump& lump : map.world.lumps) {
      // A name listed twice is written once: the reader refuses repeats.
      if (lumps_.contains(lump.name) && placed.insert(lump.name).second) order.push_back(lump.name);
    }
  } catch (const MapDecodeError&) {
    // A description that doesn't read only changes the order.
  } catch (const JSONParseError&) {
  }
  for (const auto& [name, data] : lumps_) {
    if (!placed.contains(name)) order.push_back(name);
  }

  const std::size_t count = 1 + order.size() + (signatures_.empty() ? 0 : 1);
  if (count > packageSizeCeiling) throw std::length_error("a container can't hold 2^32 entries or more");

  Data out(magic().begin(), magic().end());
  appendBE<std::uint32_t>(out, containerVersion);
  appendBE<std::uint32_t>(out, static_cast<std::uint32_t>(count));
  appendPackageEntry(out, mapEntry, mapJSON_, compress);
  for (const std::string& name : order) appendPackageEntry(out, name, lumps_.at(name), compress);
  if (!signatures_.empty()) appendPackageEntry(out, signaturesEntry, signaturesJSON(), compress);
  return out;
}

void MapPackage::write(const std::filesystem::path& path, bool compress) const {
  writeFileAtomically(path, encoded(compress));
}

// MARK: Reading

MapPackage MapPackage::decode(ByteView data, const MapLimits& limits) {
  if (aboveLimit(data.size(), limits.packageBytes)) refusePackageSize(data.size(), limits);
  if (data.size() < packageMagic.size() || !std::equal(magic().begin(), magic().end(), data.begin())) {
    refusePackage("this isn't a Rivok map (a .rivokmap file starts with RIVOKMAP)");
  }
  PackageCursor cursor(data.subspan(packageMagic.size()));

  const auto version = cursor.number<std::uint32_t>();
  if (!version) refusePackage("the file ends inside its header");
  if (*version != containerVersion) {
    refusePackage("the package is container version " + formatInteger(*version) +
                  "; this version of Rivok reads version " + formatInteger(containerVersion) +
                  ". Update Rivok to open it.");
  }
  const auto count = cursor.number<std::uint32_t>();
  if (!count) refusePackage("the file ends inside its header");
  if (*count < 1 || *count > limits.entries) {
    refusePackage("the package has " + formatInteger(*count) + " entries; it must have 1 to " +
                  formatInteger(limits.entries));
  }

  std::set<std::string> seen;
  Lumps lumps;
  std::optional<Data> mapData;
  std::optional<Data> signatureData;
  std::int64_t total = 0;
  for (std::uint32_t n = 1; n <= *count; ++n) {
    const auto nameLength = cursor.number<std::uint16_t>();
    const auto nameBytes = nameLength ? cursor.bytes(*nameLength) : std::nullopt;
    if (!nameBytes) refusePackage("entry " + formatInteger(n) + ": the file ends inside its name");
    std::string name = toString(*nameBytes);
    if (!isEntryName(name)) {
      refusePackage("entry " + formatInteger(n) +
                    ": its name isn't allowed (1\u201364 characters: a\u2013z, 0\u20139, '.', '_' and '-')");
    }
    if (!seen.insert(name).second) refusePackage(name + " appears twice");
    if (n == 1 && name != mapEntry) refusePackage("the first entry must be map.json, not " + name);

    const auto encoding = cursor.number<std::uint8_t>();
    const auto storedSize = encoding ? cursor.number<std::uint32_t>() : std::nullopt;
    const auto unpackedSize = storedSize ? cursor.number<std::uint32_t>() : std::nullopt;
    if (!unpackedSize) refusePackage(name + ": the file ends inside its header");

    const std::int64_t unpacked = *unpackedSize;
    const std::int64_t limit = name == mapEntry ? limits.mapJSONBytes : limits.lumpBytes;
    if (unpacked > limit) {
      refusePackage(name + " is " + groupedBytes(unpacked) + " bytes; it can be at most " +
                    groupedBytes(limit));
    }
    // total never passes the limit here, so the difference can't overflow.
    if (unpacked > limits.totalRawBytes - total) {
      refusePackage("the package unpacks to more than " + groupedBytes(limits.totalRawBytes) + " bytes");
    }
    total += unpacked;

    const auto stored = cursor.bytes(*storedSize);
    if (!stored) refusePackage(name + ": the file ends inside its data (it's cut short)");

    Data entry;
    switch (*encoding) {
      case 0:
        if (*storedSize != *unpackedSize) {
          refusePackage(name + ": stored and unpacked sizes differ for an entry that isn't compressed");
        }
        entry.assign(stored->begin(), stored->end());
        break;
      case 1: {
        std::optional<Data> inflated = unpacked == 0 ? std::nullopt : inflate(*stored, unpacked);
        if (!inflated) refusePackage(name + ": its compressed data is damaged (or isn't the size it says)");
        entry = std::move(*inflated);
        break;
      }
      default:
        refusePackage(name + ": unknown encoding " + formatInteger(*encoding) +
                      " (0 is stored, 1 is deflate)");
    }

    if (name == mapEntry) {
      mapData = std::move(entry);
    } else if (name == signaturesEntry) {
      signatureData = std::move(entry);
    } else {
      lumps.emplace(std::move(name), std::move(entry));
    }
  }

  if (cursor.remaining() > 0) {
    refusePackage("there are " + formatInteger(cursor.remaining()) + " bytes after the last entry");
  }
  if (!mapData) refusePackage("there's no map.json");
  std::vector<Signature> signatures;
  if (signatureData) signatures = parseSignatures(*signatureData);
  return MapPackage(std::move(*mapData), std::move(lumps), std::move(signatures));
}

MapPackage MapPackage::read(const std::filesystem::path& path, const MapLimits& limits) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && aboveLimit(size, limits.packageBytes)) refusePackageSize(size, limits);
  // Read at the limit whatever the attributes said: a pipe or a file that
  // grows would otherwise be read without end.
  const std::uint64_t readLimit =
      limits.packageBytes < 0 ? 0 : static_cast<std::uint64_t>(limits.packageBytes);
  Data bytes;
  try {
    bytes = readFileBounded(path, readLimit);
  } catch (const FileError& failure) {
    if (failure.kind() == FileErrorKind::tooLarge) refusePackageSize(failure.size(), limits);
    throw;
  }
  return decode(bytes, limits);
}

}  // namespace rivok

std::size_t std::hash<rivok::MapPackage::Signature>::operator()(
    const rivok::MapPackage::Signature& signature) const noexcept {
  rivok::Hasher hasher;
  hasher.add(std::string_view(reinterpret_cast<const char*>(signature.key.data()), signature.key.size()));
  hasher.add(std::string_view(reinterpret_cast<const char*>(signature.signature.data()),
                              signature.signature.size()));
  return hasher.value();
}
