#include "RivokCore/Models/ModelMaterials.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Vocabulary/MapColour.hpp"
#include "RivokCore/Vocabulary/Atmosphere.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

constexpr std::string_view kMaterialsFile = "materials.json";
constexpr JSONParseLimits kMaterialsParseLimits{8, 200'000, 4096};

bool isMaterialNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

bool isMaterialNamePiece(std::string_view piece) {
  return !piece.empty() && piece.size() <= 64 && std::all_of(piece.begin(), piece.end(), isMaterialNameChar);
}

std::string lowercasedHex(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool isBuildMaterial(std::string_view name) {
  const auto& known = ModelMaterials::buildMaterials;
  return std::find(known.begin(), known.end(), name) != known.end();
}

std::string buildMaterialsMessage() {
  std::string message = "wall and roof are each one of ";
  for (std::size_t i = 0; i < ModelMaterials::buildMaterials.size(); ++i) {
    if (i > 0) message += ", ";
    message += ModelMaterials::buildMaterials[i];
  }
  return message;
}

ModelMaterials::Build readBuild(const JSONValue& value, const std::string& path) {
  JSONFields fields(value, path);
  ModelMaterials::Build build;
  build.wall = JSONValue::string(fields.need("wall"), fields.at("wall"));
  build.roof = JSONValue::string(fields.need("roof"), fields.at("roof"));
  const double seed = fields.number("seed", 0);
  if (!isBuildMaterial(build.wall) || !isBuildMaterial(build.roof)) {
    throw MapDecodeError(fields.at("wall"), buildMaterialsMessage());
  }
  if (!(seed >= 0 && seed <= 1)) throw MapDecodeError(fields.at("seed"), "seed is 0–1");
  build.seed = static_cast<float>(seed);
  const std::vector<std::string> unknown = fields.unknownKeys();
  if (!unknown.empty()) {
    throw MapDecodeError(fields.at(unknown.front()), "isn't a field of build (wall, roof, seed)");
  }
  return build;
}

std::optional<ModelMaterials::Projection> readProjection(JSONFields& fields,
                                                         const std::optional<std::string>& texture,
                                                         const std::optional<std::string>& hex,
                                                         const std::optional<ModelMaterials::Build>& build) {
  using Projection = ModelMaterials::Projection;
  const std::optional<std::string> project = fields.optString("project");
  if (!project) {
    std::optional<std::string> first;
    for (std::string_view key : ModelMaterials::projectionFields) {
      if (fields.value(key) && !first) first = std::string(key);
    }
    if (first) {
      throw MapDecodeError(fields.at(*first),
                           "goes with \"project\": \"box\" (a texture laid on by projection)");
    }
    return std::nullopt;
  }
  const std::optional<Projection::Space> space = enumFromRaw<Projection::Space>(*project);
  if (!space) {
    throw MapDecodeError(
        fields.at("project"),
        "project is \"box\" (laid in the model's metres, each face the side of a box it faces "
        "most) or \"world\" (in the world's metres as it's drawn)");
  }
  if (!texture) throw MapDecodeError(fields.at("project"), "a projected material needs a texture to lay on");
  if (build) {
    throw MapDecodeError(
        fields.at("project"),
        "a material is built of a building material (build) or takes a projected texture, not "
        "both");
  }
  Projection projection;
  projection.space = *space;
  if (*space == Projection::Space::world) {
    for (std::string_view key : {std::string_view("grain"), std::string_view("rotate")}) {
      if (fields.value(key)) {
        throw MapDecodeError(fields.at(key),
                             std::string(key) +
                                 " goes with \"project\": \"box\" (a world projection lays the "
                                 "picture's height up each face)");
      }
    }
  }
  if (auto normal = fields.optString("normal")) {
    if (!ModelMaterials::validTexture(*normal)) {
      throw MapDecodeError(
          fields.at("normal"),
          "a normal map is a file in textures/ (name.png) or one of Rivok's (base:name.png)");
    }
    projection.normal = std::move(normal);
  }
  if (const std::optional<JSONValue> tile = fields.value("tile")) {
    const std::string path = fields.at("tile");
    double across = 0;
    double along = 0;
    if (const std::optional<double> number = tile->ifNumber()) {
      across = along = *number;
    } else if (const JSONValue::Array* items = tile->ifArray(); items != nullptr && items->size() == 2) {
      across = JSONValue::number((*items)[0], path);
      along = JSONValue::number((*items)[1], path);
    } else {
      throw MapDecodeError(path, "tile is metres a copy covers: a number, or [across, along]");
    }
    projection.tile = Float2{static_cast<float>(across), static_cast<float>(along)};
    if (!Projection::tiles.contains(projection.tile.x) || !Projection::tiles.contains(projection.tile.y)) {
      throw MapDecodeError(path, "tile is 0.05–100.0 m a copy");
    }
  }
  if (const std::optional<std::string> grain = fields.optString("grain")) {
    const std::optional<Projection::Axis> axis = enumFromRaw<Projection::Axis>(*grain);
    if (!axis) {
      throw MapDecodeError(
          fields.at("grain"),
          "grain is \"x\", \"y\" or \"z\": the model's axis the picture's height runs along");
    }
    projection.grain = *axis;
  }
  const double rotate = fields.number("rotate", 0);
  if (!(std::fabs(rotate) <= 360))
    throw MapDecodeError(fields.at("rotate"), "rotate is degrees, \u2212360 to 360");
  projection.rotate = static_cast<float>(rotate);
  projection.contrast = static_cast<float>(fields.number("contrast", 1));
  if (!Projection::contrasts.contains(projection.contrast)) {
    throw MapDecodeError(fields.at("contrast"), "contrast is 0–3");
  }
  projection.own = fields.boolean("own", false);
  if (projection.own && hex) {
    throw MapDecodeError(fields.at("own"), "own takes the picture's own colours: leave out color");
  }
  if (const std::optional<JSONValue> bump = fields.value("bump")) {
    if (!projection.normal) throw MapDecodeError(fields.at("bump"), "bump goes with a normal map (normal)");
    projection.bump = static_cast<float>(JSONValue::number(*bump, fields.at("bump")));
    if (!Projection::bumps.contains(projection.bump)) throw MapDecodeError(fields.at("bump"), "bump is 0–3");
  }
  return projection;
}

ModelMaterials::Material readMaterialEntry(const std::string& name, const JSONValue& value) {
  const std::string path = "materials." + name;
  if (!ModelMaterials::validName(name)) {
    throw MapDecodeError(path, "a material's name is 1–64 of A–Z a–z 0–9 _ - . (or model/material)");
  }
  JSONFields fields(value, path);
  std::optional<std::string> texture = fields.optString("texture");
  if (texture && !ModelMaterials::validTexture(*texture)) {
    throw MapDecodeError(fields.at("texture"),
                         "a texture is a file in textures/ (name.png) or one of Rivok's (base:name.png)");
  }
  std::optional<std::string> hex = fields.optString("color");
  if (hex) {
    if (!ModelMaterials::colour(*hex)) throw MapDecodeError(fields.at("color"), "a colour is \"#rrggbb\"");
    hex = lowercasedHex(std::move(*hex));
  }
  std::optional<float> roughness;
  if (const std::optional<JSONValue> value = fields.value("roughness")) {
    const double r = JSONValue::number(*value, fields.at("roughness"));
    if (!(r >= 0 && r <= 1)) throw MapDecodeError(fields.at("roughness"), "roughness is 0–1");
    roughness = static_cast<float>(r);
  }
  const double glow = fields.number("glow", 0);
  if (!(glow >= 0 && glow <= 4)) throw MapDecodeError(fields.at("glow"), "glow is 0–4");
  const bool doubleSided = fields.boolean("doubleSided", false);
  std::optional<ModelMaterials::Build> build;
  if (const std::optional<JSONValue> value = fields.value("build"))
    build = readBuild(*value, fields.at("build"));
  std::optional<ModelMaterials::Projection> project = readProjection(fields, texture, hex, build);
  const std::vector<std::string> unknown = fields.unknownKeys();
  if (!unknown.empty()) throw MapDecodeError(fields.at(unknown.front()), "isn't a field of a material");
  return ModelMaterials::Material(std::move(texture), std::move(hex), roughness, static_cast<float>(glow),
                                  doubleSided, std::move(build), std::move(project));
}

// number(v, d) of the writer: rounded to d decimals, halves away from zero.
std::string roundedNumber(float value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return JSONValue::canonicalNumber(std::round(static_cast<double>(value) * scale) / scale);
}

// The writer puts texts in unescaped, so it takes only texts the reader accepts.
const std::string& checkedText(const std::string& text, bool valid, std::string_view what) {
  if (!valid) {
    throw std::invalid_argument("materials.json can't hold the " + std::string(what) + " \"" + text + "\"");
  }
  return text;
}

void writeMaterialMembers(std::string& out, const ModelMaterials::Material& m) {
  std::vector<std::string> members;
  auto text = [](std::string_view key, std::string_view value) {
    return "\"" + std::string(key) + "\": \"" + std::string(value) + "\"";
  };
  auto number = [](std::string_view key, const std::string& value) {
    return "\"" + std::string(key) + "\": " + value;
  };
  if (m.texture)
    members.push_back(
        text("texture", checkedText(*m.texture, ModelMaterials::validTexture(*m.texture), "texture")));
  if (m.hex) {
    const std::string hex = lowercasedHex(*m.hex);
    members.push_back(text("color", checkedText(hex, ModelMaterials::colour(hex).has_value(), "colour")));
  }
  if (m.roughness) members.push_back(number("roughness", roundedNumber(*m.roughness, 3)));
  if (m.glow > 0) members.push_back(number("glow", roundedNumber(m.glow, 3)));
  if (m.doubleSided) members.push_back("\"doubleSided\": true");
  if (m.build) {
    const std::string& wall = checkedText(m.build->wall, isBuildMaterial(m.build->wall), "building material");
    const std::string& roof = checkedText(m.build->roof, isBuildMaterial(m.build->roof), "building material");
    members.push_back("\"build\": { " + text("wall", wall) + ", " + text("roof", roof) + ", " +
                      number("seed", roundedNumber(m.build->seed, 4)) + " }");
  }
  if (m.project) {
    const ModelMaterials::Projection& p = *m.project;
    members.push_back(text("project", rawValue(p.space)));
    if (p.normal) {
      members.push_back(
          text("normal", checkedText(*p.normal, ModelMaterials::validTexture(*p.normal), "normal map")));
    }
    if (p.tile.x == p.tile.y) {
      members.push_back(number("tile", roundedNumber(p.tile.x, 3)));
    } else {
      members.push_back(
          number("tile", "[" + roundedNumber(p.tile.x, 3) + ", " + roundedNumber(p.tile.y, 3) + "]"));
    }
    if (p.grain != ModelMaterials::Projection::Axis::y) members.push_back(text("grain", rawValue(p.grain)));
    if (p.rotate != 0) members.push_back(number("rotate", roundedNumber(p.rotate, 3)));
    if (p.contrast != 1) members.push_back(number("contrast", roundedNumber(p.contrast, 3)));
    if (p.own) members.push_back("\"own\": true");
    if (p.normal && p.bump != 1) members.push_back(number("bump", roundedNumber(p.bump, 3)));
  }
  out += " ";
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) out += ", ";
    out += members[i];
  }
  out += members.empty() ? "}" : " }";
}

}  // namespace

ModelMaterials::Material::Material(std::optional<std::string> texture, std::optional<std::string> hex,
                                   std::optional<float> roughness, float glow, bool doubleSided,
                                   std::optional<Build> build, std::optional<Projection> project)
    : texture(std::move(texture)),
      color(hex ? ModelMaterials::colour(*hex) : std::nullopt),
      hex(std::move(hex)),
      roughness(roughness),
      glow(glow),
      doubleSided(doubleSided),
      build(std::move(build)),
      project(std::move(project)) {}

ModelMaterials ModelMaterials::read(ByteView bytes) {
  const JSONValue tree = BookFrame::tree(bytes, kMaterialsFile, limits.bytes, kMaterialsParseLimits);
  JSONFields fields(tree, "");
  const JSONValue list = fields.need("materials");
  const JSONObject* entries = list.ifObject();
  if (entries == nullptr) {
    throw MapDecodeError(fields.at("materials"), "expected an object { \u2026 } of materials by name");
  }
  if (const std::vector<std::string> unknown = fields.unknownKeys(); !unknown.empty()) {
    throw MapDecodeError(unknown.front(), "isn't a field of materials.json");
  }
  if (static_cast<std::int64_t>(entries->size()) > limits.materials) {
    throw MapDecodeError(
        fields.at("materials"),
        formatInteger(entries->size()) + " materials; a folder may have " + formatInteger(limits.materials));
  }
  ModelMaterials out;
  // Entries in the object's own order (ascending key bytes), so one file
  // always reports the same fault.
  for (const auto& [name, value] : *entries) out.materials.emplace(name, readMaterialEntry(name, value));
  return out;
}

Data ModelMaterials::encoded() const {
  std::string out = "{\n  \"materials\": {\n";
  bool first = true;
  for (const auto& [name, material] : materials) {
    checkedText(name, validName(name), "material name");
    if (!first) out += ",\n";
    first = false;
    out += "    \"" + name + "\": {";
    writeMaterialMembers(out, material);
  }
  out += "\n  }\n}\n";
  return toData(out);
}

std::optional<ModelMaterials::Material> ModelMaterials::material(
    std::string_view name, std::optional<std::string_view> model) const {
  if (model) {
    std::string key(*model);
    key += '/';
    key += name;
    if (auto it = materials.find(key); it != materials.end()) return it->second;
  }
  if (auto it = materials.find(std::string(name)); it != materials.end()) return it->second;
  return std::nullopt;
}

namespace {

std::optional<ModelMaterials::WorldLook> worldLookOf(const ModelMaterials::Material& m) {
  if (!m.project || m.project->space != ModelMaterials::Projection::Space::world || !m.texture)
    return std::nullopt;
  return ModelMaterials::WorldLook{*m.texture, m.project->normal, m.project->tile, m.project->contrast,
                                   m.project->bump};
}

}  // namespace

std::vector<ModelMaterials::WorldLook> ModelMaterials::worldLooks() const {
  std::vector<WorldLook> looks;
  for (const auto& [name, material] : materials) {
    if (std::optional<WorldLook> look = worldLookOf(material)) {
      if (std::find(looks.begin(), looks.end(), *look) == looks.end()) looks.push_back(std::move(*look));
    }
  }
  return looks;
}

std::optional<std::size_t> ModelMaterials::worldLook(const Material& material) const {
  const std::optional<WorldLook> look = worldLookOf(material);
  if (!look) return std::nullopt;
  const std::vector<WorldLook> looks = worldLooks();
  const std::size_t drawn = std::min(looks.size(), worldLooksLimit);
  for (std::size_t i = 0; i < drawn; ++i) {
    if (looks[i] == *look) return i;
  }
  return std::nullopt;
}

std::optional<Float3> ModelMaterials::colour(std::string_view text) {
  const std::optional<std::uint32_t> packed = MapColour::parse(text);
  if (!packed) return std::nullopt;
  return Atmosphere::lin(*packed, 1);
}

std::vector<Float3> readColourList(const JSONValue& value, std::string_view path) {
  return JSONValue::list(value, path, [](const JSONValue& element, std::string_view at) {
    const std::optional<Float3> linear = ModelMaterials::colour(JSONValue::string(element, at));
    if (!linear) throw MapDecodeError(std::string(at), "a colour is \"#rrggbb\"");
    return *linear;
  });
}

bool ModelMaterials::isTint(std::string_view name) {
  const auto isTintBase = [](std::string_view base) {
    return std::find(tints.begin(), tints.end(), base) != tints.end();
  };
  if (isTintBase(name)) return true;
  const std::size_t dash = name.find('-');
  return dash != std::string_view::npos && dash + 1 < name.size() && isTintBase(name.substr(0, dash));
}

ModelMaterials::Look ModelMaterials::look(std::string_view name) {
  const std::size_t dash = name.find('-');
  const std::string_view base = name.substr(0, dash);
  if (dash != std::string_view::npos && dash + 1 == name.size()) return Look::plain;
  return enumFromRaw<Look>(base).value_or(Look::plain);
}

bool ModelMaterials::validTexture(std::string_view name) {
  if (name.starts_with(basePrefix)) name.remove_prefix(basePrefix.size());
  constexpr std::string_view png = ".png";
  if (!name.ends_with(png) || name.size() > 68) return false;
  const std::string_view stem = name.substr(0, name.size() - png.size());
  return isMaterialNamePiece(stem) && stem.front() != '.';
}

bool ModelMaterials::validName(std::string_view name) {
  const std::size_t slash = name.find('/');
  if (slash == std::string_view::npos) return isMaterialNamePiece(name);
  const std::string_view model = name.substr(0, slash);
  const std::string_view material = name.substr(slash + 1);
  return material.find('/') == std::string_view::npos && isMaterialNamePiece(model) &&
         isMaterialNamePiece(material);
}

}  // namespace rivok

std::size_t std::hash<rivok::ModelMaterials::WorldLook>::operator()(
    const rivok::ModelMaterials::WorldLook& look) const noexcept {
  rivok::Hasher hasher;
  hasher.add(look.texture);
  hasher.add(look.normal);
  hasher.add(static_cast<double>(look.tile.x));
  hasher.add(static_cast<double>(look.tile.y));
  hasher.add(static_cast<double>(look.contrast));
  hasher.add(static_cast<double>(look.bump));
  return hasher.value();
}
