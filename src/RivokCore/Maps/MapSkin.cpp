#include "RivokCore/Maps/MapSkin.hpp"

#include <algorithm>
#include <exception>

#include "RivokCore/Kit/JerseyCatalogue.hpp"
#include "RivokCore/Maps/MapWad.hpp"
#include "RivokCore/Maps/ThemeReaders.hpp"
#include "RivokCore/Text/Identifiers.hpp"
#include "RivokCore/Text/MapText.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Text/GroupedInteger.hpp"
#include "RivokPlatform/Text/Joined.hpp"

namespace rivok {

namespace {

double luminance(std::uint32_t colour) {
  const double r = static_cast<double>((colour >> 16) & 0xFF);
  const double g = static_cast<double>((colour >> 8) & 0xFF);
  const double b = static_cast<double>(colour & 0xFF);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

constexpr JSONParseLimits skinParseLimits{.depth = 4, .values = 200, .stringBytes = 256};

std::string quotedSkinText(std::string_view text) {
  return "\u201C" + std::string(text) + "\u201D";
}

// The patterns a map's skin may wear: the catalogue's designs, or the first
// jersey set while the catalogue holds none.
std::vector<std::string> wearablePatterns() {
  std::vector<std::string> ids;
  for (const JerseyDesign& design : JerseyCatalogue::shared().designs()) ids.push_back(design.id.id());
  if (ids.empty()) {
    for (const JerseyPattern& pattern : JerseyPattern::known090()) ids.push_back(pattern.id());
  }
  return ids;
}

void readSkinPattern(JSONFields& fields, MapSkin& skin, const std::string& filePath,
                     std::vector<MapIssue>& issues) {
  const std::optional<std::string> text = fields.optString("pattern");
  if (!text) return;
  const std::vector<std::string> wearable = wearablePatterns();
  const bool isID = JerseyPattern::isID(*text);
  if (isID && std::find(wearable.begin(), wearable.end(), *text) != wearable.end()) {
    skin.pattern = *JerseyPattern::make(*text);
    return;
  }
  const auto& known = JerseyPattern::known090();
  if (isID &&
      std::any_of(known.begin(), known.end(), [&](const JerseyPattern& p) { return p.id() == *text; })) {
    issues.push_back(MapIssue::warning(
        filePath + " pattern",
        quotedSkinText(*text) + " is no longer one of Rivok's jerseys; the skin wears the plain one"));
    return;
  }
  throw MapDecodeError(fields.at("pattern"),
                       quotedSkinText(*text) + " isn't one of " + joined(wearable, ", "));
}

void readSkinAttach(JSONFields& fields, MapSkin& skin) {
  const std::optional<JSONValue> value = fields.value("attach");
  if (!value) return;
  JSONFields attach(*value, fields.at("attach"));
  for (MapSkin::Part part : allCases<MapSkin::Part>()) {
    const std::string_view key = rawValue(part);
    const std::optional<JSONValue> model = attach.value(key);
    if (!model) continue;
    const std::string path = attach.at(key);
    std::string name = JSONValue::string(*model, path);
    if (!isLowercaseSlug(name))
      throw MapDecodeError(path, quotedSkinText(name) + " isn't a model's name in models/");
    skin.attach[part] = std::move(name);
  }
  const std::vector<std::string> unknown = attach.unknownKeys();
  if (!unknown.empty()) {
    std::vector<std::string> parts;
    for (MapSkin::Part part : allCases<MapSkin::Part>()) parts.emplace_back(rawValue(part));
    throw MapDecodeError(attach.at(unknown.front()), "isn't a part: " + joined(parts, ", "));
  }
}

MapSkin readSkinFields(const JSONValue& tree, std::string_view id, const std::set<std::string>& textures,
                       const std::string& filePath, std::vector<MapIssue>& issues) {
  JSONFields fields(tree, "");
  MapSkin skin;
  skin.id = std::string(id);
  skin.name = JSONValue::string(fields.need("name"), fields.at("name"));
  if (auto problem = MapText::problem(skin.name, MapText::Kind::title))
    throw MapDecodeError(fields.at("name"), *problem);
  const std::optional<std::uint32_t> colour = optColour(fields, "color");
  if (!colour) throw MapDecodeError(fields.at("color"), "is missing (it's required)");
  skin.color = *colour;
  readSkinPattern(fields, skin, filePath, issues);
  skin.accent = optColour(fields, "accent");
  skin.helmet = optColour(fields, "helmet");
  skin.shorts = optColour(fields, "shorts");
  skin.socks = optColour(fields, "socks");
  skin.shoes = optColour(fields, "shoes");
  skin.bike = optColour(fields, "bike");
  skin.skin = optColour(fields, "skin");
  skin.jerseyTexture = optTexture(fields, "jerseyTexture", textures);
  skin.jerseyTint = optTexture(fields, "jerseyTint", textures);
  readSkinAttach(fields, skin);
  if (const std::optional<std::string> hides = fields.optString("hides")) {
    const std::optional<MapSkin::Hides> which = enumFromRaw<MapSkin::Hides>(*hides);
    if (!which) {
      std::vector<std::string> forms;
      for (MapSkin::Hides hide : allCases<MapSkin::Hides>()) forms.emplace_back(rawValue(hide));
      throw MapDecodeError(fields.at("hides"),
                           quotedSkinText(*hides) + " isn't one of " + joined(forms, ", "));
    }
    skin.hides = which;
  }
  for (const std::string& key : fields.unknownKeys()) {
    issues.push_back(
        MapIssue::warning(filePath + " " + key, "isn't a field this version of Rivok knows; it's ignored"));
  }
  return skin;
}

}  // namespace

MapSkin::ReadResult MapSkin::read(ByteView data, std::string_view id, const std::set<std::string>& textures,
                                  const MapWadLimits& limits) {
  ReadResult result;
  const std::string filePath = "skins/" + std::string(id) + ".json";
  if (static_cast<std::int64_t>(data.size()) > limits.skinBytes) {
    result.issues.push_back(
        MapIssue::error(filePath, "is " + formatGroupedInteger(static_cast<std::int64_t>(data.size())) +
                                      " bytes; at most " + formatGroupedInteger(limits.skinBytes)));
    return result;
  }
  try {
    const JSONValue tree = JSONValue::parse(data, skinParseLimits);
    std::vector<MapIssue> warnings;
    try {
      MapSkin skin = readSkinFields(tree, id, textures, filePath, warnings);
      result.issues = std::move(warnings);
      result.skin = std::move(skin);
    } catch (const MapDecodeError& error) {
      // Warnings met before the error stay ahead of it; unknown keys are
      // only reported for a skin that reads.
      result.issues = std::move(warnings);
      result.issues.push_back(
          MapIssue::error(error.path.empty() ? filePath : filePath + " " + error.path, error.message));
    }
  } catch (const JSONParseError& error) {
    result.issues.push_back(MapIssue::error(filePath, "isn't valid JSON (" + error.description() + ")"));
  } catch (const std::exception& error) {
    result.skin.reset();
    result.issues.push_back(MapIssue::error(filePath, error.what()));
  }
  return result;
}

Kit MapSkin::kit() const {
  return Kit{
      .pattern = pattern,
      .colorHex = color,
      .accentHex = accent.value_or(0xFFFFFF),
      .helmetHex = helmet.value_or(color),
      .shortsHex = shorts.value_or(0x16161C),
      .socksHex = socks.value_or(0xF4F4F6),
      .shoesHex = shoes.value_or(0xF2F2F2),
      .bikeHex = bike.value_or(0x2A2D38),
      .skinHex = skin.value_or(0xE8B996),
  };
}

const std::set<MapSkin::Part>& MapSkin::bodyParts() {
  static const std::set<Part> parts{Part::helmet,      Part::torso,       Part::shoulderLeft,
                                    Part::shoulderRight, Part::forearmLeft, Part::forearmRight};
  return parts;
}

std::set<MapSkin::Piece> MapSkin::covers(const std::set<Part>& parts) {
  std::set<Piece> pieces;
  const auto& body = bodyParts();
  if (std::includes(parts.begin(), parts.end(), body.begin(), body.end())) pieces.insert(Piece::body);
  if (parts.contains(Part::thighLeft)) pieces.insert(Piece::thighLeft);
  if (parts.contains(Part::thighRight)) pieces.insert(Piece::thighRight);
  if (parts.contains(Part::shinLeft)) pieces.insert(Piece::shinLeft);
  if (parts.contains(Part::shinRight)) pieces.insert(Piece::shinRight);
  return pieces;
}

std::uint32_t MapSkin::nameColour() const {
  if (!accent) return color;
  const double own = luminance(color);
  const double other = luminance(*accent);
  return own < 110 && other > own ? *accent : color;
}

}  // namespace rivok

std::size_t std::hash<rivok::MapSkin>::operator()(const rivok::MapSkin& skin) const noexcept {
  return rivok::hashFields<15>(skin);
}
