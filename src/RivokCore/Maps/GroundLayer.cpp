#include "RivokCore/Maps/GroundLayer.hpp"

#include "RivokCore/Maps/ThemeReaders.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

std::optional<std::vector<GroundLayer>> GroundLayer::read(JSONFields& ground,
                                                          const std::set<std::string>& textures,
                                                          std::vector<MapIssue>& issues) {
  const std::optional<JSONValue> value = ground.value("layers");
  if (!value) return std::nullopt;
  const std::string listPath = ground.at("layers");
  const JSONValue::Array& items = JSONValue::array(*value, listPath);
  if (items.empty() || items.size() > most) {
    throw MapDecodeError(listPath, "has " + formatInteger(items.size()) + " layers; 1 to 3");
  }
  std::vector<GroundLayer> layers;
  for (std::size_t i = 0; i < items.size(); ++i) {
    JSONFields fields(items[i], JSONValue::elementPath(listPath, i));
    GroundLayer layer;
    auto texture = optTexture(fields, "texture", textures);
    if (!texture) throw MapDecodeError(fields.at("texture"), "is needed: the layer's picture");
    layer.texture = std::move(*texture);
    layer.normal = optTexture(fields, "normal", textures);
    layer.tile = optNumber(fields, "tile", 0.25, 1000).value_or(4);
    if (i == 0) {
      if (fields.value("from")) {
        throw MapDecodeError(fields.at("from"), "the first layer is the level ground's: it has no from");
      }
    } else {
      const auto from = optNumber(fields, "from", 0, 90);
      if (!from) {
        throw MapDecodeError(fields.at("from"),
                             "is needed: the steepness (degrees) from which this layer takes over");
      }
      const double previous = layers.back().from;
      if (!(*from > previous)) {
        throw MapDecodeError(fields.at("from"), "must be steeper than the layer before's (" +
                                                    formatShortest(previous) + "\u00B0)");
      }
      layer.from = *from;
    }
    layer.blend = optNumber(fields, "blend", 0.5, 30).value_or(5);
    layer.own = fields.boolean("own", false);
    layer.color = optColour(fields, "color");
    if (layer.color && !layer.own) {
      throw MapDecodeError(fields.at("color"), "is an own layer's colour: give \"own\": true too");
    }
    layer.contrast = optNumber(fields, "contrast", 0, 3).value_or(1);
    layer.bump = optNumber(fields, "bump", 0, 3).value_or(1);
    warnThemeUnread(fields, "isn't a field of a ground layer; it's ignored", issues);
    layers.push_back(std::move(layer));
  }
  return layers;
}

std::vector<std::string> GroundLayer::textures() const {
  std::vector<std::string> out{texture};
  if (normal) out.push_back(*normal);
  return out;
}

}  // namespace rivok
