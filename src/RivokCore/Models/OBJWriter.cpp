#include "RivokCore/Models/OBJWriter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "RivokCore/Models/OBJNumberText.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

constexpr int kLargestDecimals = 18;

std::uint64_t powerOfTen(int exponent) {
  std::uint64_t p = 1;
  for (int i = 0; i < exponent; ++i) p *= 10;
  return p;
}

float srgbChannel(float c) {
  c = std::min(1.0f, std::max(0.0f, c));
  if (c <= 0.0031308f) return 12.92f * c;
  // The power in double, rounded once.
  return 1.055f * static_cast<float>(std::pow(static_cast<double>(c), 1.0 / 2.4)) - 0.055f;
}

std::string exactText(float value) {
  return value == 0 ? "0" : objNumberText(value);
}

std::string positionText(float value, const OBJWriter::Precision& precision) {
  if (const int* decimals = std::get_if<int>(&precision.value)) return OBJWriter::fixed(value, *decimals);
  return exactText(value);
}

std::string textureText(float value, const OBJWriter::Precision& precision) {
  if (std::holds_alternative<int>(precision.value)) return OBJWriter::fixed(value, 5);
  return exactText(value);
}

// Header texts go into comment lines, where a line break would start a statement.
std::string headerLine(const std::string& text) {
  std::string line = text;
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return line;
}

const std::string& checkedModelName(const std::string& name, const char* what) {
  if (!ModelNames::isValid(name)) {
    throw std::invalid_argument(std::string("an OBJ file can't hold the ") + what + " name \"" + name + "\"");
  }
  return name;
}

}  // namespace

std::string OBJWriter::fixed(float value, int decimals) {
  decimals = std::clamp(decimals, 0, kLargestDecimals);
  const double scaled = std::round(static_cast<double>(value) * static_cast<double>(powerOfTen(decimals)));
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9e17 || scaled == 0) return "0";
  const auto magnitude = static_cast<std::uint64_t>(std::fabs(scaled));
  const std::uint64_t unit = powerOfTen(decimals);
  std::string text = scaled < 0 ? "-" : "";
  text += formatInteger(magnitude / unit);
  std::uint64_t remainder = magnitude % unit;
  if (remainder != 0) {
    int digits = decimals;
    while (remainder % 10 == 0) {
      remainder /= 10;
      --digits;
    }
    const std::string fraction = formatInteger(remainder);
    text += '.';
    text.append(static_cast<std::size_t>(digits) - fraction.size(), '0');
    text += fraction;
  }
  return text;
}

Float3 OBJWriter::srgb(Float3 linear) {
  return {srgbChannel(linear.x), srgbChannel(linear.y), srgbChannel(linear.z)};
}

std::string OBJWriter::hex(Float3 linear) {
  const Float3 s = srgb(linear);
  constexpr char digits[] = "0123456789abcdef";
  std::string text = "#";
  for (float c : {s.x, s.y, s.z}) {
    const auto byte = static_cast<unsigned>(std::round(static_cast<double>(c) * 255.0));
    text += digits[(byte >> 4) & 0xF];
    text += digits[byte & 0xF];
  }
  return text;
}

std::string OBJWriter::write(const OBJModel& model, const std::vector<std::string>& header,
                             Precision precision) {
  std::string out;
  out.reserve(static_cast<std::size_t>(std::max<std::int64_t>(model.triangles(), 0)) * 120);
  for (const std::string& text : header) out += "# " + headerLine(text) + "\n";
  const bool colours = model.hasVertexColours();
  std::int64_t positionOffset = 1;
  std::int64_t textureOffset = 1;
  std::int64_t normalOffset = 1;
  for (const OBJModel::Part& part : model.parts) {
    if (part.name) {
      out += "o " + checkedModelName(*part.name, "part") + "\n";
      if (!(part.pivot == Float3{})) {
        out += "# pivot " + positionText(part.pivot.x, precision) + " " +
               positionText(part.pivot.y, precision) + " " + positionText(part.pivot.z, precision) + "\n";
      }
    }
    for (const OBJModel::Mesh& mesh : part.meshes) {
      const std::size_t count = mesh.positions.size();
      for (std::size_t j = 0; j < count; ++j) {
        const Float3& p = mesh.positions[j];
        out += "v " + positionText(p.x, precision) + " " + positionText(p.y, precision) + " " +
               positionText(p.z, precision);
        if (colours) {
          const Float3 c = j < mesh.colors.size() ? srgb(mesh.colors[j]) : Float3{1, 1, 1};
          out += " " + fixed(c.x, 4) + " " + fixed(c.y, 4) + " " + fixed(c.z, 4);
        }
        out += "\n";
      }
      const bool textures = mesh.uvs.size() == count;
      if (textures) {
        const bool sway = mesh.sway.size() == count;
        for (std::size_t j = 0; j < count; ++j) {
          out += "vt " + textureText(mesh.uvs[j].x, precision) + " " + textureText(mesh.uvs[j].y, precision);
          if (sway) out += " " + textureText(mesh.sway[j], precision);
          out += "\n";
        }
      }
      const bool normals = mesh.normalsFromFile && mesh.normals.size() == count;
      if (normals) {
        for (const Float3& n : mesh.normals) {
          out += "vn " + fixed(n.x, 5) + " " + fixed(n.y, 5) + " " + fixed(n.z, 5) + "\n";
        }
      }
      if (!mesh.material.empty()) out += "usemtl " + checkedModelName(mesh.material, "material") + "\n";
      for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        out += "f";
        for (std::size_t k = 0; k < 3; ++k) {
          const auto i = static_cast<std::int64_t>(mesh.indices[t + k]);
          out += " " + formatInteger(i + positionOffset);
          if (textures) out += "/" + formatInteger(i + textureOffset);
          if (normals) out += (textures ? "/" : "//") + formatInteger(i + normalOffset);
        }
        out += "\n";
      }
      positionOffset += static_cast<std::int64_t>(count);
      if (textures) textureOffset += static_cast<std::int64_t>(count);
      if (normals) normalOffset += static_cast<std::int64_t>(count);
    }
  }
  return out;
}

}  // namespace rivok
