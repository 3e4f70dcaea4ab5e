// The folder's prop scenes and books, each handed to its own checker in a
// fixed order with the names it may refer to, and the checks only the whole
// folder can make: crowds' countries and models, gaps between props laid
// along a route, the models' footing, and the materials' pictures.

#include <charconv>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "RivokCore/Books/ChartBook.hpp"
#include "RivokCore/Books/CityKit.hpp"
#include "RivokCore/Books/CrowdBooks.hpp"
#include "RivokCore/Books/LandmarkBook.hpp"
#include "RivokCore/Books/LifeBook.hpp"
#include "RivokCore/Maps/HeightGrid.hpp"
#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Models/PropScene.hpp"
#include "RivokCore/Roadside/ModelGround.hpp"
#include "RivokCore/Roadside/RoadsideBoards.hpp"
#include "RivokCore/Roadside/RoadsideBook.hpp"
#include "RivokCore/Roadside/SignKit.hpp"
#include "RivokCore/Roadside/StructureBook.hpp"
#include "RivokCore/Roadside/VillageBook.hpp"
#include "RivokCore/Validation/WadCheck.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {
namespace {

constexpr std::int64_t wadPropsBytes = 16'777'216;
constexpr std::int64_t wadPropsScatter = 5'000;
constexpr std::int64_t wadPropsCopies = 50'000;
constexpr double wadShortestProp = 0.1;  // metres
constexpr double wadPropGapTolerance = 0.05;

// C's "%.{precision}g" in the C locale.
std::string wadGeneral(double value, int precision) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
  return std::string(buffer, result.ptr);
}

std::string_view wadTrimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The text after the last "/": a model's own material is named "model/material".
std::string_view wadMaterialLeaf(std::string_view name) {
  const auto slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

bool wadIsBaseRef(std::string_view reference) {
  return reference.starts_with("base:");
}

std::set<std::string> wadSiteKinds(const LandmarkBook& book) {
  std::set<std::string> kinds;
  for (const LandmarkBook::Site& site : book.sites) kinds.insert(site.kind);
  return kinds;
}

void wadChart(WadCheck& check) {
  const Data* data = check.bytes("chart.json");
  if (data == nullptr) {
    for (const char* picture : {"chart.png", "chart.jpg"}) {
      if (check.has(picture)) check.warning(picture, "isn't used: there's no chart.json to name it");
    }
    return;
  }
  // Not the description rules' forms: the sites' kinds, an empty set for a
  // landmarks.json that doesn't read, none without the file.
  std::optional<std::set<std::string>> landmarks;
  if (check.landmarkBook) {
    landmarks = wadSiteKinds(*check.landmarkBook);
  } else if (check.hasLandmarks) {
    landmarks.emplace();
  }
  std::optional<std::set<std::string>> villages;
  if (check.villageBook) {
    villages.emplace();
    for (const auto& [kind, unused] : check.villageBook->kinds) villages->insert(kind);
  }
  const bool network = check.file().world.network.has_value();
  check.guarded("chart.json", [&] {
    check.append(ChartBook::check(*data, check.wad.files, network, landmarks, villages).second);
  });
}

void wadCrowds(WadCheck& check) {
  const Data* data = check.bytes("crowds.json");
  if (data == nullptr) return;
  std::optional<CrowdBook> book;
  try {
    book = CrowdBook::read(*data);
  } catch (const MapDecodeError& failure) {
    check.error(std::string(wadTrimmed("crowds.json " + failure.path)), failure.message);
  } catch (const std::exception& failure) {
    check.error("crowds.json", failure.what());
  }
  if (!book) return;

  // The sites' kinds of landmarks.json, read again; none when it doesn't read.
  std::set<std::string> sites;
  if (check.landmarkBook) sites = wadSiteKinds(*check.landmarkBook);

  std::string countries;
  for (const Biome biome : allCases<Biome>()) {
    if (!countries.empty()) countries += ", ";
    countries += fileName(biome);
  }
  for (const auto& [name, crowd] : book->crowds) {
    const std::string path = "crowds.json crowds." + name;
    if (name != "all" && !biomeFromFileName(name)) {
      check.error(path, "isn't a country: one of world.regions' biomes (" + countries + ") or \"all\"");
    }
    const auto models = [&](const std::vector<std::string>& references, const std::string& at) {
      for (const std::string& model : references) {
        if (wadIsBaseRef(model) || check.modelNames.contains(model)) continue;
        check.error(at, "\u201C" + model + "\u201D isn't in models/ (or Rivok's own, base:<name>)");
      }
    };
    models(crowd.models, path + ".models");
    if (!crowd.gather) continue;
    models(crowd.gather->parked, path + ".gather.parked");
    for (const std::string& kind : crowd.gather->at) {
      if (sites.contains(kind)) continue;
      check.warning(path + ".gather.at",
                    "no set piece is a \u201C" + kind +
                        "\u201D (landmarks.json's sites): this country's race crowds stand "
                        "nowhere but in its groups");
    }
  }
  check.kept.crowds = std::move(book);
}

void wadProps(WadCheck& check) {
  const Data* data = check.bytes("props.json");
  if (data == nullptr) return;
  const MapProps::Limits limits{wadPropsBytes, check.wadLimits.props, wadPropsScatter, wadPropsCopies};
  check.guarded("props.json", [&] {
    auto [props, found] = MapProps::check(*data, check.modelNames, check.sceneNames, check.routeIDs,
                                          check.billboardNames, limits);
    check.kept.props = std::move(props);
    check.append(std::move(found));
  });
  if (!check.kept.props) return;

  const std::vector<MapProps::Placement>& placements = check.kept.props->props;
  for (std::size_t index = 0; index < placements.size(); ++index) {
    const MapProps::Placement& placement = placements[index];
    const std::string* model = placement.thing.model();
    const auto* along = std::get_if<MapProps::Along>(&placement.place);
    if (model == nullptr || along == nullptr || !along->every) continue;
    const auto shape = check.groundShapes.find(*model);
    if (shape == check.groundShapes.end()) continue;
    const double every = *along->every;
    const double length = placement.scale * static_cast<double>(shape->second.hi.z - shape->second.lo.z);
    if (length > wadShortestProp && length + wadPropGapTolerance < every) {
      check.warning("props.json props[" + formatInteger(index) + "].along.every",
                    "copies every " + wadGeneral(every, 6) + " m of a " + wadGeneral(length, 2) +
                        " m segment leave a " + wadGeneral(every - length, 2) +
                        " m gap after each: leave every out to lay them end to end");
    }
  }
}

void wadMaterials(WadCheck& check) {
  const Data* data = check.bytes("materials.json");
  if (data == nullptr) return;
  std::optional<ModelMaterials> book;
  check.guarded("materials.json", [&] { book = ModelMaterials::read(*data); });
  if (!book) return;

  if (static_cast<std::int64_t>(book->materials.size()) > check.wadLimits.materials) {
    check.error("materials.json", "at most " + formatInteger(check.wadLimits.materials) + " materials");
  }
  const std::size_t looks = book->worldLooks().size();
  if (looks > ModelMaterials::worldLooksLimit) {
    check.warning("materials.json", formatInteger(looks) +
                                        " looks laid by \"project\": \"world\": only the first " +
                                        formatInteger(ModelMaterials::worldLooksLimit) +
                                        " (by material name) are drawn, the rest in their colours");
  }

  for (const auto& entry : book->materials) {
    // Named, not bound: older compilers refuse a lambda that captures a structured binding.
    const std::string& name = entry.first;
    const ModelMaterials::Material& material = entry.second;
    const auto picture = [&](const std::optional<std::string>& reference, const char* which) {
      if (!reference || wadIsBaseRef(*reference)) return;
      const std::string path = "materials.json " + name + "." + which;
      if (!check.textureNames.contains(*reference)) {
        check.error(path,
                    "\u201C" + *reference + "\u201D isn't in textures/ (or Rivok's own, base:<name>.png)");
        return;
      }
      const auto passed = check.report.textures.find(*reference);
      if (passed == check.report.textures.end()) return;
      const auto size = PNGHeader::size(*check.bytes("textures/" + *reference));
      if (!size || size->width == size->height) return;
      check.error(path, "\u201C" + *reference + "\u201D is " + formatInteger(passed->second) + "\u00D7" +
                            formatInteger(size->height) +
                            " px: only a sky picture may be wider than it's tall");
    };
    picture(material.texture, "texture");
    picture(material.project ? material.project->normal : std::nullopt, "normal");

    if (!material.project) continue;
    const ModelMaterials::Projection& projection = *material.project;
    const std::string_view leaf = wadMaterialLeaf(name);
    const ModelMaterials::Look look = ModelMaterials::look(leaf);
    const std::string path = "materials.json " + name;
    if (look == ModelMaterials::Look::sway) {
      if (projection.space != ModelMaterials::Projection::Space::world) {
        check.warning(path + ".project",
                      "sway faces carry the wind's weights in their vt: lay their picture with \"project\": "
                      "\"world\" (box isn't drawn on them)");
      }
    } else if (look != ModelMaterials::Look::plain && look != ModelMaterials::Look::drape) {
      check.warning(path + ".project",
                    std::string(rawValue(look)) +
                        " faces aren't drawn in a projected texture (only plain, drape and sway "
                        "faces are): they keep their colours");
    }
    if (ModelMaterials::isTint(leaf) && projection.own) {
      check.warning(
          path + ".own",
          "a tint takes each copy's colour: the picture's own colours it only where the game sets none");
    }
  }
}

}  // namespace

void WadCheck::scenesAndBooks() {
  const auto sceneCount = static_cast<std::int64_t>(sceneNames.size());
  if (sceneCount > wadLimits.scenes) {
    error("scenes", "at most " + formatInteger(wadLimits.scenes) + " scenes; this map has " +
                        formatInteger(sceneCount));
  }
  for (const std::string& name : sceneNames) {
    const std::string path = "scenes/" + name + ".json";
    guarded(path, [&] {
      auto [scene, found] = PropScene::check(*bytes(path), name, modelNames);
      if (scene) kept.scenes.insert_or_assign(name, std::move(*scene));
      append(std::move(found));
    });
  }

  if (const Data* data = bytes("roadside.json")) {
    guarded("roadside.json", [&] {
      auto [book, found] = RoadsideBook::check(*data, sceneNames);
      kept.roadside = std::move(book);
      append(std::move(found));
    });
  }
  if (const Data* data = bytes("villages.json")) {
    guarded("villages.json", [&] {
      auto [book, found] = VillageBook::check(*data, sceneNames);
      kept.villages = std::move(book);
      append(std::move(found));
    });
  }
  if (const Data* data = bytes("life.json")) {
    guarded("life.json", [&] { append(LifeBook::check(*data, modelNames, routeIDs).second); });
  }
  if (const Data* data = bytes("structures.json")) {
    guarded("structures.json", [&] { append(StructureBook::check(*data).second); });
  }
  if (const Data* data = bytes("signs.json")) {
    guarded("signs.json", [&] {
      auto [kit, found] = SignKit::check(*data, report.textures);
      if (kit) {
        signStyles.emplace();
        for (const auto& [style, unused] : kit->styles) signStyles->insert(style);
      }
      append(std::move(found));
    });
  }
  if (const Data* data = bytes("landmarks.json")) {
    guarded("landmarks.json", [&] {
      append(LandmarkBook::check(*data, modelNames, textureNames, routeIDs, signStyles).second);
    });
  }
  if (const Data* data = bytes("city-kit.json")) {
    guarded("city-kit.json", [&] { append(CityKit::check(*data, modelNames).second); });
  }
  wadChart(*this);
  if (const Data* data = bytes("viewpoints.json")) {
    guarded("viewpoints.json", [&] {
      auto [boards, found] = RoadsideBoards::check(*data, modelNames);
      kept.viewpoints = std::move(boards);
      append(std::move(found));
    });
  }
  wadCrowds(*this);
  wadProps(*this);

  guarded("", [&] {
    ModelGround::Findings footing = ModelGround::issues(groundShapes, ModelGround::places(kept));
    append(std::move(footing.issues));
    report.offGround = std::move(footing.offGround);
  });

  wadMaterials(*this);
}

}  // namespace rivok
