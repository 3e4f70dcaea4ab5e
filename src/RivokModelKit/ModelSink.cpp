#include "RivokModelKit/ModelSink.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

namespace rivok {

namespace {

using Look = ModelMaterials::Look;

bool sinkPartIs(const std::optional<std::string>& name, std::string_view word) {
  if (!name) return false;
  return *name == word ||
         (name->size() > word.size() && name->starts_with(word) && (*name)[word.size()] == '-');
}

// Lays the vertices from `first` on, which came from `piece` in that order,
// on the ground: each keeps its own height above the ground, scaled as the
// part is.
void sinkDrape(MeshData& mesh, std::size_t first, const MeshData& piece, const ModelLibrary::Ground& ground,
               float scaleY) {
  for (std::size_t j = 0; j + first < mesh.positions.size() && j < piece.positions.size(); ++j) {
    Float4& p = mesh.positions[first + j];
    p.y = ground(p.x, p.z) + scaleY * piece.positions[j].y;
  }
}

void sinkCodeUVs(MeshData& mesh, std::size_t first, Float2 uv) {
  for (std::size_t j = first; j < mesh.uvs.size(); ++j) mesh.uvs[j] = uv;
}

}  // namespace

std::int64_t ModelLibrary::Sink::triangles() const {
  std::size_t indices = 0;
  for (const MeshData* mesh :
       {&props, &glow, &animated, &windows, &water, &falls, &halos, &boards, &pools, &screens}) {
    indices += mesh->indices.size();
  }
  for (const auto& [key, mesh] : textured) indices += mesh.indices.size();
  return static_cast<std::int64_t>(indices / 3);
}

bool ModelLibrary::Sink::glows(std::string_view key) {
  return key.starts_with("glow:");
}

std::string ModelLibrary::Sink::key(std::string_view texture, bool glow) {
  return (glow ? "glow:" : "lit:") + std::string(texture);
}

std::string ModelLibrary::Sink::texture(std::string_view key) {
  const std::size_t colon = key.find(':');
  if (colon == std::string_view::npos) throw std::invalid_argument("a sink key holds \":\"");
  const std::string_view rest = key.substr(colon + 1);
  return std::string(rest.substr(0, rest.find('|')));
}

void ModelLibrary::Sink::appendWithoutUVs(MeshData& into, const MeshData& from) {
  const std::size_t first = into.uvs.size();
  into.append(from);
  std::fill(into.uvs.begin() + static_cast<std::ptrdiff_t>(first), into.uvs.end(), Float2{});
}

void ModelLibrary::Model::add(Sink& sink, const Float4x4& transform, const Tints& tints,
                              std::optional<float> phase, const Ground& ground, const Builds& builds,
                              bool doors) const {
  const auto groundAt = [&](Float3 p) { return ground(p.x, p.z); };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    Float4x4 pivot;
    pivot.columns[3] = Float4{part.pivot.x, part.pivot.y, part.pivot.z, 1};
    Float4x4 partTransform = transform * pivot;

    if (doors && part.name == "door") {
      sink.doors.push_back(Sink::Door{name, i, partTransform, tints});
      continue;
    }

    if (ground && part.name) {
      const Float4& at = partTransform.columns[3];
      std::optional<float> height;
      if (sinkPartIs(part.name, "stand")) {
        height = ground(at.x, at.z);
      } else if (sinkPartIs(part.name, "footing")) {
        float minX = std::numeric_limits<float>::infinity();
        float maxX = -std::numeric_limits<float>::infinity();
        for (const Piece& piece : part.pieces) {
          for (const Float4& p : piece.mesh.positions) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
          }
        }
        height = ground(at.x, at.z);
        if (minX <= maxX) {
          height = std::min({*height, groundAt(partTransform.transformPoint({minX, 0, 0})),
                             groundAt(partTransform.transformPoint({maxX, 0, 0}))});
        }
      }
      if (height) {
        const Float4& origin = transform.columns[3];
        partTransform.columns[3].y += *height - ground(origin.x, origin.z);
      }
    }

    const float scaleY = partTransform.columns[1].y;
    for (const Piece& piece : part.pieces) {
      Float3 c{1, 1, 1};
      if (piece.tint) {
        const auto given = tints.find(*piece.tint);
        c = given != tints.end() ? given->second : piece.colour;
      }
      const Float3 lit = piece.glow > 0 ? c * piece.glow : c;
      const auto into = [&](MeshData& mesh, Float3 tint, std::optional<float> piecePhase) {
        mesh.append(piece.mesh, partTransform, tint, piecePhase);
      };
      switch (piece.look) {
        case Look::plain:
        case Look::drape: {
          const bool drapes = piece.look == Look::drape && static_cast<bool>(ground);
          if (piece.texture) {
            const std::string key = piece.glow > 0  ? Sink::key(*piece.texture, true)
                                    : piece.surface ? *piece.surface
                                                    : Sink::key(*piece.texture, false);
            MeshData& mesh = sink.textured[key];
            const std::size_t first = mesh.vertexCount();
            into(mesh, lit, std::nullopt);
            if (drapes) sinkDrape(mesh, first, piece.mesh, ground, scaleY);
          } else if (piece.glow > 0) {
            into(sink.glow, lit, phase);
          } else {
            const std::size_t first = sink.props.vertexCount();
            into(sink.props, c, phase);
            if (drapes) sinkDrape(sink.props, first, piece.mesh, ground, scaleY);
            if (const auto code = builds.find(piece.material); code != builds.end()) {
              sinkCodeUVs(sink.props, first, code->second);
            }
          }
          break;
        }
        case Look::windows:
          into(sink.windows, c, std::nullopt);
          break;
        case Look::water:
          into(sink.water, c, std::nullopt);
          break;
        case Look::falls:
          into(sink.falls, c, std::nullopt);
          break;
        case Look::halo:
          into(sink.halos, lit, std::nullopt);
          break;
        case Look::board:
          into(sink.boards, c, std::nullopt);
          break;
        case Look::light:
          into(sink.pools, c, std::nullopt);
          break;
        case Look::screen:
          into(sink.screens, c, std::nullopt);
          break;
        case Look::sway:
        case Look::leaves:
        case Look::flutter:
          into(sink.animated, c, phase);
          break;
        case Look::lamplight: {
          const std::vector<std::uint32_t>& indices = piece.mesh.indices;
          const std::vector<Float4>& positions = piece.mesh.positions;
          for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
            Float3 sum;
            for (std::size_t k = 0; k < 3; ++k) {
              const std::uint32_t v = indices[t + k];
              if (v >= positions.size()) throw std::invalid_argument("a lamp's index is past its vertices");
              sum = sum + Float3{positions[v].x, positions[v].y, positions[v].z};
            }
            sink.lamps.push_back(partTransform.transformPoint(Float3{sum.x / 3, sum.y / 3, sum.z / 3}));
          }
          break;
        }
      }
    }
  }
}

}  // namespace rivok
