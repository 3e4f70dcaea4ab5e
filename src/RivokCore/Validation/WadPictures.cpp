// The folder's pictures: how many textures and billboard pictures there are,
// their sizes from their headers alone, what they take once decoded, the
// skins' jersey pictures and the preview.

#include <set>

#include "RivokCore/Maps/MapTextureBudget.hpp"
#include "RivokCore/Maps/MapTheme.hpp"
#include "RivokCore/Validation/MapChecker.hpp"
#include "RivokCore/Validation/WadCheck.hpp"
#include "RivokPlatform/Text/GroupedInteger.hpp"

namespace rivok {

namespace {

constexpr std::int64_t jerseySide = 512;
constexpr std::int64_t previewSide = 512;
constexpr std::int64_t smallestPreview = 64;
constexpr std::int64_t largestPreview = 1024;
constexpr std::int64_t bytesInMB = 1'048'576;

/// Four bytes a pixel; sides of at most 2^20 keep this within 64 bits.
std::int64_t decodedPictureBytes(const PNGHeader::Size& size) {
  return static_cast<std::int64_t>(size.width) * static_cast<std::int64_t>(size.height) * 4;
}

}  // namespace

void WadCheck::pictures() {
  const auto textureCount = static_cast<std::int64_t>(textureNames.size());
  if (textureCount > wadLimits.textures) {
    error("textures", "at most " + mapnumbers::plain(wadLimits.textures) + " textures; this map has " +
                          mapnumbers::plain(textureCount));
  }
  const std::set<std::string> ground =
      report.theme ? report.theme->groundTextures() : std::set<std::string>{};
  const std::set<std::string> sky = report.theme ? report.theme->skyTextures() : std::set<std::string>{};
  for (const std::string& name : textureNames) {
    const std::string path = "textures/" + name;
    const std::optional<PNGHeader::Size> size = PNGHeader::size(*bytes(path));
    if (!size) {
      error(path, "isn't a PNG");
      continue;
    }
    if (std::optional<std::string> problem =
            MapTextureBudget::problem(size->width, size->height, ground.contains(name), sky.contains(name))) {
      error(path, std::move(*problem));
      continue;
    }
    report.textures[name] = size->width;
    textureSizes[name] = *size;
    decodedBytes += decodedPictureBytes(*size);
  }

  const auto billboardCount = static_cast<std::int64_t>(billboardNames.size());
  if (billboardCount > wadLimits.textures) {
    error("billboards", "at most " + mapnumbers::plain(wadLimits.textures) + " pictures; this map has " +
                            mapnumbers::plain(billboardCount));
  }
  for (const std::string& name : billboardNames) {
    const std::string path = "billboards/" + name;
    const std::optional<PNGHeader::Size> size = PictureHeader::size(*bytes(path));
    if (!size) {
      error(path, "isn't a JPEG or a PNG");
      continue;
    }
    if (std::optional<std::string> problem = MapTextureBudget::pictureProblem(size->width, size->height)) {
      error(path, std::move(*problem));
      continue;
    }
    decodedBytes += decodedPictureBytes(*size);
  }

  if (decodedBytes > wadLimits.textureBytes) {
    error("textures", "they take " + formatGroupedInteger(decodedBytes / bytesInMB) +
                          " MB decoded (with the billboards' pictures); at most " +
                          formatGroupedInteger(wadLimits.textureBytes / bytesInMB) + " MB");
  }
}

void WadCheck::jerseysAndPreview() {
  const auto jersey = [&](const std::string& skin, const std::optional<std::string>& texture,
                          const std::string& field) {
    if (!texture) return;
    const auto found = report.textures.find(*texture);
    if (found == report.textures.end() || found->second == jerseySide) return;
    warning("skins/" + skin + ".json " + field,
            *texture + " is " + mapnumbers::plain(found->second) + " px; jersey textures are 512 px");
  };
  for (const auto& [name, skin] : report.skins) jersey(name, skin.jerseyTexture, "jerseyTexture");
  for (const auto& [name, skin] : report.skins) jersey(name, skin.jerseyTint, "jerseyTint");

  const std::string entry = "preview.png";
  const Data* preview = bytes(entry);
  if (!preview) return;
  const std::optional<PNGHeader::Size> size = PNGHeader::size(*preview);
  if (!size) {
    error(entry, "isn't a PNG");
    return;
  }
  const std::int64_t width = size->width;
  const std::int64_t height = size->height;
  if (width != height || width < smallestPreview || width > largestPreview) {
    error(entry, "is " + mapnumbers::plain(width) + "\u00d7" + mapnumbers::plain(height) +
                     " px: make it square, 512 px");
    return;
  }
  report.preview = width;
  if (width != previewSide) warning(entry, "is " + mapnumbers::plain(width) + " px; 512 px is best");
}

}  // namespace rivok
