// The folder's jersey skins and its cast file; the theme's own jersey is
// checked once the skins are known.

#include <string>

#include "RivokCore/Maps/MapCastRider.hpp"
#include "RivokCore/Maps/MapSkin.hpp"
#include "RivokCore/Validation/WadCheck.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

void WadCheck::skinsAndCast() {
  const auto count = static_cast<std::int64_t>(skinNames.size());
  if (count > wadLimits.skins) {
    error("skins",
          "at most " + formatInteger(wadLimits.skins) + " skins; this map has " + formatInteger(count));
  }
  for (const std::string& name : skinNames) {
    const std::string path = "skins/" + name + ".json";
    guarded(path, [&] {
      MapSkin::ReadResult result = MapSkin::read(*bytes(path), name, textureNames, wadLimits);
      if (result.skin) report.skins.insert_or_assign(name, std::move(*result.skin));
      append(std::move(result.issues));
    });
  }
  if (const Data* cast = bytes("cast.json")) {
    guarded("cast.json", [&] {
      // Every skin file counts, read or refused: the cast's own check says
      // which rider wears a skin that isn't there at all.
      MapCastRider::ReadResult result = MapCastRider::read(*cast, skinNames, wadLimits);
      report.cast = std::move(result.riders);
      append(std::move(result.issues));
    });
  }
}

void WadCheck::youWear() {
  if (!report.theme || !report.theme->youWear) return;
  const std::string& name = *report.theme->youWear;
  if (report.skins.contains(name)) return;
  error("theme.json youWear", "\u201C" + name + "\u201D isn't one of the map's skins (skins/<name>.json)");
}

}  // namespace rivok
