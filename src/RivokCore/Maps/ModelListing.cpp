#include "RivokCore/Maps/ModelListing.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>
#include <variant>

#include "RivokCore/Models/ModelFolder.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Models/OBJModel.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Text/GroupedInteger.hpp"
#include "RivokPlatform/Text/Joined.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

struct CatalogEntry {
  std::string title;
  std::optional<std::string> category;
};

// Lenient: anything but a list of objects gives no titles at all.
std::map<std::string, CatalogEntry, std::less<>> readListingCatalog(const std::filesystem::path& folder) {
  std::map<std::string, CatalogEntry, std::less<>> catalog;
  try {
    const Data bytes =
        readFileBounded(folder / "catalog.json", ModelListing::catalogBytes, LinkPolicy::refuse);
    JSONParseLimits limits;
    limits.lastRepeatedKeyWins = true;
    const JSONValue root = JSONValue::parse(bytes, limits);
    const JSONValue::Array* items = root.ifArray();
    if (items == nullptr) return {};
    for (const JSONValue& item : *items) {
      if (item.ifObject() == nullptr) return {};
    }
    for (const JSONValue& item : *items) {
      const JSONObject& object = *item.ifObject();
      const JSONValue* id = object.find("id");
      const JSONValue* title = object.find("name");
      if (id == nullptr || title == nullptr || id->ifString() == nullptr || title->ifString() == nullptr)
        continue;
      CatalogEntry entry{*title->ifString(), std::nullopt};
      if (const JSONValue* category = object.find("category"); category != nullptr && category->ifString()) {
        entry.category = *category->ifString();
      }
      catalog.insert_or_assign(*id->ifString(), std::move(entry));
    }
  } catch (const std::exception&) {
    return {};
  }
  return catalog;
}

constexpr std::string_view listingLevelWord(MapWad::ModelLevel level) {
  switch (level) {
    case MapWad::ModelLevel::near:
      return "";
    case MapWad::ModelLevel::far:
      return "far";
    case MapWad::ModelLevel::mid:
      return "mid";
    case MapWad::ModelLevel::distant:
      return "distant";
    case MapWad::ModelLevel::hi:
      return "hi";
  }
  return "";
}

void listOneFile(ModelListing& listing, MapWad::ModelLevel level, const std::string& fileName,
                 const std::filesystem::path& location) {
  const bool nearLevel = level == MapWad::ModelLevel::near;
  const bool fullLimits = nearLevel || level == MapWad::ModelLevel::hi;
  OBJLimits limits = OBJLimits::model;
  if (!fullLimits) limits.triangles = OBJLimits::far.triangles;
  Data bytes;
  try {
    bytes = readFileBounded(location, static_cast<std::uint64_t>(limits.bytes), LinkPolicy::refuse);
  } catch (const FileError& error) {
    // Worded as the reader words a file over its limit.
    listing.problem = fileName + ": " +
                      (error.kind() == FileErrorKind::tooLarge
                           ? OBJError::tooLarge(error.size(), limits.bytes).description()
                           : std::string(error.what()));
    return;
  }
  try {
    const OBJModel model = OBJModel::read(bytes, limits);
    listing.triangles[level] = model.triangles();
    if (!nearLevel) return;
    listing.tints.clear();
    for (const std::string& material : model.materials()) {
      if (ModelMaterials::isTint(material)) listing.tints.push_back(material);
    }
    std::sort(listing.tints.begin(), listing.tints.end());
    std::map<std::string, std::int64_t> counts;
    for (const OBJModel::Part& part : model.parts) {
      if (part.name) ++counts[*part.name];
    }
    listing.parts.clear();
    for (const auto& [name, count] : counts) listing.parts.push_back({name, count});
    const OBJModel::Bounds bounds = model.bounds();
    listing.size = bounds.hi - bounds.lo;
  } catch (const OBJError& error) {
    listing.problem = fileName + ": " + error.description();
  }
}

}  // namespace

std::vector<ModelListing> ModelListing::list(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(folder, error))) {
    throw FileError(FileErrorKind::missing, folder,
                    std::make_error_code(std::errc::no_such_file_or_directory),
                    "the folder " + folder.string() + " doesn't exist");
  }
  const ModelFolder index(folder);
  const auto catalog = readListingCatalog(folder);
  std::map<std::string, ModelListing> listings;
  for (const auto& [fileName, location] : index.files) {
    if (!fileName.ends_with(".obj")) continue;
    const std::optional<MapWad::Kind> kind = MapWad::kind("models/" + fileName);
    const MapWad::Model* model = kind ? std::get_if<MapWad::Model>(&*kind) : nullptr;
    if (model == nullptr) continue;
    auto [slot, fresh] = listings.try_emplace(model->name);
    ModelListing& listing = slot->second;
    if (fresh) {
      listing.name = model->name;
      if (const auto entry = catalog.find(model->name); entry != catalog.end()) {
        listing.title = entry->second.title;
        listing.category = entry->second.category;
      }
    }
    listOneFile(listing, model->level, fileName, location);
    if (index.twice.contains(fileName)) listing.problem = fileName + " is in more than one folder";
  }
  std::vector<ModelListing> sorted;
  sorted.reserve(listings.size());
  for (auto& [name, listing] : listings) sorted.push_back(std::move(listing));
  return sorted;
}

std::string ModelListing::line(std::string_view library) const {
  std::vector<std::string> pieces;
  std::vector<std::string> counts;
  for (const auto& [level, count] : triangles) {
    std::string text = formatGroupedInteger(count);
    if (level != MapWad::ModelLevel::near) text += " " + std::string(listingLevelWord(level));
    counts.push_back(std::move(text));
  }
  pieces.push_back(joined(counts, " / ") + " triangles");
  pieces.push_back(formatFixed(size.x, 1) + " \u00D7 " + formatFixed(size.y, 1) + " \u00D7 " +
                   formatFixed(size.z, 1) + " m");
  if (!tints.empty()) pieces.push_back("tints " + joined(tints, ", "));
  if (!parts.empty()) {
    std::vector<std::string> named;
    for (const PartCount& part : parts) {
      named.push_back(part.count >= 2 ? part.name + " \u00D7" + formatInteger(part.count) : part.name);
    }
    pieces.push_back("parts " + joined(named, ", "));
  }
  if (title) {
    std::string text = "\u201C" + *title + "\u201D";
    if (category && !category->empty()) text += " (" + *category + ")";
    pieces.push_back(std::move(text));
  }
  if (problem) pieces.push_back("doesn't read: " + *problem);
  return std::string(library) + ":" + name + "  " + joined(pieces, " \u00B7 ");
}

}  // namespace rivok
