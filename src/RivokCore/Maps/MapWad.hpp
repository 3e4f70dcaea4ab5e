#pragma once

// A format-2 map: a plain folder of files, kept in memory as each file's
// relative path ("map.json", "models/oak.obj") and bytes. The path rules here
// sort a file into its kind; a path without a kind is no part of a map. The
// folder travels as it is or zipped into one ".rivokwad" archive (MapZip).
// Loading checks names, kinds, sizes and counts only: what the files say is
// for the map check and each file's reader.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "RivokCore/Maps/MapPackage.hpp"
#include "RivokCore/Maps/MapZip.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

class Identity;

/// The limits of a map folder. Only `zip` is applied when a folder or an
/// archive is loaded; the rest bound what the map check and the files'
/// readers count.
struct MapWadLimits {
  MapZip::Limits zip = MapZip::Limits::standard;
  std::int64_t models = 128;  // model families (see MapWad::family)
  std::int64_t textures = 128;
  std::int64_t skins = 32;
  std::int64_t scenes = 128;
  std::int64_t castRiders = 32;
  std::int64_t textureBytes = 67'108'864;  // textures and billboards, decoded
  std::int64_t skinBytes = 65'536;         // largest skin file
  std::int64_t castBytes = 4'194'304;      // largest "cast.json"
  std::int64_t props = 20'000;
  std::int64_t materials = 4'096;

  static const MapWadLimits standard;
  bool operator==(const MapWadLimits&) const = default;
};

inline constexpr MapWadLimits MapWadLimits::standard{};

/// Every refusal of the folder and archive readers: one message, its whole description.
class MapWadError : public std::exception {
 public:
  explicit MapWadError(std::string message) : message(std::move(message)) {}
  const char* what() const noexcept override { return message.c_str(); }
  const std::string& description() const { return message; }
  std::string message;
};

struct MapWad {
  /// A model's level of detail; the raw value is its file-name suffix.
  enum class ModelLevel { near, far, mid, distant, hi };

  /// The files with fixed names at the top of a folder, in their declared order.
  enum class TopFile {
    map,
    theme,
    props,
    materials,
    cast,
    preview,
    signatures,
    heights,
    roadside,
    villages,
    life,
    structures,
    landmarks,
    cityKit,
    signs,
    viewpoints,
    chart,
    chartPicture,  // "chart.png" or "chart.jpg"
    crowds,
  };
  /// "models/" + name + the level's suffix + ".obj".
  struct Model {
    std::string name;
    ModelLevel level = ModelLevel::near;
    bool operator==(const Model&) const = default;
  };
  /// "textures/" + name; the name keeps its ".png".
  struct Texture {
    std::string name;
    bool operator==(const Texture&) const = default;
  };
  /// "skins/" + name + ".json".
  struct Skin {
    std::string name;
    bool operator==(const Skin&) const = default;
  };
  /// "scenes/" + name + ".json".
  struct Scene {
    std::string name;
    bool operator==(const Scene&) const = default;
  };
  /// "billboards/" + name; the name keeps its ".jpg" or ".png".
  struct Billboard {
    std::string name;
    bool operator==(const Billboard&) const = default;
  };
  /// What a file of a map is. Equal when the case and its payload are equal.
  using Kind = std::variant<TopFile, Model, Texture, Skin, Scene, Billboard>;

  static constexpr std::int64_t format = 2;
  static constexpr std::string_view fileExtension = "rivokwad";
  /// The archive's document type, as the desktop's file handling knows it.
  static constexpr std::string_view documentType = "org.rivok.rivokwad";
  static constexpr std::string_view mapEntry = MapPackage::mapEntry;
  static constexpr std::string_view signaturesEntry = MapPackage::signaturesEntry;
  /// Where map makers keep their own tools and notes; never part of a map.
  static constexpr std::string_view makersFolder = "tools";
  /// Pictures the makers' tools leave at the top; never part of a map.
  static const std::set<std::string, std::less<>>& toolFiles();
  /// The twenty names that may stand at the top of a map folder.
  static const std::set<std::string, std::less<>>& topFiles();

  using Files = std::map<std::string, Data>;

  /// Every file by its relative path, parts separated by "/"; unchecked.
  Files files;

  // ---- paths ----

  static std::optional<Kind> kind(std::string_view path);
  /// Nothing when the path has a kind; else what is wrong with it. The text
  /// never names the path: callers write the path, a space and the text.
  static std::optional<std::string> pathProblem(std::string_view path);
  /// 1 to 64 bytes of a–z, 0–9, "-" and "_", not starting with "-" or "_".
  static bool isName(std::string_view name);
  /// The text before the first "--" (a model's bakes for routes count with it).
  static std::string_view family(std::string_view modelName);
  /// Platform clutter and the makers' own files, which every reader drops.
  static bool isSkipped(std::string_view path);

  // ---- identity ----

  /// One line per file but "signatures.json", in byte order of the names:
  /// name, size, SHA-256 in hexadecimal, each line ended by a line feed.
  Data identityList() const;
  /// SHA-256 of the identity list: what the folder's signatures cover.
  Data contentHash() const;
  /// `contentHash` in lower-case hexadecimal: the folder map's id.
  std::string contentID() const;

  // ---- signatures ----

  Data signedMessage() const;
  /// The list in "signatures.json"; empty without one. Throws MapPackageError
  /// for a damaged file.
  std::vector<MapPackage::Signature> signatures() const;
  /// Good and bad signatures; a damaged or missing "signatures.json" gives none.
  MapPackage::SignatureCheck signatureCheck() const;
  /// A copy whose "signatures.json" holds the good signatures of other keys
  /// and the signer's new one. Throws MapPackageError when signing fails.
  MapWad countersigned(const Identity& identity) const;
  /// A copy with one file set and no "signatures.json", which it would break.
  MapWad replacing(const std::string& name, Data bytes) const;

  // ---- reading and writing ----

  /// Archive bytes under `limits.zip`; every refusal is a MapWadError.
  static MapWad decode(ByteView archive, const MapWadLimits& limits);
  /// A folder on disk. A link inside it is refused, never followed; the root
  /// may be reached through one. Throws MapWadError, or the file system's
  /// error for an item that can't be read.
  static MapWad readFolder(const std::filesystem::path& folder, const MapWadLimits& limits);
  /// A folder, else an archive file (its size checked before it is read; a
  /// file that is not regular or grows past the limit is refused too).
  static MapWad read(const std::filesystem::path& location, const MapWadLimits& limits);
  /// Writes every file that has a kind below `folder`, each atomically;
  /// the first failure is thrown and files already written stay.
  void writeFolder(const std::filesystem::path& folder) const;
  /// The archive of `files`.
  Data zipped() const;
  /// Writes `zipped()` atomically; throws FileError.
  void write(const std::filesystem::path& path) const;

  bool operator==(const MapWad&) const = default;
};

}  // namespace rivok

template <>
struct rivok::EnumTraits<rivok::MapWad::ModelLevel> {
  static constexpr auto table = std::to_array<EnumEntry<MapWad::ModelLevel>>({
      {MapWad::ModelLevel::near, ""},
      {MapWad::ModelLevel::far, ".far"},
      {MapWad::ModelLevel::mid, ".mid"},
      {MapWad::ModelLevel::distant, ".distant"},
      {MapWad::ModelLevel::hi, ".hi"},
  });
};
static_assert(rivok::enumTableIsValid<rivok::MapWad::ModelLevel>());

template <>
struct std::hash<rivok::MapWad::Model> {
  std::size_t operator()(const rivok::MapWad::Model& model) const noexcept;
};
template <>
struct std::hash<rivok::MapWad::Texture> {
  std::size_t operator()(const rivok::MapWad::Texture& texture) const noexcept;
};
template <>
struct std::hash<rivok::MapWad::Skin> {
  std::size_t operator()(const rivok::MapWad::Skin& skin) const noexcept;
};
template <>
struct std::hash<rivok::MapWad::Scene> {
  std::size_t operator()(const rivok::MapWad::Scene& scene) const noexcept;
};
template <>
struct std::hash<rivok::MapWad::Billboard> {
  std::size_t operator()(const rivok::MapWad::Billboard& billboard) const noexcept;
};
