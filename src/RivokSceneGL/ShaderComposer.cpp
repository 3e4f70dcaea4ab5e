#include "RivokSceneGL/ShaderComposer.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>

#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok::scene {
namespace {

std::string trimText(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::string withoutLineComments(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const auto c = line.find("//");
    out += c == std::string::npos ? line : line.substr(0, c);
    out += '\n';
  }
  return out;
}

// "vec4 wLayerA[3]" → type, name, count. Qualifiers before the type (flat,
// highp) are kept with the type.
struct Declared {
  std::string type;
  std::string name;
  int count = 0;
  std::string text;  // as written, trimmed
};

std::optional<Declared> parseDeclaration(const std::string& raw) {
  Declared d;
  d.text = trimText(raw);
  if (d.text.empty()) return std::nullopt;
  std::string s = d.text;
  const auto bracket = s.find('[');
  if (bracket != std::string::npos) {
    const auto close = s.find(']', bracket);
    if (close == std::string::npos) return std::nullopt;
    const std::string n = trimText(s.substr(bracket + 1, close - bracket - 1));
    try {
      d.count = std::stoi(n);
    } catch (...) {
      return std::nullopt;
    }
    if (d.count <= 0) return std::nullopt;
    s = trimText(s.substr(0, bracket));
  }
  const auto space = s.find_last_of(" \t");
  if (space == std::string::npos) return std::nullopt;
  d.type = trimText(s.substr(0, space));
  d.name = trimText(s.substr(space + 1));
  if (d.type.empty() || d.name.empty()) return std::nullopt;
  return d;
}

std::vector<Declared> parseDeclarations(const std::string& section) {
  std::vector<Declared> out;
  std::string text = withoutLineComments(section);
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    if (auto d = parseDeclaration(text.substr(start, end - start))) out.push_back(*d);
    start = end + 1;
  }
  return out;
}

bool isSamplerType(const std::string& type) {
  return type.find("sampler") != std::string::npos;
}

// The last word of a type ("flat vec3" → "vec3").
std::string baseType(const std::string& type) {
  const auto space = type.find_last_of(" \t");
  return space == std::string::npos ? type : type.substr(space + 1);
}

// Pulls "#pragma sampler" lines out of a section.
std::string takeSamplerPragmas(const std::string& section, std::vector<std::string>& pragmas) {
  std::string out;
  std::istringstream in(section);
  std::string line;
  while (std::getline(in, line)) {
    const std::string t = trimText(line);
    if (t.rfind("#pragma", 0) == 0 && trimText(t.substr(7)).rfind("sampler", 0) == 0) {
      pragmas.push_back(trimText(trimText(t.substr(7)).substr(7)));
      continue;
    }
    out += line;
    out += '\n';
  }
  return out;
}

std::optional<Filter> filterNamed(const std::string& s) {
  if (s == "none") return Filter::none;
  if (s == "nearest") return Filter::nearest;
  if (s == "linear") return Filter::linear;
  return std::nullopt;
}

std::optional<Wrap> wrapNamed(const std::string& s) {
  if (s == "clamp") return Wrap::clamp;
  if (s == "repeat") return Wrap::repeat;
  if (s == "mirror") return Wrap::mirror;
  return std::nullopt;
}

void parseSamplerPragma(const std::string& text, std::map<std::string, SamplerState>& states,
                        std::vector<std::string>& problems) {
  std::istringstream in(text);
  std::string name;
  in >> name;
  if (name.empty()) {
    problems.push_back("#pragma sampler without a name");
    return;
  }
  SamplerState state;
  std::string word;
  while (in >> word) {
    const auto eq = word.find('=');
    const std::string key = word.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
    bool ok = true;
    if (key == "wrap" || key == "wrapS" || key == "wrapT") {
      const auto w = wrapNamed(value);
      ok = w.has_value();
      if (w && key != "wrapT") state.wrapS = *w;
      if (w && key != "wrapS") state.wrapT = *w;
    } else if (key == "filter" || key == "min" || key == "mag") {
      const auto f = filterNamed(value);
      ok = f.has_value() && *f != Filter::none;
      if (ok && key != "mag") state.minification = *f;
      if (ok && key != "min") state.magnification = *f;
    } else if (key == "mip") {
      const auto f = filterNamed(value);
      ok = f.has_value();
      if (ok) state.mip = *f;
    } else if (key == "anisotropy") {
      try {
        state.maxAnisotropy = std::max(1.0f, std::stof(value));
      } catch (...) {
        ok = false;
      }
    } else {
      ok = false;
    }
    if (!ok) problems.push_back("sampler " + name + ": cannot read \"" + word + "\"");
  }
  states[name] = state;
}

// Replaces every sc_texture(TEXTURE, STATE) with its combined sampler.
std::string combineSamplers(const std::string& text, std::vector<std::pair<std::string, std::string>>& pairs,
                            std::vector<std::string>& problems) {
  static const std::string call = "sc_texture(";
  std::string out;
  std::size_t at = 0;
  while (true) {
    const auto found = text.find(call, at);
    if (found == std::string::npos) break;
    out.append(text, at, found - at);
    const auto close = text.find(')', found);
    const auto comma = text.find(',', found);
    if (close == std::string::npos || comma == std::string::npos || comma > close) {
      problems.push_back("sc_texture needs a texture and a sampler state");
      out.append(text, found, call.size());
      at = found + call.size();
      continue;
    }
    const std::string texture = trimText(text.substr(found + call.size(), comma - found - call.size()));
    const std::string state = trimText(text.substr(comma + 1, close - comma - 1));
    if (std::find(pairs.begin(), pairs.end(), std::make_pair(texture, state)) == pairs.end()) {
      pairs.emplace_back(texture, state);
    }
    out += texture + "__" + state;
    at = close + 1;
  }
  out.append(text, at, std::string::npos);
  return out;
}

std::string indentBlock(const std::string& body) {
  std::string out = "  {\n";
  std::istringstream in(body);
  std::string line;
  while (std::getline(in, line)) out += "    " + line + "\n";
  out += "  }\n";
  return out;
}

const char* const commonHeader = R"(#version 330 core
// Derivatives along the picture with y pointing down, as the formulas expect.
#define sc_dfdx(x) dFdx(x)
#define sc_dfdy(x) (-dFdy(x))
struct SCFrame {
  float time;
  mat4 viewTransform;
  mat4 inverseViewTransform;
  mat4 projectionTransform;
  mat4 inverseProjectionTransform;
  mat4 viewProjectionTransform;
};
uniform SCFrame sc_frame;
struct SCNode {
  mat4 modelTransform;
  mat4 inverseModelTransform;
  mat4 modelViewTransform;
  mat4 normalTransform;
  mat4 modelViewProjectionTransform;
  float opacity;
};
uniform SCNode sc_node;
)";

const char* const vertexInputs = R"(layout(location = 0) in vec3 sc_positionIn;
layout(location = 1) in vec3 sc_normalIn;
layout(location = 2) in vec4 sc_colourIn;
layout(location = 3) in vec2 sc_texcoord0In;
layout(location = 4) in vec2 sc_texcoord1In;
layout(location = 5) in vec4 sc_tangentIn;
struct SCGeometry {
  vec4 position;
  vec3 normal;
  vec4 tangent;
  vec4 color;
  vec2 texcoords[2];
};
out vec3 sc_viewPosition;
out vec3 sc_viewNormal;
out vec4 sc_vertexColour;
out vec2 sc_texcoord0;
out vec2 sc_texcoord1;
)";

const char* const fragmentInputs = R"(in vec3 sc_viewPosition;
in vec3 sc_viewNormal;
in vec4 sc_vertexColour;
in vec2 sc_texcoord0;
in vec2 sc_texcoord1;
out vec4 sc_fragColour;
struct SCMaterialProperty {
  vec4 colour;
  mat4 transform;
  int channel;
  bool premultiplied;
};
uniform SCMaterialProperty sc_diffuse;
uniform SCMaterialProperty sc_specular;
uniform SCMaterialProperty sc_emission;
uniform SCMaterialProperty sc_multiply;
uniform sampler2D sc_diffuseTexture;
uniform sampler2D sc_specularTexture;
uniform sampler2D sc_emissionTexture;
uniform sampler2D sc_multiplyTexture;
uniform float sc_shininess;
uniform vec4 sc_fogColour;
uniform vec4 sc_fog;
struct SCSurface {
  vec3 view;
  vec3 position;
  vec3 normal;
  vec3 geometryNormal;
  vec4 diffuse;
  vec2 diffuseTexcoord;
  vec4 specular;
  vec2 specularTexcoord;
  vec4 emission;
  vec2 emissionTexcoord;
  vec4 multiply;
  vec2 multiplyTexcoord;
  float shininess;
};
struct SCOutput {
  vec4 color;
};
vec2 sc_propertyTexcoord(SCMaterialProperty p) {
  vec2 uv = p.channel == 1 ? sc_texcoord1 : sc_texcoord0;
  return (p.transform * vec4(uv, 0.0, 1.0)).xy;
}
// A property's colour times its picture, straight alpha.
vec4 sc_propertyValue(SCMaterialProperty p, sampler2D picture, vec2 uv) {
  vec4 t = texture(picture, uv);
  if (p.premultiplied && t.a > 0.0) t.rgb /= t.a;
  return p.colour * t;
}
)";

const char* const lightsDeclaration = R"(struct SCLight {
  vec4 colour;     // linear, intensity applied; w: type (1 directional, 2 omni, 3 spot)
  vec4 position;   // view space
  vec4 direction;  // view space, where the light shines
  vec4 attenuation;  // start, end, falloff exponent
  vec4 spot;         // cosines of the inner and outer half-angles
};
uniform SCLight sc_lights[8];
uniform int sc_lightCount;
uniform vec3 sc_ambient;
)";

std::string propertyReads(std::uint8_t textured) {
  static const char* const names[4] = {"diffuse", "specular", "emission", "multiply"};
  std::string out;
  for (int i = 0; i < 4; ++i) {
    const std::string n = names[i];
    if ((textured & (1u << i)) != 0) {
      out += "  _surface." + n + " = sc_propertyValue(sc_" + n + ", sc_" + n + "Texture, _surface." + n +
             "Texcoord);\n";
    } else {
      out += "  _surface." + n + " = sc_" + n + ".colour;\n";
    }
  }
  return out;
}

std::string fragmentSurfaceSetup(std::uint8_t textured, bool vertexColours) {
  return R"(  SCSurface _surface;
  _surface.position = sc_viewPosition;
  float sc_eyeDistance = length(sc_viewPosition);
  // An orthographic camera looks along −z everywhere.
  bool sc_orthographic = sc_frame.projectionTransform[3][3] > 0.5;
  _surface.view = sc_orthographic || sc_eyeDistance <= 0.0 ? vec3(0.0, 0.0, 1.0) : -sc_viewPosition / sc_eyeDistance;
  vec3 sc_n = sc_viewNormal;
  if (dot(sc_n, sc_n) < )" +
         glslFloat(1e-12f) + R"() sc_n = cross(dFdx(sc_viewPosition), dFdy(sc_viewPosition));
  sc_n = normalize(sc_n);
  if (!gl_FrontFacing) sc_n = -sc_n;
  _surface.normal = sc_n;
  _surface.geometryNormal = sc_n;
  _surface.diffuseTexcoord = sc_propertyTexcoord(sc_diffuse);
  _surface.specularTexcoord = sc_propertyTexcoord(sc_specular);
  _surface.emissionTexcoord = sc_propertyTexcoord(sc_emission);
  _surface.multiplyTexcoord = sc_propertyTexcoord(sc_multiply);
)" + propertyReads(textured) +
         (vertexColours ? "  _surface.diffuse *= sc_vertexColour;\n" : "") +
         "  _surface.shininess = sc_shininess;\n";
}

std::string litLighting(bool blinn) {
  std::string s = R"(  vec3 sc_N = normalize(_surface.normal);
  vec3 sc_diffuseLight = sc_ambient;
  vec3 sc_specularLight = vec3(0.0);
  for (int i = 0; i < sc_lightCount; ++i) {
    SCLight light = sc_lights[i];
    vec3 L;
    float k = 1.0;
    if (light.colour.w < 1.5) {
      L = -light.direction.xyz;
    } else {
      vec3 toLight = light.position.xyz - _surface.position;
      float d = length(toLight);
      L = d > 0.0 ? toLight / d : vec3(0.0, 0.0, 1.0);
      if (light.attenuation.y > 0.0) {
        float span = max(light.attenuation.y - light.attenuation.x, )" +
                  glslFloat(1e-6f) + R"();
        k = pow(clamp((light.attenuation.y - d) / span, 0.0, 1.0), light.attenuation.z);
      }
      if (light.colour.w > 2.5) {
        float c = dot(-L, light.direction.xyz);
        float width = max(light.spot.x - light.spot.y, )" +
                  glslFloat(1e-6f) + R"();
        k *= clamp((c - light.spot.y) / width, 0.0, 1.0);
      }
    }
    float ndl = max(dot(sc_N, L), 0.0);
    sc_diffuseLight += light.colour.rgb * ndl * k;
)";
  if (blinn) {
    s += R"(    if (ndl > 0.0) {
      vec3 H = normalize(L + _surface.view);
      sc_specularLight += light.colour.rgb * pow(max(dot(sc_N, H), 0.0), max(_surface.shininess * 128.0, 1.0)) * k;
    }
)";
  }
  s += R"(  }
  vec3 sc_colour = _surface.emission.rgb + _surface.diffuse.rgb * sc_diffuseLight + _surface.specular.rgb * sc_specularLight;
)";
  return s;
}

const char* const fragmentFinish = R"(  sc_colour *= _surface.multiply.rgb;
  float sc_alpha = clamp(_surface.diffuse.a * sc_node.opacity, 0.0, 1.0);
  SCOutput _output;
  _output.color = vec4(sc_colour * sc_alpha, sc_alpha);
)";

const char* const justWrite = R"(  sc_fragColour = _output.color;
)";

const char* const fogAndWrite = R"(  if (sc_fog.w > 0.5) {
    float t = clamp((length(sc_viewPosition) - sc_fog.x) / max(sc_fog.y - sc_fog.x, 1e-6), 0.0, 1.0);
    if (sc_fog.z > 1.5) t = (1.0 - exp(-9.0 * t * t)) / (1.0 - exp(-9.0));
    else if (sc_fog.z > 0.5) t = (1.0 - exp(-3.0 * t)) / (1.0 - exp(-3.0));
    t *= sc_fogColour.a;
    _output.color.rgb = mix(_output.color.rgb, sc_fogColour.rgb * _output.color.a, t);
  }
  sc_fragColour = _output.color;
)";

}  // namespace

std::string glslFloat(float value) {
  if (std::isnan(value)) value = 0;
  if (std::isinf(value))
    value = value > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
  std::string text = formatShortest(value);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::optional<std::size_t> std140Size(const std::string& type, int count) {
  std::size_t size = 0, align = 0;
  if (type == "float" || type == "int" || type == "uint" || type == "bool") {
    size = 4;
    align = 4;
  } else if (type == "vec2" || type == "ivec2" || type == "uvec2") {
    size = 8;
    align = 8;
  } else if (type == "vec3" || type == "ivec3" || type == "uvec3") {
    size = 12;
    align = 16;
  } else if (type == "vec4" || type == "ivec4" || type == "uvec4") {
    size = 16;
    align = 16;
  } else if (type == "mat3") {
    size = 48;
    align = 16;
  } else if (type == "mat4") {
    size = 64;
    align = 16;
  } else {
    return std::nullopt;
  }
  (void)align;
  if (count == 0) return size;
  // Array elements are rounded up to a vec4 each.
  const std::size_t stride = (size + 15) / 16 * 16;
  return stride * static_cast<std::size_t>(count);
}

SamplerState samplerStateOf(const MaterialProperty& p) {
  return SamplerState{p.wrapS,
                      p.wrapT,
                      p.minification == Filter::none ? Filter::linear : p.minification,
                      p.magnification == Filter::none ? Filter::linear : p.magnification,
                      p.mip,
                      p.maxAnisotropy};
}

ComposedProgram composeProgram(const ComposeInput& input) {
  ComposedProgram out;
  std::vector<std::string> pragmas;
  // Sections of each entry, sampler pragmas taken out.
  struct Sections {
    std::string arguments, varyings, declarations, body;
  };
  std::map<ShaderEntry, Sections> sections;
  for (const auto& [entry, snippet] : input.snippets) {
    Sections s;
    s.arguments = takeSamplerPragmas(snippet.arguments, pragmas);
    s.varyings = takeSamplerPragmas(snippet.varyings, pragmas);
    s.declarations = takeSamplerPragmas(snippet.declarations, pragmas);
    s.body = takeSamplerPragmas(snippet.body, pragmas);
    sections[entry] = std::move(s);
  }
  for (const std::string& p : pragmas) parseSamplerPragma(p, out.samplerStates, out.problems);

  // Arguments, merged by name across entries.
  std::set<std::string> seen;
  for (const auto& [entry, s] : sections) {
    for (const Declared& d : parseDeclarations(s.arguments)) {
      if (!seen.insert(d.name).second) continue;
      ShaderArgument a;
      a.type = d.type;
      a.name = d.name;
      a.arrayCount = d.count;
      const auto raw = input.rawBlockSizes.find(d.name);
      if (isSamplerType(d.type)) {
        a.kind = ShaderArgument::Kind::sampler;
      } else if (raw != input.rawBlockSizes.end()) {
        a.kind = ShaderArgument::Kind::block;
        const auto size = std140Size(baseType(d.type), d.count);
        if (!size) {
          out.problems.push_back("argument " + d.name + ": a raw block cannot fill a " + d.type);
        } else if (*size != raw->second) {
          out.problems.push_back("argument " + d.name + ": the raw block holds " +
                                 formatInteger(raw->second) + " bytes, the " + d.type +
                                 (d.count ? "[" + formatInteger(d.count) + "]" : "") + " takes " +
                                 formatInteger(*size));
        }
        a.blockSize = raw->second;
      }
      out.arguments.push_back(a);
    }
  }

  // Sampler reads through named states become combined samplers.
  std::vector<std::pair<std::string, std::string>> pairs;
  for (auto& [entry, s] : sections) {
    s.declarations = combineSamplers(s.declarations, pairs, out.problems);
    s.body = combineSamplers(s.body, pairs, out.problems);
  }
  int unit = propertyUnitCount;
  std::string argumentText;
  for (const ShaderArgument& a : out.arguments) {
    const std::string array = a.arrayCount ? "[" + formatInteger(a.arrayCount) + "]" : "";
    switch (a.kind) {
      case ShaderArgument::Kind::uniform:
        argumentText += "uniform " + a.type + " " + a.name + array + ";\n";
        break;
      case ShaderArgument::Kind::block:
        argumentText += "layout(std140) uniform sc_block_" + a.name + " {\n  " + a.type + " " + a.name +
                        array + ";\n};\n";
        break;
      case ShaderArgument::Kind::sampler:
        argumentText += "uniform " + a.type + " " + a.name + ";\n";
        out.samplers.push_back({a.name, a.name, std::nullopt, a.type, unit++});
        break;
    }
  }
  for (const auto& pair : pairs) {
    const std::string& texture = pair.first;
    const std::string& state = pair.second;
    const auto arg = std::find_if(out.arguments.begin(), out.arguments.end(), [&](const ShaderArgument& a) {
      return a.name == texture && a.kind == ShaderArgument::Kind::sampler;
    });
    if (arg == out.arguments.end()) {
      out.problems.push_back("sc_texture(" + texture + ", " + state + "): " + texture +
                             " is no texture argument");
      continue;
    }
    if (!out.samplerStates.count(state)) {
      out.problems.push_back("sc_texture(" + texture + ", " + state + "): no #pragma sampler " + state);
      continue;
    }
    const std::string name = texture + "__" + state;
    argumentText += "uniform " + arg->type + " " + name + ";\n";
    out.samplers.push_back({name, texture, state, arg->type, unit++});
  }

  // Varyings, merged by name; every one starts at zero in the vertex stage.
  std::vector<Declared> varyings;
  for (const auto& [entry, s] : sections) {
    for (const Declared& d : parseDeclarations(s.varyings)) {
      const bool known =
          std::any_of(varyings.begin(), varyings.end(), [&](const Declared& v) { return v.name == d.name; });
      if (!known) varyings.push_back(d);
    }
  }
  std::string varyingsOut, varyingsIn, varyingsZero;
  for (const Declared& v : varyings) {
    const std::string array = v.count ? "[" + formatInteger(v.count) + "]" : "";
    const bool integer = baseType(v.type).find("int") != std::string::npos;
    std::string type = v.type;
    // Integers cannot be interpolated.
    if (integer && type.find("flat") == std::string::npos) type = "flat " + type;
    varyingsOut += "out " + type + " " + v.name + array + ";\n";
    varyingsIn += "in " + type + " " + v.name + array + ";\n";
    const std::string base = baseType(v.type);
    if (v.count) {
      varyingsZero +=
          "  for (int i = 0; i < " + formatInteger(v.count) + "; ++i) " + v.name + "[i] = " + base + "(0);\n";
    } else {
      varyingsZero += "  " + v.name + " = " + base + "(0);\n";
    }
  }

  auto sectionOf = [&](ShaderEntry e) -> const Sections* {
    const auto it = sections.find(e);
    return it == sections.end() ? nullptr : &it->second;
  };
  const Sections* geometry = sectionOf(ShaderEntry::geometry);
  const Sections* surface = sectionOf(ShaderEntry::surface);
  const Sections* fragment = sectionOf(ShaderEntry::fragment);

  // Vertex shader.
  std::string vs = commonHeader;
  vs += vertexInputs;
  vs += argumentText;
  vs += "uniform vec4 sc_clipPlane;\n";
  vs += varyingsOut;
  if (geometry) vs += geometry->declarations;
  vs += "void main() {\n";
  vs += varyingsZero;
  vs += R"(  SCGeometry _geometry;
  _geometry.position = vec4(sc_positionIn, 1.0);
  _geometry.normal = sc_normalIn;
  _geometry.tangent = sc_tangentIn;
  _geometry.color = sc_colourIn;
  _geometry.texcoords[0] = sc_texcoord0In;
  _geometry.texcoords[1] = sc_texcoord1In;
)";
  if (geometry) vs += indentBlock(geometry->body);
  vs += R"(  vec4 sc_view = sc_node.modelViewTransform * _geometry.position;
  sc_viewPosition = sc_view.xyz / sc_view.w;
  sc_viewNormal = mat3(sc_node.normalTransform) * _geometry.normal;
  sc_vertexColour = _geometry.color;
  sc_texcoord0 = _geometry.texcoords[0];
  sc_texcoord1 = _geometry.texcoords[1];
  gl_Position = sc_frame.projectionTransform * sc_view;
  // Used only while the renderer enables it (the mirror picture of a floor).
  gl_ClipDistance[0] = dot(sc_clipPlane, sc_view);
}
)";

  // Fragment shader.
  const bool lit = input.lightingModel != Material::LightingModel::constant;
  std::string fs = commonHeader;
  fs += fragmentInputs;
  if (lit) fs += lightsDeclaration;
  fs += argumentText;
  fs += varyingsIn;
  for (const Sections* s : {surface, fragment}) {
    if (s) fs += s->declarations;
  }
  fs += "void main() {\n";
  fs += fragmentSurfaceSetup(input.texturedProperties, input.vertexColours);
  if (surface) fs += indentBlock(surface->body);
  if (lit) {
    fs += litLighting(input.lightingModel == Material::LightingModel::blinn);
  } else {
    fs += "  vec3 sc_colour = _surface.diffuse.rgb + _surface.emission.rgb;\n";
  }
  fs += fragmentFinish;
  if (fragment) fs += indentBlock(fragment->body);
  fs += input.fog ? fogAndWrite : justWrite;
  fs += "}\n";

  out.vertexSource = std::move(vs);
  out.fragmentSource = std::move(fs);
  return out;
}

ComposedProgram fallbackProgram() {
  ComposedProgram out;
  out.vertexSource = std::string(commonHeader) + R"(layout(location = 0) in vec3 sc_positionIn;
uniform vec4 sc_clipPlane;
void main() {
  vec4 view = sc_node.modelViewTransform * vec4(sc_positionIn, 1.0);
  gl_ClipDistance[0] = dot(sc_clipPlane, view);
  gl_Position = sc_frame.projectionTransform * view;
}
)";
  out.fragmentSource = std::string(commonHeader) + R"(out vec4 sc_fragColour;
void main() {
  sc_fragColour = vec4(1.0, 0.0, 1.0, 1.0);
}
)";
  return out;
}

ComposedProgram particleProgram() {
  ComposedProgram out;
  out.vertexSource = std::string(commonHeader) + R"(layout(location = 0) in vec3 sc_positionIn;
layout(location = 2) in vec4 sc_colourIn;
layout(location = 3) in vec2 sc_texcoord0In;
out vec4 sc_particleColour;
out vec2 sc_particleTexcoord;
out vec3 sc_viewPosition;
uniform vec4 sc_clipPlane;
void main() {
  vec4 view = sc_frame.viewTransform * vec4(sc_positionIn, 1.0);
  sc_viewPosition = view.xyz;
  sc_particleColour = sc_colourIn;
  sc_particleTexcoord = sc_texcoord0In;
  gl_ClipDistance[0] = dot(sc_clipPlane, view);
  gl_Position = sc_frame.projectionTransform * view;
}
)";
  out.fragmentSource = std::string(commonHeader) + R"(in vec4 sc_particleColour;
in vec2 sc_particleTexcoord;
in vec3 sc_viewPosition;
out vec4 sc_fragColour;
uniform sampler2D sc_particleImage;
uniform bool sc_imagePremultiplied;
uniform vec4 sc_fogColour;
uniform vec4 sc_fog;
void main() {
  vec4 t = texture(sc_particleImage, sc_particleTexcoord);
  if (sc_imagePremultiplied && t.a > 0.0) t.rgb /= t.a;
  vec4 c = t * sc_particleColour;
  struct SCOutputP { vec4 color; };
  SCOutputP _output;
  _output.color = vec4(c.rgb * c.a, c.a);
)" + std::string(fogAndWrite) +
                       "}\n";
  return out;
}

ComposedProgram backgroundProgram() {
  ComposedProgram out;
  out.vertexSource = R"(#version 330 core
out vec2 sc_uv;
void main() {
  // One triangle over the view; v = 0 at the top of the picture.
  vec2 corner = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  sc_uv = vec2((corner.x + 1.0) * 0.5, (1.0 - corner.y) * 0.5);
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";
  out.fragmentSource = R"(#version 330 core
in vec2 sc_uv;
out vec4 sc_fragColour;
uniform sampler2D sc_backgroundImage;
uniform bool sc_imagePremultiplied;
void main() {
  vec4 t = texture(sc_backgroundImage, sc_uv);
  sc_fragColour = sc_imagePremultiplied ? t : vec4(t.rgb * t.a, t.a);
}
)";
  return out;
}

}  // namespace rivok::scene
