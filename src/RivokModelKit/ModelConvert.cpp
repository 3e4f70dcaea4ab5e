// Turning a read OBJ model into library parts and pieces: where a map maker's
// material names become drawing decisions (look, tint, colour, texture,
// projection) and shader data in uvs and colour alphas.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "RivokCore/Models/BoxProjection.hpp"
#include "RivokCore/Vocabulary/Atmosphere.hpp"
#include "RivokModelKit/BuildMat.hpp"
#include "RivokModelKit/ModelLibrary.hpp"
#include "RivokModelKit/ModelTextures.hpp"
#include "RivokModelKit/WorldSurfaces.hpp"

namespace rivok {

namespace {

using Look = ModelMaterials::Look;
using Space = ModelMaterials::Projection::Space;

Float3 convertTimes(Float3 a, Float3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}

Float4 convertPoint(Float3 p) {
  return {p.x, p.y, p.z, 0};
}

bool convertLookIs(Look look, std::initializer_list<Look> looks) {
  return std::find(looks.begin(), looks.end(), look) != looks.end();
}

Float4x4 convertTranslation(Float3 p) {
  return Float4x4::fromColumns({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {p.x, p.y, p.z, 1});
}

// The piece's colour before any vertex colours (see convert).
Float3 convertColour(const OBJModel::Mesh& mesh, const std::optional<ModelMaterials::Material>& material,
                     bool ownColours, std::string_view library) {
  if (ownColours) {
    if (!material->texture) return {1, 1, 1};
    const ModelTextures::MeanColour means = ModelTextures::means();
    if (!means) return {1, 1, 1};
    return means(library, *material->texture).value_or(Float3{1, 1, 1});
  }
  if (material && material->color) return *material->color;
  if (!mesh.material.empty() || !mesh.colors.empty()) return {1, 1, 1};
  return Atmosphere::lin(0x808080, 1);
}

}  // namespace

std::vector<Float2> ModelLibrary::lookUVs(const OBJModel::Mesh& mesh, ModelMaterials::Look look) {
  const std::size_t count = mesh.positions.size();
  std::vector<Float2> uvs(count);
  for (std::size_t i = 0; i < count; ++i) {
    const bool hasUv = i < mesh.uvs.size();
    const Float2 uv = hasUv ? mesh.uvs[i] : Float2{0, 0};
    const std::optional<float> sway =
        i < mesh.sway.size() ? std::optional<float>(mesh.sway[i]) : std::nullopt;
    switch (look) {
      case Look::sway:
        uvs[i] = {uv.x, sway ? 1 + 0.98f * *sway : 1.0f};
        break;
      case Look::leaves: {
        const float n = std::round(15 * sway.value_or(0));
        uvs[i] = {0.99f * uv.x, 6 + (n + 0.98f * uv.y) / 16};
        break;
      }
      case Look::flutter:
        uvs[i] = {uv.x, sway ? 4 + std::min(*sway, 0.98f) : 4.0f};
        break;
      case Look::windows:
      case Look::halo:
      case Look::board:
      case Look::light:
        uvs[i] = uv;
        break;
      case Look::screen:
        uvs[i] = hasUv ? Float2{uv.x, 1 - uv.y} : Float2{0, 0};
        break;
      case Look::plain:
      case Look::water:
      case Look::falls:
      case Look::drape:
      case Look::lamplight:
        uvs[i] = {0, 0};
        break;
    }
  }
  return uvs;
}

ModelLibrary::Model ModelLibrary::convert(const OBJModel& obj, std::string_view name,
                                          const ModelMaterials& materials, Level level,
                                          std::string_view library) {
  // The winding of the whole model, worked out only for a box projection at a near level.
  std::optional<float> winding;
  const auto modelWinding = [&] {
    if (!winding) {
      std::vector<BoxProjection::MeshView> views;
      for (const OBJModel::Part& part : obj.parts) {
        for (const OBJModel::Mesh& mesh : part.meshes) views.push_back({mesh.positions, mesh.indices});
      }
      winding = BoxProjection::winding(views);
    }
    return *winding;
  };

  Model model;
  model.name = std::string(name);
  for (const OBJModel::Part& objPart : obj.parts) {
    Part part{objPart.name, objPart.pivot, {}, objPart.opens};
    for (const OBJModel::Mesh& mesh : objPart.meshes) {
      Piece piece;
      const std::optional<ModelMaterials::Material> material =
          mesh.material.empty() ? std::nullopt : materials.material(mesh.material, name);
      piece.material = mesh.material;
      if (ModelMaterials::isTint(mesh.material)) piece.tint = mesh.material;
      piece.look = ModelMaterials::look(mesh.material);
      piece.glow = material ? material->glow : 0;
      piece.doubleSided = material && material->doubleSided;

      const std::optional<ModelMaterials::Projection>& projection =
          material ? material->project : std::optional<ModelMaterials::Projection>();
      const bool world = projection && projection->space == Space::world &&
                         convertLookIs(piece.look, {Look::plain, Look::sway, Look::drape});
      const bool box = projection && projection->space == Space::box &&
                       convertLookIs(piece.look, {Look::plain, Look::drape});

      piece.colour = convertColour(mesh, material, (world || box) && projection->own, library);

      float slot = 1;
      if (world && !isFar(level)) {
        if (const std::optional<int> place = WorldSurfaces::place(*material, materials, library)) {
          slot = 0.25f + (static_cast<float>(*place) + 0.5f) / 128;
        }
      }

      const Float3 base = piece.tint ? Float3{1, 1, 1} : piece.colour;
      std::vector<Float4> colours(mesh.positions.size());
      for (std::size_t i = 0; i < colours.size(); ++i) {
        const Float3 c = i < mesh.colors.size() ? convertTimes(base, mesh.colors[i]) : base;
        colours[i] = {c.x, c.y, c.z, slot};
      }
      const bool fileNormals = mesh.normalsFromFile;

      MeshData& out = piece.mesh;
      if (box && material->texture && !isFar(level)) {
        const std::span<const Float3> normals =
            fileNormals ? std::span<const Float3>(mesh.normals) : std::span<const Float3>();
        const BoxProjection::Result projected = BoxProjection::apply(
            mesh.positions, mesh.indices, normals, modelWinding(), objPart.pivot, *projection);
        for (std::size_t k = 0; k < projected.source.size(); ++k) {
          const std::size_t from = projected.source[k];
          out.positions.push_back(convertPoint(mesh.positions[from]));
          out.colors.push_back(colours[from]);
          if (fileNormals) out.normals.push_back(convertPoint(mesh.normals[from]));
        }
        out.uvs = projected.uvs;
        out.indices = projected.indices;
        piece.texture = material->texture;
        piece.surface = ModelTextures::projectedKey(*material->texture, *projection);
        part.pieces.push_back(std::move(piece));
        continue;
      }

      for (const Float3& p : mesh.positions) out.positions.push_back(convertPoint(p));
      out.colors = std::move(colours);
      out.indices = mesh.indices;
      if (fileNormals) {
        for (const Float3& n : mesh.normals) out.normals.push_back(convertPoint(n));
      }
      const bool plainOrDrape = convertLookIs(piece.look, {Look::plain, Look::drape});
      std::optional<BuildMat> wall;
      std::optional<BuildMat> roof;
      if (material && material->build) {
        wall = buildMatNamed(material->build->wall);
        roof = buildMatNamed(material->build->roof);
      }
      if (box && material->texture) {
        // A box projection at a far level draws untextured.
        out.uvs = lookUVs(mesh, piece.look);
      } else if (plainOrDrape && material && material->texture && !world) {
        piece.texture = material->texture;
        out.uvs.resize(mesh.positions.size());
        for (std::size_t i = 0; i < out.uvs.size(); ++i) {
          out.uvs[i] = i < mesh.uvs.size() ? Float2{mesh.uvs[i].x, 1 - mesh.uvs[i].y} : Float2{0, 0};
        }
      } else if (piece.look == Look::plain && wall && roof) {
        out.uvs.assign(mesh.positions.size(), buildMatUv(*wall, *roof, material->build->seed));
      } else {
        out.uvs = lookUVs(mesh, piece.look);
      }
      if (piece.look == Look::halo) {
        for (std::size_t i = 0; i < out.colors.size(); ++i) {
          out.colors[i].w = i < mesh.sway.size() ? 10 * mesh.sway[i] : 0.1f;
        }
      }
      part.pieces.push_back(std::move(piece));
    }
    model.parts.push_back(std::move(part));
  }
  return model;
}

std::int64_t ModelLibrary::Model::triangles() const {
  std::int64_t total = 0;
  for (const Part& part : parts) {
    for (const Piece& piece : part.pieces) total += static_cast<std::int64_t>(piece.mesh.indices.size() / 3);
  }
  return total;
}

const ModelLibrary::Part* ModelLibrary::Model::part(std::string_view wanted) const {
  for (const Part& candidate : parts) {
    if (candidate.name && *candidate.name == wanted) return &candidate;
  }
  return nullptr;
}

MeshData ModelLibrary::Model::merged() const {
  MeshData out;
  for (const Part& part : parts) {
    const Float4x4 move = convertTranslation(part.pivot);
    for (const Piece& piece : part.pieces) {
      if (piece.glow != 0) continue;
      const Float3 tint = piece.tint ? piece.colour : Float3{1, 1, 1};
      if (piece.texture) {
        MeshData plain = piece.mesh;
        std::fill(plain.uvs.begin(), plain.uvs.end(), Float2{0, 0});
        out.append(plain, move, tint);
      } else {
        out.append(piece.mesh, move, tint);
      }
    }
  }
  return out;
}

bool ModelLibrary::Model::sways() const {
  for (const Part& part : parts) {
    for (const Piece& piece : part.pieces) {
      if (convertLookIs(piece.look, {Look::sway, Look::leaves, Look::flutter})) return true;
    }
  }
  return false;
}

ModelLibrary::Bounds ModelLibrary::Model::bounds() const {
  std::optional<Bounds> found;
  for (const Part& part : parts) {
    for (const Piece& piece : part.pieces) {
      for (const Float4& position : piece.mesh.positions) {
        const Float3 p{part.pivot.x + position.x, part.pivot.y + position.y, part.pivot.z + position.z};
        if (!found) {
          found = Bounds{p, p};
          continue;
        }
        found->lo = {std::min(found->lo.x, p.x), std::min(found->lo.y, p.y), std::min(found->lo.z, p.z)};
        found->hi = {std::max(found->hi.x, p.x), std::max(found->hi.y, p.y), std::max(found->hi.z, p.z)};
      }
    }
  }
  return found.value_or(Bounds{});
}

}  // namespace rivok
