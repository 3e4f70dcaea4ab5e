#include "RivokCore/Models/PropScene.hpp"

#include <cmath>
#include <utility>

#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

/// A scene's ranged number: absent gives the default, outside [lo, hi] fails.
double sceneNumber(JSONFields& fields, std::string_view key, double defaultValue, double lo, double hi,
                   const char* message) {
  const double value = fields.number(key, defaultValue);
  if (!(value >= lo && value <= hi)) throw MapDecodeError(fields.at(key), message);
  return value;
}

std::map<std::string, Float3> sceneTint(const JSONValue& value, const std::string& path) {
  const JSONObject* entries = value.ifObject();
  if (entries == nullptr) throw MapDecodeError(path, "tint is { \"paint\": \"#rrggbb\" }");
  std::map<std::string, Float3> tint;
  // Members come in key order, so one file always reports the same entry first.
  for (const auto& [key, entry] : *entries) {
    const std::string entryPath = path + "." + key;
    if (!ModelMaterials::isTint(key)) {
      throw MapDecodeError(
          entryPath, "only tint materials (kit, accent, skin, hair, clothes, paint, and those with a -word)");
    }
    const std::string* text = entry.ifString();
    const std::optional<Float3> colour = text != nullptr ? ModelMaterials::colour(*text) : std::nullopt;
    if (!colour) throw MapDecodeError(entryPath, "a colour is \"#rrggbb\"");
    tint.emplace(key, *colour);
  }
  return tint;
}

PropScene::Piece scenePiece(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  PropScene::Piece piece;
  piece.model = fields.string("model");
  if (!MapProps::validRef(piece.model)) {
    throw MapDecodeError(fields.at("model"), "a model is its name in models/ or \"base:<name>\"");
  }
  piece.at = fields.point("at");
  if (!(std::fabs(piece.at.x) <= 2000 && std::fabs(piece.at.y) <= 2000)) {
    throw MapDecodeError(fields.at("at"), "a piece is within 2,000 m of the scene's middle");
  }
  piece.yaw = sceneNumber(fields, "yaw", 0, -3600, 3600, "yaw is degrees, -3600–3600");
  piece.scale = sceneNumber(fields, "scale", 1, 0.01, 100, "scale is 0.01–100");
  piece.lift = sceneNumber(fields, "lift", 0, -500, 500, "lift is within 500 m");
  piece.flat = fields.boolean("flat", false);
  if (const std::optional<JSONValue> tint = fields.value("tint"))
    piece.tint = sceneTint(*tint, fields.at("tint"));
  BookFrame::refuseUnknownKeys(fields, "a piece", {"model", "at", "yaw", "scale", "lift", "flat", "tint"});
  return piece;
}

}  // namespace

PropScene PropScene::read(ByteView bytes) {
  if (std::cmp_greater(bytes.size(), limits.bytes)) {
    throw MapDecodeError("", "a scene is at most " + formatInteger(limits.bytes) + " bytes");
  }
  const JSONValue root = BookFrame::parse(bytes, {.depth = 8, .values = 200'000, .stringBytes = 256});
  JSONFields fields(root, "");
  const JSONValue items = fields.need("pieces");
  const JSONValue::Array& list = JSONValue::array(items, "pieces");
  BookFrame::refuseUnknownKeys(fields, "a scene", {"pieces"});
  if (list.empty() || std::cmp_greater(list.size(), limits.pieces)) {
    throw MapDecodeError("pieces", "a scene has 1–" + formatInteger(limits.pieces) + " pieces");
  }
  PropScene scene;
  scene.pieces.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    scene.pieces.push_back(scenePiece(list[i], JSONValue::elementPath("pieces", i)));
  }
  return scene;
}

std::pair<std::optional<PropScene>, std::vector<MapIssue>> PropScene::check(
    ByteView bytes, const std::string& name, const std::set<std::string>& models) {
  const std::string file = "scenes/" + name + ".json";
  auto [scene, issues] = BookFrame::check(file, [&] { return read(bytes); });
  if (!scene) return {std::move(scene), std::move(issues)};
  std::set<std::string> reported;
  for (std::size_t i = 0; i < scene->pieces.size(); ++i) {
    const std::string& model = scene->pieces[i].model;
    if (model.starts_with("base:") || models.contains(model) || !reported.insert(model).second) continue;
    issues.push_back(
        MapIssue::error(file + " pieces[" + formatInteger(i) + "].model",
                        "\u201C" + model + "\u201D isn't in models/ (or a base model, \"base:<name>\")"));
  }
  return {std::move(scene), std::move(issues)};
}

}  // namespace rivok
