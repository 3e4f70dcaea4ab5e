// Writes the built-in city "millbrook" (its map file, street detail and city
// kit) among the resources, from the seed the tests check it against.

#include <filesystem>
#include <iostream>
#include <string>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokWorld/City/SyntheticCity.hpp"

int main() {
  const std::filesystem::path resources = RIVOK_RESOURCES_DIR;
  const rivok::SyntheticCity city = rivok::SyntheticCity::make();
  try {
    for (const auto& [path, text] : {std::pair{rivok::SyntheticCity::cityPath, &city.city},
                                     std::pair{rivok::SyntheticCity::detailPath, &city.detail},
                                     std::pair{rivok::SyntheticCity::kitPath, &city.kit}}) {
      const std::filesystem::path file = resources / path;
      std::filesystem::create_directories(file.parent_path());
      rivok::writeTextFileAtomically(file, *text);
      std::cout << "wrote " << file.string() << " (" << text->size() << " bytes)\n";
    }
  } catch (const std::exception& failure) {
    std::cerr << "MakeCity: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
