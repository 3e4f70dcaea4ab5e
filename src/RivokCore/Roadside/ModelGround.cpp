#include "RivokCore/Roadside/ModelGround.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>
#include <variant>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Models/OBJModel.hpp"
#include "RivokCore/Text/Identifiers.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

/// Lowers `lo` and raises `hi` to `v`; a NaN compares false and never enters.
void groundStretch(float v, float& lo, float& hi) {
  if (v < lo) lo = v;
  if (v > hi) hi = v;
}

bool groundBent(const MapProps::Placement& placement) {
  const auto* along = std::get_if<MapProps::Along>(&placement.place);
  return along != nullptr && along->bend;
}

}  // namespace

bool ModelGround::ownGround(const std::optional<std::string>& part) {
  if (!part) return false;
  const std::string_view name = *part;
  return name == "stand" || name == "footing" || name.starts_with("stand-") || name.starts_with("footing-");
}

bool ModelGround::stands(std::string_view material) {
  using Look = ModelMaterials::Look;
  const Look look = ModelMaterials::look(material);
  return look != Look::halo && look != Look::light && look != Look::drape && look != Look::lamplight;
}

std::optional<ModelGround::Shape> ModelGround::shape(const OBJModel& model) {
  constexpr float most = std::numeric_limits<float>::max();
  Shape shape{.lo = {most, most, most}, .hi = {-most, -most, -most}};
  for (const OBJModel::Part& part : model.parts) {
    if (ownGround(part.name)) shape.ownGround = true;
    for (const OBJModel::Mesh& mesh : part.meshes) {
      if (!stands(mesh.material)) continue;
      for (const Float3& position : mesh.positions) {
        const Float3 p = part.pivot + position;
        groundStretch(p.x, shape.lo.x, shape.hi.x);
        groundStretch(p.y, shape.lo.y, shape.hi.y);
        groundStretch(p.z, shape.lo.z, shape.hi.z);
      }
    }
  }
  if (shape.lo.x > shape.hi.x) return std::nullopt;
  return shape;
}

std::optional<ModelGround::Footing> ModelGround::footing(const Shape& shape) {
  const float low = shape.lo.y;
  const float top = shape.hi.y;
  const Float3 size = shape.size();
  if (shape.ownGround || !(top > 0)) return std::nullopt;
  if (low < 0) {
    const float largest = std::max({size.x, size.y, size.z});
    if (low < -sunkTolerance && -low > sunkShare * largest) return Footing::sunk(-low);
    return std::nullopt;
  }
  if (!(low > floatTolerance)) return std::nullopt;  // NaN included
  if (size.y < low) return std::nullopt;             // floats higher than it is tall: set on something
  const float thin = std::min(size.x, size.z);
  const float wide = std::max(size.x, size.z);
  if (thin < panelShare * wide && thin < panelShare * size.y) return std::nullopt;  // a panel hung up
  return Footing::floats(low);
}

void ModelGround::addPlace(const std::string& model, std::string place, Places& places) {
  if (model.find(':') != std::string::npos) return;
  places[model].push_back(std::move(place));
}

ModelGround::Places ModelGround::places(const Books& books) {
  Places places;
  std::set<std::string> grounded;
  std::set<std::string> lifted;
  if (books.props) {
    for (std::size_t i = 0; i < books.props->props.size(); ++i) {
      const MapProps::Placement& placement = books.props->props[i];
      const bool raised = placement.lift != 0 || groundBent(placement);
      if (const std::string* model = placement.thing.model()) {
        if (!raised) addPlace(*model, "props.json props[" + formatInteger(i) + "]", places);
      } else if (const std::string* scene = placement.thing.scene()) {
        (raised ? lifted : grounded).insert(*scene);
      }
    }
  }
  if (books.roadside) {
    // A scene set by the sea or a lake stands on a shore lifted above the
    // water, not on the terrain.
    for (const auto& [name, scene] : books.roadside->scenes) {
      auto& into = scene.water ? lifted : grounded;
      for (const RoadsideBook::Variant& variant : scene.variants)
        into.insert(variant.scenes.begin(), variant.scenes.end());
    }
  }
  if (books.villages) {
    for (const auto& [name, kind] : books.villages->kinds) {
      if (kind.square) grounded.insert(*kind.square);
    }
    for (const auto& [village, scene] : books.villages->squares) grounded.insert(scene);
  }
  for (const auto& [name, scene] : books.scenes) {
    if (!grounded.contains(name) && lifted.contains(name)) continue;
    for (std::size_t j = 0; j < scene.pieces.size(); ++j) {
      const PropScene::Piece& piece = scene.pieces[j];
      if (piece.lift == 0 && !piece.flat)
        addPlace(piece.model, "scenes/" + name + ".json pieces[" + formatInteger(j) + "]", places);
    }
  }
  if (books.crowds) {
    for (const auto& [name, crowd] : books.crowds->crowds) {
      for (const std::string& model : crowd.models) addPlace(model, "crowds.json crowds." + name, places);
    }
  }
  if (books.viewpoints) {
    for (const auto& [list, boards] :
         {std::pair<std::string_view, const std::map<Biome, RoadsideBoards::Board>*>{
              "viewpoints", &books.viewpoints->viewpoints},
          {"picnics", &books.viewpoints->picnics}}) {
      // Countries in the order of their names, not of their cases.
      std::vector<std::pair<std::string_view, const std::string*>> named;
      for (const auto& [country, board] : *boards) named.emplace_back(fileName(country), &board.model);
      std::sort(named.begin(), named.end());
      for (const auto& [country, model] : named)
        addPlace(*model, "viewpoints.json " + std::string(list) + "." + std::string(country), places);
    }
  }
  return places;
}

std::string ModelGround::placeList(const std::vector<std::string>& places, std::size_t first) {
  const std::size_t shown = std::min(first, places.size());
  // Heads in order of first appearance, each with its tails in order.
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  for (std::size_t i = 0; i < shown; ++i) {
    const std::string& place = places[i];
    const std::size_t space = place.find(' ');
    std::string head = place.substr(0, space);
    std::string tail = space == std::string::npos ? std::string() : place.substr(space + 1);
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == head; });
    if (group == groups.end()) group = groups.insert(groups.end(), {std::move(head), {}});
    group->second.push_back(std::move(tail));
  }
  std::string text;
  for (const auto& [head, tails] : groups) {
    if (!text.empty()) text += "; ";
    text += head + " ";
    for (std::size_t i = 0; i < tails.size(); ++i) text += (i ? ", " : "") + tails[i];
  }
  if (places.size() > shown) text += " and " + formatInteger(places.size() - shown) + " more";
  return text;
}

ModelGround::Findings ModelGround::issues(const std::map<std::string, Shape>& shapes, const Places& places) {
  Findings findings;
  for (const auto& [name, list] : places) {
    if (list.empty()) continue;
    const auto shape = shapes.find(name);
    if (shape == shapes.end()) continue;
    const std::optional<Footing> off = footing(shape->second);
    if (!off) continue;
    findings.offGround[name] = off->lowest();
    const std::string t = formatFixed(off->amount, 2);
    const std::string where = placeList(list, 4);
    std::string message =
        off->kind == Footing::Kind::sunk
            ? "its lowest point is " + t + " m under its origin, so it stands " + t +
                  " m into the ground wherever it's placed (" + where + "): put its feet at y 0"
            : "its lowest point is " + t + " m above its origin, so it floats " + t +
                  " m over the ground wherever it's placed (" + where +
                  "): put its feet at y 0 (and give those placements a lift if it stands on something)";
    findings.issues.push_back(MapIssue::warning("models/" + name + ".obj", std::move(message)));
  }
  return findings;
}

std::optional<std::string> ModelGround::model(const MapIssue& issue) {
  constexpr std::string_view prefix = "models/";
  constexpr std::string_view suffix = ".obj";
  const std::string_view path = issue.path;
  if (issue.severity != MapIssue::Severity::warning || !issue.message.starts_with("its lowest point is ") ||
      path.size() < prefix.size() + suffix.size() || !path.starts_with(prefix) || !path.ends_with(suffix))
    return std::nullopt;
  const std::string_view name = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  if (!isLowercaseSlug(name)) return std::nullopt;
  return std::string(name);
}

}  // namespace rivok
