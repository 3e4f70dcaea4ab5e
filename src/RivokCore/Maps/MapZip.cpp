#include "RivokCore/Maps/MapZip.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "RivokCore/Maps/MapPackage.hpp"
#include "RivokPlatform/Text/GroupedInteger.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

constexpr std::uint32_t zipLocalSignature = 0x04034B50;
constexpr std::uint32_t zipCentralSignature = 0x02014B50;
constexpr std::uint32_t zipEndSignature = 0x06054B50;
constexpr std::uint32_t zipLocatorSignature = 0x07064B50;
constexpr std::uint32_t zipDescriptorSignature = 0x08074B50;

constexpr std::int64_t zipEndBytes = 22;
constexpr std::int64_t zipLocatorBytes = 20;
constexpr std::int64_t zipCentralBytes = 46;
constexpr std::int64_t zipLocalBytes = 30;
constexpr std::int64_t zipLongestComment = 0xFFFF;
// An empty file's raw DEFLATE stream needs 2 bytes; writers pad it a little at most.
constexpr std::int64_t zipEmptyStreamBytes = 16;

// 16-bit and 32-bit values that mean "see the zip64 record" (never read here).
constexpr std::uint16_t zip64Count = 0xFFFF;
constexpr std::uint32_t zip64Size = 0xFFFFFFFF;

// General-purpose flag bits: encrypted (0), strong encryption (6), masked
// header values (13); and sizes in a data descriptor (3).
constexpr std::uint16_t zipEncryptedFlags = 0x2041;
constexpr std::uint16_t zipDescriptorFlag = 0x0008;

constexpr std::uint16_t zipStored = 0;
constexpr std::uint16_t zipDeflated = 8;

// Unix file-type bits of a mode, and the type of a symbolic link.
constexpr std::int64_t zipFileTypeMask = 0xF000;
constexpr std::int64_t zipLinkType = 0xA000;

// What the writer puts in every entry, so the output depends on the files alone.
constexpr std::uint16_t zipMadeByUnix20 = 0x0314;
constexpr std::uint16_t zipNeedsDeflate = 20;
constexpr std::uint16_t zipNeedsStored = 10;
constexpr std::uint16_t zipFixedDate = 33;                       // 1 January 1980
constexpr std::uint32_t zipPlainFileAttributes = 0x81A4u << 16;  // mode 0100644

struct ZipRecord {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::int64_t stored = 0;
  std::int64_t raw = 0;
  std::int64_t offset = 0;
  std::optional<std::int64_t> mode;
  std::int64_t dataStart = 0;
};

[[noreturn]] void refuseZip(std::string message) {
  throw MapZip::ZipError(std::move(message));
}

std::string zipGrouped(std::int64_t value) {
  return formatGroupedInteger(value);
}

// Every position handed to these lies inside the archive: callers check first.
template <std::unsigned_integral T>
T zipField(ByteView archive, std::int64_t position) {
  return readLE<T>(archive, static_cast<std::ptrdiff_t>(position));
}

ByteView zipSlice(ByteView archive, std::int64_t position, std::int64_t count) {
  return archive.subspan(static_cast<std::size_t>(position), static_cast<std::size_t>(count));
}

// The name rules: printable ASCII, nothing that could leave the folder.
std::string zipEntryName(ByteView bytes, std::int64_t n) {
  const bool printable =
      std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b >= 0x20 && b <= 0x7E; });
  if (bytes.empty() || bytes.size() > 255 || !printable) {
    refuseZip("entry " + formatInteger(n) +
              ": its name isn't allowed (1\u2013255 characters of printable ASCII)");
  }
  const std::string name = toString(bytes);
  if (name.find('\\') != std::string::npos) refuseZip(name + ": a backslash isn't allowed in a name");
  if (name.front() == '/' || (name.size() >= 2 && name[1] == ':')) {
    refuseZip(name + ": an absolute path isn't allowed");
  }
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t slash = name.find('/', start);
    parts.push_back(
        std::string_view(name).substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // A final "/" marks a folder, so only the last part may be empty.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i].empty()) refuseZip(name + ": an empty part in a name isn't allowed");
  }
  for (const std::string_view part : parts) {
    if (part == "." || part == "..")
      refuseZip(name + ": \u201c.\u201d and \u201c..\u201d aren't allowed in a name");
  }
  return name;
}

// The end of central directory record: the last "PK 5 6" whose comment ends the file.
std::int64_t findEndRecord(ByteView archive) {
  const auto size = static_cast<std::int64_t>(archive.size());
  const std::int64_t lowest = std::max<std::int64_t>(0, size - zipEndBytes - zipLongestComment);
  for (std::int64_t position = size - zipEndBytes; position >= lowest; --position) {
    if (zipField<std::uint32_t>(archive, position) == zipEndSignature &&
        position + zipEndBytes + zipField<std::uint16_t>(archive, position + 20) == size) {
      return position;
    }
  }
  refuseZip("this isn't a zip (no end of central directory record)");
}

std::vector<ZipRecord> readDirectory(ByteView archive, std::int64_t directory, std::int64_t end,
                                     std::int64_t count) {
  std::vector<ZipRecord> records;
  records.reserve(static_cast<std::size_t>(count));
  std::int64_t position = directory;
  for (std::int64_t n = 1; n <= count; ++n) {
    if (position + zipCentralBytes > end ||
        zipField<std::uint32_t>(archive, position) != zipCentralSignature) {
      refuseZip("entry " + formatInteger(n) + ": its central directory record is damaged");
    }
    const std::int64_t nameLength = zipField<std::uint16_t>(archive, position + 28);
    const std::int64_t extraLength = zipField<std::uint16_t>(archive, position + 30);
    const std::int64_t commentLength = zipField<std::uint16_t>(archive, position + 32);
    const std::int64_t next = position + zipCentralBytes + nameLength + extraLength + commentLength;
    if (next > end)
      refuseZip("entry " + formatInteger(n) + ": its central directory record runs past the directory");
    if (zipField<std::uint16_t>(archive, position + 34) != 0)
      refuseZip("entry " + formatInteger(n) + ": it's on another disk");

    ZipRecord record;
    record.name = zipEntryName(zipSlice(archive, position + zipCentralBytes, nameLength), n);
    const std::uint32_t stored = zipField<std::uint32_t>(archive, position + 20);
    const std::uint32_t raw = zipField<std::uint32_t>(archive, position + 24);
    const std::uint32_t offset = zipField<std::uint32_t>(archive, position + 42);
    if (stored == zip64Size || raw == zip64Size || offset == zip64Size) {
      refuseZip(record.name + ": it's a zip64 entry, which isn't read");
    }
    record.flags = zipField<std::uint16_t>(archive, position + 8);
    record.method = zipField<std::uint16_t>(archive, position + 10);
    record.crc = zipField<std::uint32_t>(archive, position + 16);
    record.stored = stored;
    record.raw = raw;
    record.offset = offset;
    // Only Unix (3) and OS X (19) hosts keep a file mode in the high half.
    const int host = zipField<std::uint16_t>(archive, position + 4) >> 8;
    if (host == 3 || host == 19) record.mode = zipField<std::uint32_t>(archive, position + 38) >> 16;
    records.push_back(std::move(record));
    position = next;
  }
  if (position != end) refuseZip("the central directory has bytes after its last record");
  return records;
}

// Walks the entries in the order of their local headers: they must tile the
// file from its first byte to the directory, each agreeing with its record.
void checkEntries(ByteView archive, std::vector<ZipRecord>& records, std::int64_t directory) {
  std::vector<std::size_t> order(records.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return records[a].offset < records[b].offset; });

  std::int64_t cursor = 0;
  std::set<std::string> names;
  for (const std::size_t index : order) {
    ZipRecord& record = records[index];
    const std::string& name = record.name;
    if (!names.insert(name).second) refuseZip(name + " appears twice");
    if (record.offset < cursor) refuseZip(name + " overlaps the entry before it");
    if (record.offset > cursor) refuseZip("there are bytes before " + name + " that belong to no entry");
    if ((record.flags & zipEncryptedFlags) != 0) refuseZip(name + " is encrypted, which isn't read");
    if (record.method != zipStored && record.method != zipDeflated) {
      refuseZip(name + " is compressed with method " + formatInteger(record.method) +
                "; only stored (0) and deflate (8) are read");
    }
    if (record.mode && (*record.mode & zipFileTypeMask) == zipLinkType)
      refuseZip(name + " is a link, which isn't allowed");

    const std::int64_t header = record.offset;
    if (header + zipLocalBytes > directory || zipField<std::uint32_t>(archive, header) != zipLocalSignature) {
      refuseZip(name + ": its local header is damaged");
    }
    const std::int64_t nameLength = zipField<std::uint16_t>(archive, header + 26);
    const std::int64_t extraLength = zipField<std::uint16_t>(archive, header + 28);
    const std::int64_t dataStart = header + zipLocalBytes + nameLength + extraLength;
    if (dataStart > directory || toString(zipSlice(archive, header + zipLocalBytes, nameLength)) != name) {
      refuseZip(name + ": its local header names another file");
    }
    if (zipField<std::uint16_t>(archive, header + 6) != record.flags ||
        zipField<std::uint16_t>(archive, header + 8) != record.method) {
      refuseZip(name + ": its local header and its directory record disagree");
    }
    const bool described = (record.flags & zipDescriptorFlag) != 0;
    if (!described && (zipField<std::uint32_t>(archive, header + 14) != record.crc ||
                       zipField<std::uint32_t>(archive, header + 18) != record.stored ||
                       zipField<std::uint32_t>(archive, header + 22) != record.raw)) {
      refuseZip(name + ": its local header and its directory record give different sizes");
    }
    const std::int64_t dataEnd = dataStart + record.stored;
    if (dataEnd > directory) refuseZip(name + ": its data runs into the central directory");
    record.dataStart = dataStart;
    cursor = dataEnd;
    if (described) {
      std::int64_t descriptor = dataEnd;
      if (descriptor + 4 <= directory &&
          zipField<std::uint32_t>(archive, descriptor) == zipDescriptorSignature) {
        descriptor += 4;
      }
      if (descriptor + 12 > directory || zipField<std::uint32_t>(archive, descriptor) != record.crc ||
          zipField<std::uint32_t>(archive, descriptor + 4) != record.stored ||
          zipField<std::uint32_t>(archive, descriptor + 8) != record.raw) {
        refuseZip(name + ": the sizes after its data don't match its directory record");
      }
      cursor = descriptor + 12;
    }
  }
  if (cursor != directory) refuseZip("there are bytes after the last entry that belong to no entry");
}

void appendZipHeaderFields(Data& out, std::uint16_t method, std::uint32_t crc, std::size_t stored,
                           std::size_t raw, std::size_t nameLength) {
  appendLE<std::uint16_t>(out, method == zipDeflated ? zipNeedsDeflate : zipNeedsStored);
  appendLE<std::uint16_t>(out, 0);  // flags
  appendLE<std::uint16_t>(out, method);
  appendLE<std::uint16_t>(out, 0);  // time
  appendLE<std::uint16_t>(out, zipFixedDate);
  appendLE<std::uint32_t>(out, crc);
  appendLE<std::uint32_t>(out, static_cast<std::uint32_t>(stored));
  appendLE<std::uint32_t>(out, static_cast<std::uint32_t>(raw));
  appendLE<std::uint16_t>(out, static_cast<std::uint16_t>(nameLength));
  appendLE<std::uint16_t>(out, 0);  // extra field
}

// The format's 32-bit fields, less the value that means zip64 to a reader.
void checkZip32(std::size_t value, const char* what) {
  if (value >= zip64Size)
    throw std::length_error(std::string("a map archive can't hold ") + what + " of 4 GiB or more");
}

}  // namespace

std::uint32_t MapZip::crc32(ByteView data) {
  return rivok::crc32(data);
}

bool MapZip::looksLikeZip(ByteView data) {
  if (data.size() < 4) return false;
  const std::uint32_t signature = readLE<std::uint32_t>(data, 0);
  return signature == zipLocalSignature || signature == zipEndSignature;
}

bool MapZip::isSkipped(std::string_view path) {
  constexpr std::string_view macFolder = "__MACOSX";
  if (path == macFolder ||
      (path.starts_with(macFolder) && path.size() > macFolder.size() && path[macFolder.size()] == '/')) {
    return true;
  }
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return false;
  const std::size_t slash = path.rfind('/');
  return path.substr(slash == std::string_view::npos ? 0 : slash + 1) == ".DS_Store";
}

MapZip::Files MapZip::read(ByteView archive, const Limits& limits) {
  const auto size = static_cast<std::int64_t>(archive.size());
  if (size > limits.fileBytes) {
    refuseZip("the file is " + zipGrouped(size) + " bytes; a map can be at most " +
              zipGrouped(limits.fileBytes));
  }
  if (size < zipEndBytes) refuseZip("this isn't a zip (it's too short)");

  const std::int64_t end = findEndRecord(archive);
  if (end >= zipLocatorBytes &&
      zipField<std::uint32_t>(archive, end - zipLocatorBytes) == zipLocatorSignature) {
    refuseZip("it's a zip64 file; maps are far smaller than that needs, so it isn't read");
  }
  const std::uint16_t count = zipField<std::uint16_t>(archive, end + 10);
  if (zipField<std::uint16_t>(archive, end + 4) != 0 || zipField<std::uint16_t>(archive, end + 6) != 0 ||
      zipField<std::uint16_t>(archive, end + 8) != count) {
    refuseZip("it's a zip split over several files, which isn't read");
  }
  const std::uint32_t directorySize = zipField<std::uint32_t>(archive, end + 12);
  const std::uint32_t directoryOffset = zipField<std::uint32_t>(archive, end + 16);
  if (count == zip64Count || directorySize == zip64Size || directoryOffset == zip64Size) {
    refuseZip("it's a zip64 file, which isn't read");
  }
  if (count > limits.records) {
    refuseZip("the zip has " + formatInteger(count) + " entries; at most " + formatInteger(limits.records));
  }
  const std::int64_t directory = directoryOffset;
  if (directory + directorySize != end) {
    refuseZip("the zip's central directory isn't where its end record says (bytes before or after it)");
  }

  std::vector<ZipRecord> records = readDirectory(archive, directory, end, count);
  checkEntries(archive, records, directory);

  std::vector<const ZipRecord*> kept;
  for (const ZipRecord& record : records) {
    if (record.name.ends_with('/')) {
      if (record.raw != 0) refuseZip(record.name + " is a folder with data in it");
      continue;
    }
    if (isSkipped(record.name)) continue;
    kept.push_back(&record);
  }
  if (static_cast<std::int64_t>(kept.size()) > limits.files) {
    refuseZip("the map has " + formatInteger(kept.size()) + " files; at most " + formatInteger(limits.files));
  }

  // An archive of a folder reads as if zipped from inside it: one level only.
  std::size_t dropped = 0;
  if (!kept.empty()) {
    const std::string& first = kept.front()->name;
    const std::size_t slash = first.find('/');
    if (slash != std::string::npos) {
      const std::string_view prefix = std::string_view(first).substr(0, slash + 1);
      const bool common = std::all_of(kept.begin(), kept.end(), [&](const ZipRecord* record) {
        return record->name.size() > prefix.size() && record->name.starts_with(prefix);
      });
      if (common) dropped = prefix.size();
    }
  }
  const auto pathOf = [dropped](const ZipRecord& record) { return record.name.substr(dropped); };

  // Every size against its limit before anything is unpacked.
  std::int64_t total = 0;
  for (const ZipRecord* record : kept) {
    const std::string path = pathOf(*record);
    const std::int64_t limit = path == MapPackage::mapEntry ? limits.mapJSONBytes : limits.entryBytes;
    if (record->raw > limit) {
      refuseZip(path + " is " + zipGrouped(record->raw) + " bytes unzipped; it can be at most " +
                zipGrouped(limit));
    }
    // total never passes the limit here, so the difference can't overflow.
    if (record->raw > limits.totalRawBytes - total) {
      refuseZip("the map unzips to more than " + zipGrouped(limits.totalRawBytes) + " bytes");
    }
    total += record->raw;
    if (record->method == zipStored && record->stored != record->raw) {
      refuseZip(path + ": stored, but its two sizes differ");
    }
  }

  Files files;
  for (const ZipRecord* record : kept) {
    std::string path = pathOf(*record);
    const ByteView stored = zipSlice(archive, record->dataStart, record->stored);
    Data data;
    if (record->method == zipDeflated && record->raw > 0) {
      std::optional<Data> inflated = MapPackage::inflate(stored, record->raw);
      if (!inflated) {
        refuseZip(path + ": its compressed data is damaged, or doesn't unzip to the " +
                  zipGrouped(record->raw) + " bytes it says");
      }
      data = std::move(*inflated);
    } else if (record->method == zipDeflated) {
      if (record->stored > zipEmptyStreamBytes) {
        refuseZip(path + ": an empty file with " + formatInteger(record->stored) + " bytes of data");
      }
    } else {
      data.assign(stored.begin(), stored.end());
    }
    if (crc32(data) != record->crc) refuseZip(path + ": its CRC-32 is wrong (the file is damaged)");
    files.emplace(std::move(path), std::move(data));
  }
  return files;
}

Data MapZip::write(const Files& files) {
  if (files.size() >= zip64Count) throw std::length_error("a map archive can't hold 65,535 entries or more");
  Data entries;
  Data directory;
  for (const auto& [path, raw] : files) {
    if (path.size() > 0xFFFF) throw std::length_error("a map archive's names can't be 65,536 bytes or more");
    checkZip32(raw.size(), "a file");
    // Deflated only when that is smaller (never for random data or an empty file).
    Data deflated;
    if (std::optional<Data> packed = MapPackage::deflate(raw); packed && packed->size() < raw.size()) {
      deflated = std::move(*packed);
    }
    const bool isDeflated = !deflated.empty();
    const ByteView data = isDeflated ? ByteView(deflated) : ByteView(raw);
    const std::uint16_t method = isDeflated ? zipDeflated : zipStored;
    const std::uint32_t crc = crc32(raw);
    const std::size_t offset = entries.size();
    checkZip32(offset, "an entry that starts");
    const ByteView name = asBytes(path);

    appendLE<std::uint32_t>(entries, zipLocalSignature);
    appendZipHeaderFields(entries, method, crc, data.size(), raw.size(), name.size());
    entries.insert(entries.end(), name.begin(), name.end());
    entries.insert(entries.end(), data.begin(), data.end());

    appendLE<std::uint32_t>(directory, zipCentralSignature);
    appendLE<std::uint16_t>(directory, zipMadeByUnix20);
    appendZipHeaderFields(directory, method, crc, data.size(), raw.size(), name.size());
    appendLE<std::uint16_t>(directory, 0);  // comment
    appendLE<std::uint16_t>(directory, 0);  // disk number start
    appendLE<std::uint16_t>(directory, 0);  // internal attributes
    appendLE<std::uint32_t>(directory, zipPlainFileAttributes);
    appendLE<std::uint32_t>(directory, static_cast<std::uint32_t>(offset));
    directory.insert(directory.end(), name.begin(), name.end());
  }
  const std::size_t directoryOffset = entries.size();
  checkZip32(directoryOffset, "a directory that starts");
  checkZip32(directory.size(), "a directory");
  Data out = std::move(entries);
  out.insert(out.end(), directory.begin(), directory.end());
  appendLE<std::uint32_t>(out, zipEndSignature);
  appendLE<std::uint16_t>(out, 0);  // this disk
  appendLE<std::uint16_t>(out, 0);  // the directory's disk
  appendLE<std::uint16_t>(out, static_cast<std::uint16_t>(files.size()));
  appendLE<std::uint16_t>(out, static_cast<std::uint16_t>(files.size()));
  appendLE<std::uint32_t>(out, static_cast<std::uint32_t>(directory.size()));
  appendLE<std::uint32_t>(out, static_cast<std::uint32_t>(directoryOffset));
  appendLE<std::uint16_t>(out, 0);  // comment
  return out;
}

}  // namespace rivok
