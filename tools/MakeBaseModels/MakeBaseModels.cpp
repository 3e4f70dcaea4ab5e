// Writes the built-in model library: <Base folder>/models/*.obj,
// materials.json and textures/*.png, as BaseModels makes them. The Base
// folder is the first argument, or the source tree's Content/Base.

#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "RivokModelKit/BaseModels.hpp"
#include "RivokPlatform/Files/FileIO.hpp"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc > 2) {
    std::cerr << "usage: MakeBaseModels [Base folder]\n";
    return 2;
  }
  const fs::path base = argc == 2 ? fs::path(argv[1]) : fs::path(RIVOK_CONTENT_BASE_DIR);
  try {
    const std::map<std::string, rivok::Data> files = rivok::BaseModels::files();
    for (const auto& [relative, bytes] : files) {
      const fs::path file = base / fs::path(relative);
      fs::create_directories(file.parent_path());
      rivok::writeFileAtomically(file, bytes);
    }
    // Files the generator no longer makes are left for a person to remove.
    for (const char* folder : {"models", "textures"}) {
      if (!fs::is_directory(base / folder)) continue;
      for (const fs::directory_entry& entry : fs::directory_iterator(base / folder)) {
        const std::string relative = std::string(folder) + "/" + entry.path().filename().string();
        if (!files.contains(relative))
          std::cout << "not made any more: " << (base / relative).string() << "\n";
      }
    }
    std::cout << files.size() << " files written under " << base.string() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "MakeBaseModels: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
