#include "RivokScene/Material.hpp"

#include <string_view>
#include <utility>

namespace rivok::scene {

namespace {

// A pragma line names the section the lines after it belong to.
enum class SnippetSection { body, arguments, varyings, declarations };

std::string_view trimmed(std::string_view line) {
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

}  // namespace

std::optional<Colour> MaterialProperty::colour() const {
  if (const auto* c = std::get_if<Colour>(&contents)) return *c;
  return std::nullopt;
}

std::shared_ptr<Texture> MaterialProperty::texture() const {
  if (const auto* t = std::get_if<std::shared_ptr<Texture>>(&contents)) return *t;
  return nullptr;
}

ShaderSnippet ShaderSnippet::parse(std::string source) {
  ShaderSnippet snippet;
  SnippetSection section = SnippetSection::body;
  std::string_view rest(source);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::string_view t = trimmed(line);
    if (t.starts_with("#pragma")) {
      const std::string_view what = trimmed(t.substr(7));
      if (what == "arguments") {
        section = SnippetSection::arguments;
        continue;
      }
      if (what == "varyings") {
        section = SnippetSection::varyings;
        continue;
      }
      if (what == "declaration" || what == "declarations") {
        section = SnippetSection::declarations;
        continue;
      }
      if (what == "body") {
        section = SnippetSection::body;
        continue;
      }
      if (what == "transparent") {
        snippet.transparent = true;
        continue;
      }
      if (what == "opaque") {
        snippet.opaque = true;
        continue;
      }
    }
    std::string* target = &snippet.body;
    switch (section) {
      case SnippetSection::arguments:
        target = &snippet.arguments;
        break;
      case SnippetSection::varyings:
        target = &snippet.varyings;
        break;
      case SnippetSection::declarations:
        target = &snippet.declarations;
        break;
      case SnippetSection::body:
        break;
    }
    target->append(line);
    target->push_back('\n');
  }
  snippet.source = std::move(source);
  return snippet;
}

Material::State Material::initialState() {
  State s;
  s.diffuse.contents = Colour(1.0f, 1.0f, 1.0f, 1.0f);
  s.specular.contents = Colour(0.0f, 0.0f, 0.0f, 1.0f);
  s.emission.contents = Colour(0.0f, 0.0f, 0.0f, 1.0f);
  s.multiply.contents = Colour(1.0f, 1.0f, 1.0f, 1.0f);
  return s;
}

std::shared_ptr<Material> Material::make() {
  return std::shared_ptr<Material>(new Material());
}

std::shared_ptr<Material> Material::copy() const {
  std::shared_ptr<Material> out(new Material());
  std::lock_guard<std::mutex> guard(mutex_);
  out->state_ = state_;
  return out;
}

#define RIVOK_MATERIAL_FIELD(Type, getter, setter, field)  \
  Type Material::getter() const {                          \
    std::lock_guard<std::mutex> guard(mutex_);             \
    return state_.field;                                   \
  }                                                        \
  void Material::setter(Type value) {                      \
    change([&](State& s) { s.field = std::move(value); }); \
  }

RIVOK_MATERIAL_FIELD(std::string, name, setName, name)
RIVOK_MATERIAL_FIELD(Material::LightingModel, lightingModel, setLightingModel, lightingModel)
RIVOK_MATERIAL_FIELD(MaterialProperty, diffuse, setDiffuse, diffuse)
RIVOK_MATERIAL_FIELD(MaterialProperty, specular, setSpecular, specular)
RIVOK_MATERIAL_FIELD(MaterialProperty, emission, setEmission, emission)
RIVOK_MATERIAL_FIELD(MaterialProperty, multiply, setMultiply, multiply)
RIVOK_MATERIAL_FIELD(float, shininess, setShininess, shininess)
RIVOK_MATERIAL_FIELD(bool, isDoubleSided, setDoubleSided, doubleSided)
RIVOK_MATERIAL_FIELD(Material::CullMode, cullMode, setCullMode, cullMode)
RIVOK_MATERIAL_FIELD(Material::BlendMode, blendMode, setBlendMode, blendMode)
RIVOK_MATERIAL_FIELD(bool, writesToDepthBuffer, setWritesToDepthBuffer, writesDepth)
RIVOK_MATERIAL_FIELD(bool, readsFromDepthBuffer, setReadsFromDepthBuffer, readsDepth)
RIVOK_MATERIAL_FIELD(std::uint8_t, colourBufferWriteMask, setColourBufferWriteMask, colourMask)

#undef RIVOK_MATERIAL_FIELD

std::string Material::lightingModelName(LightingModel model) {
  switch (model) {
    case LightingModel::constant:
      return "constant";
    case LightingModel::lambert:
      return "lambert";
    case LightingModel::blinn:
      return "blinn";
  }
  return "blinn";
}

std::string Material::lightingModelName() const {
  return lightingModelName(lightingModel());
}

void Material::setDiffuseContents(PropertyContents contents) {
  change([&](State& s) { s.diffuse.contents = std::move(contents); });
}

void Material::setSpecularContents(PropertyContents contents) {
  change([&](State& s) { s.specular.contents = std::move(contents); });
}

void Material::setEmissionContents(PropertyContents contents) {
  change([&](State& s) { s.emission.contents = std::move(contents); });
}

void Material::setMultiplyContents(PropertyContents contents) {
  change([&](State& s) { s.multiply.contents = std::move(contents); });
}

void Material::setEmissionIntensity(float intensity) {
  change([&](State& s) { s.emission.intensity = intensity; });
}

std::optional<ShaderSnippet> Material::shaderSnippet(ShaderEntry entry) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const auto it = state_.snippets.find(entry);
  if (it == state_.snippets.end()) return std::nullopt;
  return it->second;
}

void Material::setShaderSnippet(ShaderEntry entry, std::optional<std::string> source) {
  // Parsed outside the lock: the text may be long.
  std::optional<ShaderSnippet> parsed;
  if (source) parsed = ShaderSnippet::parse(std::move(*source));
  change([&](State& s) {
    if (parsed) {
      s.snippets[entry] = std::move(*parsed);
    } else {
      s.snippets.erase(entry);
    }
  });
}

std::map<ShaderEntry, ShaderSnippet> Material::shaderSnippets() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return state_.snippets;
}

void Material::setShaderSnippets(std::map<ShaderEntry, std::string> sources) {
  std::map<ShaderEntry, ShaderSnippet> parsed;
  for (auto& [entry, source] : sources) parsed[entry] = ShaderSnippet::parse(std::move(source));
  change([&](State& s) { s.snippets = std::move(parsed); });
}

std::optional<MaterialValue> Material::value(const std::string& key) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const auto it = state_.values.find(key);
  if (it == state_.values.end()) return std::nullopt;
  return it->second;
}

void Material::setValue(const std::string& key, MaterialValue value) {
  change([&](State& s) { s.values[key] = std::move(value); });
}

void Material::removeValue(const std::string& key) {
  change([&](State& s) { s.values.erase(key); });
}

std::map<std::string, MaterialValue> Material::values() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return state_.values;
}

std::uint64_t Material::version() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return version_;
}

}  // namespace rivok::scene
