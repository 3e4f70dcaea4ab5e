#include "RivokCore/Roadside/SignKit.hpp"

#include <algorithm>
#include <utility>

#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Text/Identifiers.hpp"
#include "RivokCore/Vocabulary/MapColour.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

constexpr const char* signColourMessage = "a colour is \"#rrggbb\"";

/// A required "#rrggbb" text as linear RGB, with the text as written.
std::pair<Float3, std::string> signColour(JSONFields& fields, std::string_view key) {
  std::string text = fields.string(key);
  const std::optional<Float3> colour = ModelMaterials::colour(text);
  if (!colour) throw MapDecodeError(fields.at(key), signColourMessage);
  return {*colour, std::move(text)};
}

bool isSignPlate(std::string_view plate) {
  constexpr std::string_view png = ".png";
  return plate.size() > png.size() && plate.ends_with(png) &&
         isLowercaseSlug(plate.substr(0, plate.size() - png.size()));
}

bool isAreaCode(std::string_view code) {
  if (code.empty() || code.size() > 8) return false;
  return std::all_of(code.begin(), code.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '; });
}

void readSignPost(const JSONValue& value, SignKit& kit) {
  JSONFields fields(value, "post");
  kit.postColor = signColour(fields, "color").first;
  kit.postWidth = fields.number("width", 0.12);
  if (const std::optional<JSONValue> foot = fields.value("foot"))
    kit.foot = SignKit::readPair(*foot, fields.at("foot"));
  BookFrame::refuseUnknownKeys(fields, "the post", {"color", "width", "foot"});
}

SignKit::Street readSignStreet(const JSONValue& value) {
  JSONFields fields(value, "street");
  SignKit::Street street;
  street.plate = signColour(fields, "plate").first;
  street.edge = signColour(fields, "edge").first;
  street.ink = signColour(fields, "ink").first;
  street.area = signColour(fields, "area").first;
  street.corners = fields.optString("corners").value_or("round");
  if (street.corners != "notched" && street.corners != "round" && street.corners != "square")
    throw MapDecodeError(fields.at("corners"), "notched, round or square");
  BookFrame::refuseUnknownKeys(fields, "the street plate", {"plate", "edge", "ink", "area", "corners"});
  return street;
}

std::map<std::string, std::string> readSignAreas(const JSONValue& value) {
  const JSONObject* entries = value.ifObject();
  if (entries == nullptr) throw MapDecodeError("areas", "expected { \"street\": \"area\" }");
  if (entries->size() > 4096) throw MapDecodeError("areas", "up to 4,096 streets");
  std::map<std::string, std::string> areas;
  for (const auto& [name, entry] : *entries) {
    const std::string path = "areas." + name;
    const std::string* code = entry.ifString();
    if (code == nullptr) throw MapDecodeError(path, "an area is a string");
    const std::size_t length = graphemeCount(name);
    if (length < 1 || length > 64 || !isAreaCode(*code)) {
      throw MapDecodeError(path,
                           "a street's name (1–64 characters) and its area (1–8 capitals, digits or spaces)");
    }
    areas.emplace(name, *code);
  }
  return areas;
}

}  // namespace

Double2 SignKit::readPair(const JSONValue& value, std::string_view path) {
  const JSONValue::Array& items = JSONValue::array(value, path);
  std::vector<double> numbers;
  numbers.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    numbers.push_back(JSONValue::number(items[i], JSONValue::elementPath(path, i)));
  const auto inside = [](double n) { return n >= 0 && n <= 4096; };
  if (numbers.size() != 2 || !std::all_of(numbers.begin(), numbers.end(), inside))
    throw MapDecodeError(std::string(path), "two numbers, 0–4,096");
  return {numbers[0], numbers[1]};
}

SignKit::Text SignKit::readText(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Text text;
  const std::string hex = fields.string("color");
  text.x = fields.number("x");
  text.y = fields.number("y");
  text.width = fields.number("width");
  text.fit = fields.number("fit");
  text.font = fields.number("font");
  text.least = fields.number("least");
  text.step = fields.number("step", 4);
  const std::optional<Float3> colour = ModelMaterials::colour(hex);
  if (!colour) throw MapDecodeError(fields.at("color"), signColourMessage);
  text.color = *colour;
  text.hex = hex;
  text.align = fields.optString("align").value_or("center");
  text.upper = fields.boolean("upper", false);
  text.nudge = fields.number("nudge", 0);
  text.pad = fields.number("pad", 0);
  const bool known = text.align == "left" || text.align == "center" || text.align == "right";
  if (!known || !(text.font > 0) || !(text.least > 0) || !(text.step > 0))
    throw MapDecodeError(fields.at("align"), "align is left, center or right; the font's sizes above 0");
  const std::vector<std::string> unknown = fields.unknownKeys();
  if (!unknown.empty()) throw MapDecodeError(fields.at(unknown.front()), "isn't a field of a sign's text");
  return text;
}

SignKit::Style SignKit::readStyle(const JSONValue& value, std::string_view path) {
  const std::string_view name = path.substr(path.find('.') + 1);
  if (!isLowercaseSlug(name))
    throw MapDecodeError(std::string(path), "a style's name is a name (a–z 0–9 - _)");
  JSONFields fields(value, path);
  Style style;
  style.plate = fields.string("plate");
  if (!isSignPlate(style.plate)) throw MapDecodeError(fields.at("plate"), "a texture in textures/: name.png");
  const Double2 size = readPair(fields.need("size"), fields.at("size"));
  if (!(size.x >= 16 && size.x <= 1024 && size.y >= 16 && size.y <= 1024))
    throw MapDecodeError(fields.at("size"), "16–1,024 pixels each way");
  // Within 16–1,024, so cutting off the fraction cannot overflow.
  style.size = {static_cast<std::int64_t>(size.x), static_cast<std::int64_t>(size.y)};
  style.text = readText(fields.need("text"), fields.at("text"));
  style.post = fields.number("post", 3);
  style.above = fields.number("above", 0.5);
  style.board = readPair(fields.need("board"), fields.at("board"));
  BookFrame::refuseUnknownKeys(fields, "a sign", {"plate", "size", "text", "post", "above", "board"});
  return style;
}

SignKit SignKit::read(ByteView bytes) {
  if (std::cmp_greater(bytes.size(), maxBytes)) throw MapDecodeError("", "signs.json is over 256 KB");
  const JSONValue root = BookFrame::parse(bytes, {.depth = 8, .values = 10'000, .stringBytes = 256});
  JSONFields fields(root, "");
  SignKit kit;
  if (const std::optional<JSONValue> post = fields.value("post")) readSignPost(*post, kit);
  const JSONValue signs = fields.need("signs");
  const JSONObject* entries = signs.ifObject();
  if (entries == nullptr) throw MapDecodeError("signs", "expected { \"style\": { … } }");
  if (entries->size() > 32) throw MapDecodeError("signs", "up to 32 styles");
  for (const auto& [name, entry] : *entries) kit.styles.emplace(name, readStyle(entry, "signs." + name));
  if (const std::optional<JSONValue> street = fields.value("street")) kit.street = readSignStreet(*street);
  if (const std::optional<JSONValue> areas = fields.value("areas")) kit.areas = readSignAreas(*areas);
  BookFrame::refuseUnknownKeys(fields, "signs.json", {"post", "signs", "street", "areas"});
  return kit;
}

std::pair<std::optional<SignKit>, std::vector<MapIssue>> SignKit::check(
    ByteView bytes, const std::map<std::string, std::int64_t>& textures) {
  auto result = BookFrame::check(fileName, [&] { return read(bytes); });
  if (!result.first) return result;
  // Styles are kept in a map, so they come in ascending name order.
  for (const auto& [name, style] : result.first->styles) {
    const auto texture = textures.find(style.plate);
    if (texture == textures.end()) {
      result.second.push_back(
          MapIssue::error("signs.json signs." + name + ".plate", "“" + style.plate + "” isn't in textures/"));
    } else if (texture->second < style.size[0] || texture->second < style.size[1]) {
      result.second.push_back(MapIssue::error(
          "signs.json signs." + name + ".size",
          formatInteger(style.size[0]) + " × " + formatInteger(style.size[1]) + " px doesn't fit in " +
              style.plate + ", which is " + formatInteger(texture->second) + " px"));
    }
  }
  return result;
}

SignKit::TextLayout SignKit::layout(const Text& text, std::string_view wording, const Measure& measure) {
  TextLayout result;
  result.wording = text.upper ? uppercased(wording, "") : std::string(wording);
  result.align = text.align == "left" ? Align::left : text.align == "right" ? Align::right : Align::center;
  double size = text.font;
  Extent extent = measure(result.wording, size);
  int measurements = 1;
  while (text.fit < extent.width && text.least < size && measurements < maxMeasurements) {
    // A step too small to change the size would loop for ever.
    const double smaller = size - text.step;
    if (!(smaller < size)) break;
    size = smaller;
    extent = measure(result.wording, size);
    ++measurements;
  }
  result.size = size;
  result.left = text.x;
  result.top = text.y - extent.height / 2 + text.nudge;
  result.width = text.width;
  result.height = extent.height + text.pad;
  // The reader keeps only texts that parse; a hand-made text without one draws black.
  const std::uint32_t packed = MapColour::parse(text.hex).value_or(0);
  result.rgb = {((packed >> 16) & 0xFF) / 255.0, ((packed >> 8) & 0xFF) / 255.0, (packed & 0xFF) / 255.0};
  return result;
}

}  // namespace rivok
