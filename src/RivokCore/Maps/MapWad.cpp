#include "RivokCore/Maps/MapWad.hpp"

#include <algorithm>
#include <array>

#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

struct TopFileName {
  std::string_view path;
  MapWad::TopFile kind;
};

constexpr std::array<TopFileName, 20> topFileNames{{
    {"map.json", MapWad::TopFile::map},
    {"theme.json", MapWad::TopFile::theme},
    {"props.json", MapWad::TopFile::props},
    {"materials.json", MapWad::TopFile::materials},
    {"cast.json", MapWad::TopFile::cast},
    {"preview.png", MapWad::TopFile::preview},
    {"signatures.json", MapWad::TopFile::signatures},
    {"heights.png", MapWad::TopFile::heights},
    {"roadside.json", MapWad::TopFile::roadside},
    {"villages.json", MapWad::TopFile::villages},
    {"life.json", MapWad::TopFile::life},
    {"structures.json", MapWad::TopFile::structures},
    {"landmarks.json", MapWad::TopFile::landmarks},
    {"city-kit.json", MapWad::TopFile::cityKit},
    {"signs.json", MapWad::TopFile::signs},
    {"viewpoints.json", MapWad::TopFile::viewpoints},
    {"chart.json", MapWad::TopFile::chart},
    {"chart.png", MapWad::TopFile::chartPicture},
    {"chart.jpg", MapWad::TopFile::chartPicture},
    {"crowds.json", MapWad::TopFile::crowds},
}};

// Model levels in the order their suffixes are tried.
constexpr std::array<MapWad::ModelLevel, 4> suffixedLevels{
    MapWad::ModelLevel::far, MapWad::ModelLevel::mid, MapWad::ModelLevel::distant, MapWad::ModelLevel::hi};

constexpr std::string_view notPartOfAMap =
    "isn't part of a map: a map holds map.json, theme.json, props.json, materials.json, cast.json, "
    "preview.png, "
    "signatures.json, heights.png, roadside.json, villages.json, life.json, structures.json, landmarks.json, "
    "city-kit.json, signs.json, viewpoints.json, chart.json, chart.png or chart.jpg, crowds.json, "
    "models/<name>.obj (and its .far.obj, .mid.obj, .distant.obj and .hi.obj), textures/<name>.png, "
    "skins/<name>.json, scenes/<name>.json and billboards/<name>.jpg or .png (names of a\u2013z, 0\u20139, - "
    "and _)";

// The stem before `suffix` when `file` ends in it and the stem is a name.
std::optional<std::string_view> namedStem(std::string_view file, std::string_view suffix) {
  if (!file.ends_with(suffix)) return std::nullopt;
  const std::string_view stem = file.substr(0, file.size() - suffix.size());
  if (!MapWad::isName(stem)) return std::nullopt;
  return stem;
}

std::optional<MapWad::Kind> modelKind(std::string_view file) {
  if (!file.ends_with(".obj")) return std::nullopt;
  std::string_view base = file.substr(0, file.size() - 4);
  MapWad::ModelLevel level = MapWad::ModelLevel::near;
  for (const MapWad::ModelLevel candidate : suffixedLevels) {
    const std::string_view suffix = rawValue(candidate);
    if (base.ends_with(suffix)) {
      level = candidate;
      base.remove_suffix(suffix.size());
      break;
    }
  }
  if (!MapWad::isName(base)) return std::nullopt;
  return MapWad::Model{std::string(base), level};
}

}  // namespace

const std::set<std::string, std::less<>>& MapWad::toolFiles() {
  static const std::set<std::string, std::less<>> names{"preview-profile.png", "preview-map.png"};
  return names;
}

const std::set<std::string, std::less<>>& MapWad::topFiles() {
  static const std::set<std::string, std::less<>> names = [] {
    std::set<std::string, std::less<>> out;
    for (const TopFileName& entry : topFileNames) out.emplace(entry.path);
    return out;
  }();
  return names;
}

bool MapWad::isName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '-' || name.front() == '_') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::optional<MapWad::Kind> MapWad::kind(std::string_view path) {
  for (const TopFileName& entry : topFileNames) {
    if (entry.path == path) return entry.kind;
  }
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos || path.find('/', slash + 1) != std::string_view::npos)
    return std::nullopt;
  const std::string_view folder = path.substr(0, slash);
  const std::string_view file = path.substr(slash + 1);
  if (folder == "models") return modelKind(file);
  if (folder == "textures") {
    if (namedStem(file, ".png")) return Texture{std::string(file)};
    return std::nullopt;
  }
  if (folder == "skins") {
    if (auto stem = namedStem(file, ".json")) return Skin{std::string(*stem)};
    return std::nullopt;
  }
  if (folder == "scenes") {
    if (auto stem = namedStem(file, ".json")) return Scene{std::string(*stem)};
    return std::nullopt;
  }
  if (folder == "billboards") {
    if (namedStem(file, ".jpg") || namedStem(file, ".png")) return Billboard{std::string(file)};
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> MapWad::pathProblem(std::string_view path) {
  if (kind(path)) return std::nullopt;
  const std::string lower = lowercased(path, "");
  if (lower != path && kind(lower)) return "names are lower case: " + lower;
  return std::string(notPartOfAMap);
}

std::string_view MapWad::family(std::string_view modelName) {
  return modelName.substr(0, modelName.find("--"));
}

bool MapWad::isSkipped(std::string_view path) {
  if (MapZip::isSkipped(path)) return true;
  if (toolFiles().contains(path) || path == makersFolder) return true;
  return path.size() > makersFolder.size() && path.starts_with(makersFolder) &&
         path[makersFolder.size()] == '/';
}

// MARK: Identity

Data MapWad::identityList() const {
  std::string list;
  for (const auto& [name, bytes] : files) {
    if (name == signaturesEntry) continue;
    list += name;
    list += ' ';
    list += formatInteger(bytes.size());
    list += ' ';
    list += hex(sha256(bytes));
    list += '\n';
  }
  return toData(list);
}

Data MapWad::contentHash() const {
  return sha256(identityList());
}

std::string MapWad::contentID() const {
  return hex(contentHash());
}

// MARK: Writing

void MapWad::writeFolder(const std::filesystem::path& folder) const {
  std::filesystem::create_directories(folder);
  for (const auto& [path, bytes] : files) {
    // A path with a kind is one or two plain names: it can't leave the folder.
    if (!kind(path)) continue;
    const std::filesystem::path target = folder / path;
    std::filesystem::create_directories(target.parent_path());
    writeFileAtomically(target, bytes);
  }
}

Data MapWad::zipped() const {
  return MapZip::write(files);
}

void MapWad::write(const std::filesystem::path& path) const {
  writeFileAtomically(path, zipped());
}

}  // namespace rivok

std::size_t std::hash<rivok::MapWad::Model>::operator()(const rivok::MapWad::Model& model) const noexcept {
  rivok::Hasher hasher;
  hasher.add(model.name);
  hasher.add(static_cast<std::int64_t>(model.level));
  return hasher.value();
}

std::size_t std::hash<rivok::MapWad::Texture>::operator()(
    const rivok::MapWad::Texture& texture) const noexcept {
  return std::hash<std::string>{}(texture.name);
}

std::size_t std::hash<rivok::MapWad::Skin>::operator()(const rivok::MapWad::Skin& skin) const noexcept {
  return std::hash<std::string>{}(skin.name);
}

std::size_t std::hash<rivok::MapWad::Scene>::operator()(const rivok::MapWad::Scene& scene) const noexcept {
  return std::hash<std::string>{}(scene.name);
}

std::size_t std::hash<rivok::MapWad::Billboard>::operator()(
    const rivok::MapWad::Billboard& billboard) const noexcept {
  return std::hash<std::string>{}(billboard.name);
}
