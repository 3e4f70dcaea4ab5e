#include "RivokCore/Maps/BuildPhotos.hpp"

#include <algorithm>

#include "RivokCore/Maps/ThemeReaders.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"

namespace rivok {

namespace {

std::string buildMaterialNames() {
  std::string out;
  for (std::string_view name : ModelMaterials::buildMaterials) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

}  // namespace

std::optional<BuildPhotos> BuildPhotos::read(JSONFields& shading, std::vector<MapIssue>& issues) {
  const std::optional<JSONValue> value = shading.value("build");
  if (!value) return std::nullopt;
  JSONFields fields(*value, shading.at("build"));
  BuildPhotos photos;
  auto atlas = optPictureName(fields, "photos");
  if (!atlas) throw MapDecodeError(fields.at("photos"), "is needed: the atlas of the materials' photographs");
  photos.photos = std::move(*atlas);
  photos.normals = optPictureName(fields, "normals");
  if (const auto materials = fields.value("materials")) {
    const JSONFields object(*materials, fields.at("materials"));  // refuses anything but an object
    // Members come in ascending key order, so of two bad names the first in
    // text order is reported.
    for (const auto& [name, entry] : *materials->ifObject()) {
      const std::string path = object.at(name);
      const auto& known = ModelMaterials::buildMaterials;
      if (std::find(known.begin(), known.end(), name) == known.end()) {
        throw MapDecodeError(path, "isn't a building material (" + buildMaterialNames() + ")");
      }
      JSONFields material(entry, path);
      BuildPhoto photo;
      photo.tile = optNumber(material, "tile", 0.1, 50).value_or(2);
      photo.contrast = optNumber(material, "contrast", 0, 3).value_or(1);
      photo.chroma = optNumber(material, "chroma", 0, 1).value_or(0.5);
      photo.bump = optNumber(material, "bump", 0, 3).value_or(1);
      warnThemeUnread(material, "isn't a field of a building material's photograph; it's ignored", issues);
      photos.materials[name] = photo;
    }
  }
  warnThemeUnread(fields, "isn't a field of shading.build; it's ignored", issues);
  return photos;
}

}  // namespace rivok
