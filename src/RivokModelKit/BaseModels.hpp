#pragma once

// The built-in model library's stand-in content: every model the shipped
// books name, a few street props, their materials.json and the pictures of
// the projected materials, all made from one seed. tools/MakeBaseModels
// writes these files into Content/Base; a test holds the committed files to
// this output.

#include <cstdint>
#include <map>
#include <string>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

struct BaseModels {
  static constexpr std::uint64_t seed = 0x5249564F4B424153;  // "RIVOKBAS"

  /// Every file, by its path below the Base folder: "models/<stem>.obj",
  /// "materials.json" and "textures/<name>.png".
  static std::map<std::string, Data> files();
};

}  // namespace rivok
