#include "RivokCore/Maps/GroundKinds.hpp"

#include <algorithm>

#include "RivokCore/Maps/ThemeReaders.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

// A picture's texture, normal map and tile, as a kind's own fields or as one
// element of its "pictures".
GroundKinds::Picture readGroundPicture(JSONFields& fields, const std::set<std::string>& textures) {
  GroundKinds::Picture picture;
  auto texture = optTexture(fields, "texture", textures);
  if (!texture) throw MapDecodeError(fields.at("texture"), "is needed: the picture");
  picture.texture = std::move(*texture);
  picture.normal = optTexture(fields, "normal", textures);
  picture.tile = optNumber(fields, "tile", 0.25, 100).value_or(2);
  return picture;
}

std::string groundKindNames() {
  std::string out;
  for (GroundKinds::Kind kind : allCases<GroundKinds::Kind>()) {
    if (!out.empty()) out += ", ";
    out += rawValue(kind);
  }
  return out;
}

GroundKinds::Look readGroundLook(JSONFields& fields, GroundKinds::Kind kind,
                                 const std::set<std::string>& textures, std::vector<MapIssue>& issues) {
  GroundKinds::Look look;
  if (const auto pictures = fields.value("pictures")) {
    const std::string listPath = fields.at("pictures");
    const JSONValue::Array& items = JSONValue::array(*pictures, listPath);
    // The count is checked before any picture is read.
    if (items.empty() || items.size() > GroundKinds::mostPictures) {
      throw MapDecodeError(listPath, "has " + formatInteger(items.size()) + " pictures; 1 to 3");
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      JSONFields element(items[i], JSONValue::elementPath(listPath, i));
      GroundKinds::Picture picture = readGroundPicture(element, textures);
      picture.share = optNumber(element, "share", 0, 1).value_or(1);
      warnThemeUnread(element, "isn't a field of a ground picture; it's ignored", issues);
      look.pictures.push_back(std::move(picture));
    }
    if (std::none_of(look.pictures.begin(), look.pictures.end(),
                     [](const GroundKinds::Picture& picture) { return picture.share > 0; })) {
      throw MapDecodeError(listPath, "every picture's share is 0: give at least one a share");
    }
  } else {
    look.pictures.push_back(readGroundPicture(fields, textures));
  }
  look.contrast = optNumber(fields, "contrast", 0, 3).value_or(1);
  look.own = optNumber(fields, "own", 0, 1).value_or(0);
  look.bump = optNumber(fields, "bump", 0, 3).value_or(1);
  look.patches = optNumber(fields, "patches", 2, 2000).value_or(30);
  if (const auto tint = fields.value("tint")) {
    JSONFields tintFields(*tint, fields.at("tint"));
    look.tint = optColour(tintFields, "color");
    if (!look.tint) {
      throw MapDecodeError(tintFields.at("color"), "is needed: the colour its patches are shaded toward");
    }
    look.tintAmount = optNumber(tintFields, "amount", 0, 1).value_or(0.3);
    warnThemeUnread(tintFields, themeUnknownKey, issues);
  }
  if (kind == GroundKinds::Kind::rock) {
    look.from = optNumber(fields, "from", 1, 89).value_or(44);
    look.blend = optNumber(fields, "blend", 0.5, 30).value_or(8);
  }
  return look;
}

}  // namespace

std::optional<GroundKinds> GroundKinds::read(JSONFields& ground, const std::set<std::string>& textures,
                                             std::vector<MapIssue>& issues) {
  const std::optional<JSONValue> value = ground.value("kinds");
  if (!value) return std::nullopt;
  const std::string path = ground.at("kinds");
  if (const std::string* text = value->ifString()) {
    if (*text == "none") return GroundKinds{.none = true};
    throw MapDecodeError(path, "\u201C" + *text + "\u201D isn't \"none\" or an object of kinds");
  }
  const JSONObject* object = value->ifObject();
  if (object == nullptr) throw MapDecodeError(path, "must be \"none\" or an object of kinds");
  GroundKinds kinds;
  // Members come in ascending key order.
  for (const auto& [key, entry] : *object) {
    const std::string entryPath = path + "." + key;
    const std::optional<Kind> kind = enumFromRaw<Kind>(key);
    if (!kind) {
      issues.push_back(MapIssue::warning("theme.json " + entryPath,
                                         "isn't a kind of ground (" + groundKindNames() + "); it's ignored"));
      continue;
    }
    JSONFields fields(entry, entryPath);
    Look look = readGroundLook(fields, *kind, textures, issues);
    warnThemeUnread(fields, "isn't a field of a kind of ground; it's ignored", issues);
    kinds.looks[*kind] = std::move(look);
  }
  return kinds;
}

std::vector<std::string> GroundKinds::textures() const {
  std::vector<std::string> out;
  for (const auto& [kind, look] : looks) {
    for (const Picture& picture : look.pictures) {
      out.push_back(picture.texture);
      if (picture.normal) out.push_back(*picture.normal);
    }
  }
  return out;
}

GroundKinds GroundKinds::over(const std::optional<GroundKinds>& base) const {
  if (none) return *this;
  GroundKinds out;
  if (base) out.looks = base->looks;
  for (const auto& [kind, look] : looks) out.looks[kind] = look;
  return out;
}

}  // namespace rivok
