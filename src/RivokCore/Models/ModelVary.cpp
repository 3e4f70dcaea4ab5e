#include "RivokCore/Models/ModelVary.hpp"

#include <cmath>
#include <string>

#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

constexpr double kNumberListReach = 100'000;
constexpr std::size_t kLargestPalette = 64;

ModelVary::Range readVaryScale(const JSONValue& value, const std::string& path) {
  const JSONValue::Array* items = value.ifArray();
  std::optional<double> smallest;
  std::optional<double> largest;
  if (items != nullptr && items->size() == 2) {
    smallest = (*items)[0].ifNumber();
    largest = (*items)[1].ifNumber();
  }
  if (!smallest || !largest || !(0.1 <= *smallest && *smallest <= *largest && *largest <= 10)) {
    throw MapDecodeError(path, "scale is [smallest, largest], each 0.1–10");
  }
  return {static_cast<float>(*smallest), static_cast<float>(*largest)};
}

std::vector<Float3> readVaryPalette(const std::string& material, const JSONValue& value,
                                    const std::string& path) {
  if (!ModelMaterials::isTint(material)) {
    throw MapDecodeError(
        path, "only tint materials (kit, accent, skin, hair, clothes, paint, and those with a -word) vary");
  }
  const JSONValue::Array* items = value.ifArray();
  if (items == nullptr || items->empty() || items->size() > kLargestPalette) {
    throw MapDecodeError(path, "a palette is 1–64 colours, \"#rrggbb\"");
  }
  std::vector<Float3> palette;
  palette.reserve(items->size());
  for (const JSONValue& item : *items) {
    const std::string* text = item.ifString();
    const std::optional<Float3> colour = text != nullptr ? ModelMaterials::colour(*text) : std::nullopt;
    if (!colour) throw MapDecodeError(path, "a colour is \"#rrggbb\"");
    palette.push_back(*colour);
  }
  return palette;
}

}  // namespace

std::vector<double> readNumberList(const JSONValue& value, std::string_view path, std::size_t count) {
  const JSONValue::Array& items = JSONValue::array(value, path);
  std::vector<double> numbers;
  numbers.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    numbers.push_back(JSONValue::number(items[i], JSONValue::elementPath(path, i)));
  }
  bool fits = numbers.size() == count;
  for (double x : numbers) fits = fits && std::isfinite(x) && std::fabs(x) <= kNumberListReach;
  if (!fits) throw MapDecodeError(std::string(path), "expected " + formatInteger(count) + " numbers");
  return numbers;
}

ModelVary ModelVary::read(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  ModelVary vary;
  if (const std::optional<JSONValue> scale = fields.value("scale")) {
    vary.scale = readVaryScale(*scale, fields.at("scale"));
  }
  if (const std::optional<JSONValue> tint = fields.value("tint")) {
    const std::string tintPath = fields.at("tint");
    const JSONObject* entries = tint->ifObject();
    if (entries == nullptr) throw MapDecodeError(tintPath, "tint is { \"material\": [\"#rrggbb\", …] }");
    // Entries in the object's own order (ascending key bytes), so one file
    // always reports the same fault.
    for (const auto& [material, palette] : *entries) {
      vary.tint.emplace(material, readVaryPalette(material, palette, tintPath + "." + material));
    }
  }
  BookFrame::refuseUnknownKeys(fields, "vary", {"scale", "tint"});
  return vary;
}

ModelVary::Draw ModelVary::draw(SeededRNG& rng) const {
  Draw out;
  if (scale) {
    out.scale = scale->smallest == scale->largest ? scale->smallest
                                                  : rng.closedFloat(scale->smallest, scale->largest);
  }
  for (const auto& [material, palette] : tint) {
    if (palette.empty()) continue;
    const std::size_t pick = palette.size() == 1 ? 0 : static_cast<std::size_t>(rng.bounded(palette.size()));
    out.tints.emplace(material, palette[pick]);
  }
  return out;
}

}  // namespace rivok
