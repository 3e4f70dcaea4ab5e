// The folder's own models: how many families, which versions lack their
// ordinary one, every file read and counted, the theme's plants, whether
// anything places the models, and the armour that skins attach to a rider.

#include <array>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Maps/MapSkin.hpp"
#include "RivokCore/Models/OBJModel.hpp"
#include "RivokCore/Roadside/ModelGround.hpp"
#include "RivokCore/Validation/WadCheck.hpp"
#include "RivokPlatform/Text/GroupedInteger.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {
namespace {

std::string wadModelPath(const std::string& name, MapWad::ModelLevel level) {
  return "models/" + name + std::string(rawValue(level)) + ".obj";
}

// Lighter versions may hold a tenth of the triangles; everything else is alike.
const OBJLimits& wadModelLimits(MapWad::ModelLevel level) {
  return level == MapWad::ModelLevel::near || level == MapWad::ModelLevel::hi ? OBJLimits::model
                                                                              : OBJLimits::far;
}

std::int64_t wadCount(const std::map<std::string, std::int64_t>& counts, const std::string& key) {
  const auto found = counts.find(key);
  return found == counts.end() ? 0 : found->second;
}

}  // namespace

void WadCheck::models() {
  std::set<std::string_view> bases;
  for (const auto& [name, levels] : modelFamilies) bases.insert(MapWad::family(name));
  report.modelFamilies = static_cast<std::int64_t>(bases.size());
  if (report.modelFamilies > wadLimits.models) {
    error("models", "at most " + formatInteger(wadLimits.models) +
                        " models (a model's lighter versions and its bakes for "
                        "routes, <name>--<route>, count "
                        "with it); this map has " +
                        formatInteger(report.modelFamilies));
  }

  // By the suffix's text: distant, far, hi, mid.
  constexpr std::array<MapWad::ModelLevel, 4> bySuffix = {
      MapWad::ModelLevel::distant, MapWad::ModelLevel::far, MapWad::ModelLevel::hi, MapWad::ModelLevel::mid};
  for (const auto& [name, levels] : modelFamilies) {
    if (levels.contains(MapWad::ModelLevel::near)) continue;
    for (const MapWad::ModelLevel level : bySuffix) {
      if (!levels.contains(level)) continue;
      error(wadModelPath(name, level),
            level == MapWad::ModelLevel::hi
                ? "is the most detailed version of models/" + name + ".obj, which isn't there"
                : "is a lighter version of models/" + name + ".obj, which isn't there");
    }
  }

  for (const auto& [name, levels] : modelFamilies) {
    if (!levels.contains(MapWad::ModelLevel::near)) continue;
    report.models.push_back(name);
    modelNames.insert(name);
  }

  // Families without their ordinary version are read too, so their other
  // counts still show.
  for (const auto& [name, levels] : modelFamilies) {
    for (const MapWad::ModelLevel level : levels) {  // near, far, mid, distant, hi: the enumeration's order
      const std::string path = wadModelPath(name, level);
      const Data* data = bytes(path);
      if (data == nullptr) continue;
      try {
        const OBJModel model = OBJModel::read(*data, wadModelLimits(level));
        const std::int64_t triangles = model.triangles();
        switch (level) {
          case MapWad::ModelLevel::near:
            report.triangles[name] = triangles;
            if (auto shape = ModelGround::shape(model)) groundShapes.insert_or_assign(name, *shape);
            break;
          case MapWad::ModelLevel::far:
            report.farTriangles[name] = triangles;
            break;
          case MapWad::ModelLevel::mid:
          case MapWad::ModelLevel::distant:
            report.lighterTriangles[name + std::string(rawValue(level))] = triangles;
            break;
          case MapWad::ModelLevel::hi:
            report.hiTriangles[name] = triangles;
            break;
        }
      } catch (const OBJError& failure) {
        error(path, failure.description());
      } catch (const std::exception& failure) {
        error(path, failure.what());
      }
    }
  }

  bool plantNamesModel = false;
  if (report.theme) {
    for (const auto& [key, model] : report.theme->plants) {
      if (!model) continue;
      plantNamesModel = true;
      if (!modelNames.contains(*model)) {
        error("theme.json plants." + key, "\u201C" + *model + "\u201D isn't in models/");
      }
    }
  }

  if (modelFamilies.empty() || plantNamesModel || !sceneNames.empty()) return;
  for (const char* placer : {"props.json", "landmarks.json", "city-kit.json", "life.json", "viewpoints.json",
                             "villages.json", "crowds.json"}) {
    if (has(placer)) return;
  }
  warning("models", "nothing places these models: props.json puts them on the map");
}

void WadCheck::armour() {
  constexpr std::int64_t nearBudget = MapSkin::maxAttachTriangles;
  constexpr std::int64_t farBudget = MapSkin::maxAttachFarTriangles;
  constexpr std::int64_t distantBudget = MapSkin::maxAttachDistantTriangles;

  for (const auto& [skinName, skin] : report.skins) {
    if (skin.attach.empty()) continue;
    const std::string path = "skins/" + skinName + ".json attach";
    // The parts' raw values in byte order, not the enumeration's.
    std::map<std::string, std::string> byRaw;
    for (const auto& [part, model] : skin.attach) byRaw.emplace(std::string(rawValue(part)), model);
    std::int64_t nearSum = 0;
    std::int64_t farSum = 0;
    std::int64_t distantSum = 0;
    for (const auto& [part, model] : byRaw) {
      if (!modelNames.contains(model)) {
        error(path + "." + part, "\u201C" + model + "\u201D isn't in models/");
        continue;
      }
      nearSum += wadCount(report.triangles, model);
      farSum += wadCount(report.farTriangles, model);
      distantSum += wadCount(report.lighterTriangles, model + ".distant");
    }
    if (nearSum > nearBudget) {
      error(path, "its models are " + formatGroupedInteger(nearSum) + " triangles together; at most " +
                      formatGroupedInteger(nearBudget) + " a rider");
    }
    if (farSum > farBudget) {
      error(path, "their far versions are " + formatGroupedInteger(farSum) + " triangles together; at most " +
                      formatGroupedInteger(farBudget) + " a rider");
    }
    if (distantSum > distantBudget) {
      error(path, "their distant versions are " + formatGroupedInteger(distantSum) +
                      " triangles together; at most " + formatGroupedInteger(distantBudget) + " a rider");
    }
  }

  for (const auto& [skinName, skin] : report.skins) {
    if (!skin.hides) continue;
    std::set<MapSkin::Part> close;
    std::set<MapSkin::Part> far;
    std::set<MapSkin::Part> distant;
    for (const auto& [part, model] : skin.attach) {
      if (!modelNames.contains(model)) continue;
      close.insert(part);
      if (report.farTriangles.contains(model)) far.insert(part);
      if (report.lighterTriangles.contains(model + ".distant")) distant.insert(part);
    }
    const std::array<std::pair<const char*, const std::set<MapSkin::Part>*>, 3> sets = {{
        {"close to", &close},
        {"from 15 m (the far versions)", &far},
        {"beyond 60 m (the distant versions)", &distant},
    }};
    for (const auto& [when, parts] : sets) {
      const std::set<MapSkin::Piece> covered = MapSkin::covers(*parts);
      std::string pieces;
      for (const MapSkin::Piece piece : allCases<MapSkin::Piece>()) {
        if (covered.contains(piece)) continue;
        if (!pieces.empty()) pieces += ", ";
        pieces += rawValue(piece);
      }
      if (pieces.empty()) continue;
      warning("skins/" + skinName + ".json hides", std::string("Rivok's rider still shows ") + when +
                                                       " where the armour doesn't cover it: " + pieces);
    }
  }
}

}  // namespace rivok
