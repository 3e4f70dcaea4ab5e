#include "RivokWorld/Maps/MapKits.hpp"

#include <iostream>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Models/OBJModel.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Files/ResourceLocator.hpp"

namespace rivok::MapKits {

Cache<CityKit>& cityKits() {
  static Cache<CityKit> cache{{}};
  return cache;
}

Cache<SignKit>& signKits() {
  static Cache<SignKit> cache{{}};
  return cache;
}

namespace detail {

bool isValidName(std::string_view name) {
  return ModelNames::isValid(name);
}

std::optional<Data> readResource(std::string_view name, std::string_view base) {
  // The locator refuses "." and ".." as path components, so such names,
  // which the model-name rule passes, never leave the "Maps" folder.
  const std::string relative = "Maps/" + std::string(name) + "/" + std::string(base) + ".json";
  const std::optional<std::filesystem::path> file = ResourceLocator::standard().locate(relative);
  if (!file) return std::nullopt;
  try {
    return readFileBounded(*file, MapFile::maxFileBytes);
  } catch (const FileError&) {
    return std::nullopt;
  }
}

void reportRefused(std::string_view name, std::string_view base, std::string_view description) {
  std::cout << "[kits] Maps/" << name << "/" << base << ".json doesn't read: " << description << std::endl;
}

}  // namespace detail

std::optional<CityKit> kit(const std::optional<std::string_view>& name) {
  return load<CityKit>(name, "city-kit", cityKits(), &CityKit::read);
}

std::optional<SignKit> signs(const std::optional<std::string_view>& name) {
  return load<SignKit>(name, "signs", signKits(), &SignKit::read);
}

}  // namespace rivok::MapKits
