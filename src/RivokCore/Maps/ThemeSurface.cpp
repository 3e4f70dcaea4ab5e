#include "RivokCore/Maps/ThemeSurface.hpp"

#include "RivokCore/Maps/ThemeReaders.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"

namespace rivok {

ThemeBlocks::Kind ThemeBlocks::Kind::read(JSONFields& fields, Which which,
                                          const std::set<std::string>& textures) {
  Kind kind;
  auto top = optTexture(fields, "top", textures);
  if (!top) throw MapDecodeError(fields.at("top"), "is needed: the texture on its blocks' tops");
  kind.top = std::move(*top);
  kind.side = optTexture(fields, "side", textures);
  kind.tile = optNumber(fields, "tile", 0.25, 1000);
  switch (which) {
    case Which::stone:
      kind.steep = optNumber(fields, "steep", 0, 1).value_or(0.5);
      kind.deep = optNumber(fields, "deep", 0.5, 200);
      break;
    case Which::sand:
      kind.above = optNumber(fields, "above", 0, 20).value_or(2);
      break;
    case Which::snow:
      break;
  }
  return kind;
}

std::vector<std::string> ThemeBlocks::Kind::textures() const {
  std::vector<std::string> out{top};
  if (side) out.push_back(*side);
  return out;
}

ThemeBlocks ThemeBlocks::read(JSONFields& fields, const std::set<std::string>& textures,
                              std::vector<MapIssue>& kindIssues) {
  ThemeBlocks blocks;
  blocks.size = optNumber(fields, "size", 2, 32).value_or(4);
  blocks.step = optNumber(fields, "step", 0.25, 64);
  blocks.side = optTexture(fields, "side", textures);
  blocks.sideTile = optNumber(fields, "sideTile", 0.25, 1000);
  blocks.own = fields.boolean("own", false);
  const auto readKind = [&](std::string_view key, Which which, std::optional<Kind>& into) {
    readThemeSection(fields, key, kindIssues,
                     [&](JSONFields& f, std::vector<MapIssue>&) { into = Kind::read(f, which, textures); });
  };
  readKind("stone", Which::stone, blocks.stone);
  readKind("sand", Which::sand, blocks.sand);
  readKind("snow", Which::snow, blocks.snow);
  return blocks;
}

std::vector<std::string> ThemeBlocks::textures() const {
  std::vector<std::string> out;
  for (const std::optional<Kind>* kind : {&stone, &sand, &snow}) {
    if (!*kind) continue;
    for (std::string& name : (*kind)->textures()) out.push_back(std::move(name));
  }
  return out;
}

ThemeSurface ThemeSurface::read(JSONFields& fields, bool ground, const std::set<std::string>& textures,
                                std::vector<MapIssue>& apart) {
  ThemeSurface surface;
  surface.color = optColour(fields, "color");
  if (!ground) {
    surface.edge = optColour(fields, "edge");
    surface.lines = optColour(fields, "lines");
  }
  surface.texture = optTexture(fields, "texture", textures);
  surface.tile = optNumber(fields, "tile", 0.25, 1000);
  if (ground) {
    surface.layers = GroundLayer::read(fields, textures, apart);
    surface.kinds = GroundKinds::read(fields, textures, apart);
    readThemeSection(fields, "blocks", apart, [&](JSONFields& f, std::vector<MapIssue>& kindIssues) {
      surface.blocks = ThemeBlocks::read(f, textures, kindIssues);
    });
  }
  return surface;
}

}  // namespace rivok
