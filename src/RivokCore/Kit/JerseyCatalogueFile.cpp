// The reader of "jerseys.json" and the loading of the shared catalogue. Every
// fault refuses the whole file with one message for the person editing it.

#include <cmath>
#include <iostream>
#include <string_view>

#include "RivokCore/Kit/JerseyCatalogue.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Files/ResourceLocator.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Locale/TextFolding.hpp"
#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok {

namespace {

using JerseyProblem = JerseyCatalogue::Problem;

constexpr std::size_t maxJerseyPictureStemBytes = 64;

[[noreturn]] void jerseyFault(std::string message) {
  throw JerseyProblem(std::move(message));
}

template <TabledEnum E>
std::string jerseyRawList() {
  std::string list;
  for (E value : allCases<E>()) {
    if (!list.empty()) list += ", ";
    list += rawValue(value);
  }
  return list;
}

bool isJerseyNameSpace(char32_t scalar) {
  return scalar == U'\t' || isSpaceSeparator(scalar);
}

// 1 to 24 characters, no white space at either end, no control or format
// character anywhere.
bool isValidJerseyName(const std::string& name) {
  const std::u32string scalars = decodeUtf8Lenient(name);
  if (scalars.empty()) return false;
  if (isJerseyNameSpace(scalars.front()) || isJerseyNameSpace(scalars.back())) return false;
  for (char32_t scalar : scalars) {
    if (isControlOrFormat(scalar)) return false;
  }
  return graphemeCount(name) <= JerseyCatalogue::nameLimit;
}

// "<stem>.png": the stem 1 to 64 bytes of a-z, 0-9, "_" and "-", not starting
// with "-" or "_", so a name never leaves the catalogue's folder.
bool isPictureName(std::string_view name) {
  constexpr std::string_view suffix = ".png";
  if (name.size() <= suffix.size() || !name.ends_with(suffix)) return false;
  const std::string_view stem = name.substr(0, name.size() - suffix.size());
  if (stem.size() > maxJerseyPictureStemBytes || stem.front() == '-' || stem.front() == '_') return false;
  for (char c : stem) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string> readJerseyPicture(const JSONObject& entry, std::string_view key,
                                             const std::string& where, const std::string& id,
                                             const std::optional<std::set<std::string>>& files) {
  const JSONValue* value = entry.find(key);
  if (value == nullptr) return std::nullopt;
  const std::string* name = value->ifString();
  if (name == nullptr || !isPictureName(*name)) {
    const std::string example = id + (key == "tint" ? "-tint" : "") + ".png";
    jerseyFault(where + ": " + std::string(key) + " should be a PNG's file name, like \"" + example + "\"");
  }
  if (files && !files->contains(*name)) {
    jerseyFault(where + ": " + std::string(key) + " \"" + *name + "\" isn't beside jerseys.json");
  }
  return *name;
}

JerseyUnlock readJerseyUnlock(const JSONObject& entry, const std::string& where) {
  const std::string shape =
      where + ": unlock should be one of {\"level\": n}, {\"feat\": \u2026} or {\"worn\": \u2026}";
  const JSONValue* value = entry.find("unlock");
  const JSONObject* unlock = value != nullptr ? value->ifObject() : nullptr;
  if (unlock == nullptr || unlock->size() != 1) jerseyFault(shape);
  const auto& [key, field] = unlock->members().front();
  if (key == "level") {
    const auto number = field.ifNumber();
    if (!number) jerseyFault(shape);
    if (*number != std::floor(*number) || *number < 1 || *number > JerseyCatalogue::maxLevel) {
      jerseyFault(where + ": level should be 1 to " + std::to_string(JerseyCatalogue::maxLevel));
    }
    return JerseyUnlock::level(static_cast<int>(*number));
  }
  if (key == "feat") {
    const std::string* name = field.ifString();
    if (name == nullptr) jerseyFault(shape);
    if (auto feat = enumFromRaw<JerseyFeat>(std::string_view(*name))) return JerseyUnlock::feat(*feat);
    jerseyFault(where + ": feat \"" + *name + "\" isn't one of " + jerseyRawList<JerseyFeat>());
  }
  if (key == "worn") {
    const std::string* name = field.ifString();
    if (name == nullptr) jerseyFault(shape);
    if (auto worn = enumFromRaw<JerseyWorn>(std::string_view(*name))) return JerseyUnlock::worn(*worn);
    jerseyFault(where + ": worn \"" + *name + "\" isn't one of " + jerseyRawList<JerseyWorn>());
  }
  jerseyFault(shape);
}

JerseyDesign readJerseyDesign(const JSONValue& value, std::size_t index,
                              const std::optional<std::set<std::string>>& files) {
  const std::string path = "jerseys[" + std::to_string(index) + "]";
  const JSONObject* entry = value.ifObject();
  if (entry == nullptr) jerseyFault(path + " should be an object");
  for (const auto& [key, field] : *entry) {
    if (key != "id" && key != "name" && key != "art" && key != "tint" && key != "unlock") {
      jerseyFault(path + ": \"" + key + "\" isn't a field of a jersey");
    }
  }
  const JSONValue* idValue = entry->find("id");
  const std::string* idText = idValue != nullptr ? idValue->ifString() : nullptr;
  std::optional<JerseyPattern> id = idText != nullptr ? JerseyPattern::make(*idText) : std::nullopt;
  if (!id) {
    jerseyFault(path +
                ": needs an id of 1\u201340 lower-case letters and digits in words joined by hyphens, like "
                "\"cadence-cola\"");
  }
  const std::string where = path + " (" + id->rawValue() + ")";

  const JSONValue* nameValue = entry->find("name");
  const std::string* name = nameValue != nullptr ? nameValue->ifString() : nullptr;
  if (name == nullptr) jerseyFault(where + ": needs a name");
  if (!isValidJerseyName(*name)) {
    jerseyFault(where + ": the name should be 1\u2013" + std::to_string(JerseyCatalogue::nameLimit) +
                " characters");
  }

  JerseyDesign design;
  design.id = *id;
  design.name = *name;
  design.art = readJerseyPicture(*entry, "art", where, id->rawValue(), files);
  design.tint = readJerseyPicture(*entry, "tint", where, id->rawValue(), files);
  design.unlock = readJerseyUnlock(*entry, where);
  return design;
}

}  // namespace

JerseyCatalogue JerseyCatalogue::read(ByteView data, const std::optional<std::set<std::string>>& files,
                                      std::optional<std::filesystem::path> folder) {
  if (data.size() > maxFileBytes) jerseyFault("jerseys.json is over 256 KB");
  JSONValue root;
  try {
    root = JSONValue::parse(data, JSONParseLimits{.depth = 6, .values = 10'000, .stringBytes = 256});
  } catch (const JSONParseError& error) {
    jerseyFault("jerseys.json isn't valid JSON (" + error.description() + ")");
  }
  const JSONObject* top = root.ifObject();
  if (top == nullptr) jerseyFault("jerseys.json should be an object");

  const JSONValue* formatValue = top->find("format");
  const std::string* formatText = formatValue != nullptr ? formatValue->ifString() : nullptr;
  if (formatText == nullptr || *formatText != format) {
    jerseyFault("format should be \"" + std::string(format) + "\"");
  }
  const JSONValue* versionValue = top->find("version");
  const auto versionNumber = versionValue != nullptr ? versionValue->ifNumber() : std::nullopt;
  if (!versionNumber || *versionNumber != version)
    jerseyFault("version should be " + std::to_string(version));
  for (const auto& [key, field] : *top) {
    if (key != "format" && key != "version" && key != "jerseys") {
      jerseyFault("\"" + key + "\" isn't a field of jerseys.json");
    }
  }
  const JSONValue* listValue = top->find("jerseys");
  const JSONValue::Array* list = listValue != nullptr ? listValue->ifArray() : nullptr;
  if (list == nullptr) jerseyFault("jerseys should be a list");
  if (list->empty() || list->size() > maxDesigns) {
    jerseyFault("jerseys should have 1 to " + std::to_string(maxDesigns) + " designs");
  }

  std::vector<JerseyDesign> designs;
  designs.reserve(list->size());
  std::set<JerseyPattern> seen;
  for (std::size_t i = 0; i < list->size(); ++i) {
    JerseyDesign design = readJerseyDesign((*list)[i], i, files);
    if (!seen.insert(design.id).second) {
      jerseyFault("jerseys[" + std::to_string(i) + "]: the id \"" + design.id.rawValue() +
                  "\" is used twice");
    }
    designs.push_back(std::move(design));
  }

  const bool hasSolid = std::any_of(designs.begin(), designs.end(), [](const JerseyDesign& d) {
    return d.id == JerseyPattern::solid() && d.isPlain() && d.unlock == JerseyUnlock::level(1);
  });
  if (!hasSolid) jerseyFault("needs \"solid\": the plain jersey (no pictures), at level 1");
  for (JerseyWorn kind : allCases<JerseyWorn>()) {
    const auto count = std::count_if(designs.begin(), designs.end(),
                                     [&](const JerseyDesign& d) { return d.unlock.worn() == kind; });
    if (count != 1) {
      jerseyFault("needs exactly one design worn as \"" + std::string(rawValue(kind)) + "\" (has " +
                  std::to_string(count) + ")");
    }
  }
  return JerseyCatalogue(std::move(designs), std::move(folder));
}

JerseyCatalogue JerseyCatalogue::load(const std::vector<std::filesystem::path>& candidates,
                                      std::ostream& log) {
  for (const std::filesystem::path& file : candidates) {
    Data bytes;
    try {
      // One byte over the limit is enough for read() to refuse the file by size.
      bytes = readFileBounded(file, maxFileBytes + 1);
    } catch (const FileError& error) {
      if (error.kind() != FileErrorKind::tooLarge) continue;
      log << "[jerseys] " << file.filename().string() << ": jerseys.json is over 256 KB" << std::endl;
      continue;
    }
    const std::filesystem::path folder = file.parent_path();
    std::set<std::string> names;
    std::error_code error;
    // A listing that fails counts as empty, so any picture the file names is missing.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      names.insert(it->path().filename().string());
    }
    if (error) names.clear();
    try {
      return read(bytes, names, folder);
    } catch (const JerseyProblem& problem) {
      log << "[jerseys] " << file.filename().string() << ": " << problem.message << std::endl;
    }
  }
  return JerseyCatalogue();
}

std::vector<std::filesystem::path> JerseyCatalogue::standardCandidates() {
  std::vector<std::filesystem::path> candidates;
  const ResourceLocator locator = ResourceLocator::standard();
  for (const std::filesystem::path& root : locator.roots()) {
    // An empty root would make the path relative to the working folder.
    if (!root.empty()) candidates.push_back(root / "jerseys" / "jerseys.json");
  }
  return candidates;
}

}  // namespace rivok
