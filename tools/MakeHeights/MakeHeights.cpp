// Writes the height grids of the built-in worlds: <maps folder>/<pack>/heights.png
// for every recipe of BuiltInHeights. The maps folder is the first argument,
// or the source tree's Content/Maps when none is given.

#include <exception>
#include <filesystem>
#include <iostream>

#include "RivokCore/Maps/BuiltInHeights.hpp"
#include "RivokCore/Maps/HeightGrid.hpp"
#include "RivokPlatform/Files/FileIO.hpp"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc > 2) {
    std::cerr << "usage: MakeHeights [maps folder]\n";
    return 2;
  }
  const fs::path maps = argc == 2 ? fs::path(argv[1]) : fs::path(RIVOK_CONTENT_MAPS_DIR);
  try {
    for (const rivok::BuiltInHeights& recipe : rivok::BuiltInHeights::all()) {
      const fs::path folder = maps / fs::path(recipe.pack);
      fs::create_directories(folder);
      const fs::path file = folder / fs::path(rivok::HeightGrid::fileName);
      const rivok::Data png = recipe.png();
      rivok::writeFileAtomically(file, png);
      std::cout << file.string() << ": " << recipe.side << " x " << recipe.side << ", "
                << png.size() << " bytes\n";
    }
  } catch (const std::exception& error) {
    std::cerr << "MakeHeights: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
