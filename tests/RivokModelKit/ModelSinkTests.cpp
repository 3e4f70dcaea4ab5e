#include "RivokModelKit/ModelSink.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rivok {
namespace {

using Look = ModelMaterials::Look;
using Model = ModelLibrary::Model;
using Part = ModelLibrary::Part;
using Piece = ModelLibrary::Piece;
using Sink = ModelLibrary::Sink;

// One triangle of three points in order, white, uvs (0.3, 2) (a plain
// look's phase slot), alpha 0.5.
MeshData sinkMesh(const std::vector<Float3>& points) {
  MeshData mesh;
  for (const Float3& p : points) mesh.vertex(p, {1, 1, 1}, {0.3f, 2}, 0.5f);
  mesh.tri(0, 1, 2);
  return mesh;
}

MeshData sinkTriangle() {
  return sinkMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
}

Piece sinkPiece(std::string material, Look look, MeshData mesh = sinkTriangle()) {
  Piece piece;
  piece.material = std::move(material);
  piece.look = look;
  piece.mesh = std::move(mesh);
  return piece;
}

Model sinkModel(std::vector<Part> parts) {
  Model model;
  model.name = "thing";
  model.parts = std::move(parts);
  return model;
}

Part sinkPart(std::optional<std::string> name, Float3 pivot, std::vector<Piece> pieces) {
  Part part;
  part.name = std::move(name);
  part.pivot = pivot;
  part.pieces = std::move(pieces);
  return part;
}

// Triangles per non-empty destination, textured meshes by key.
std::map<std::string, std::int64_t> filled(const Sink& sink) {
  std::map<std::string, std::int64_t> out;
  const std::map<std::string, const MeshData*> meshes{
      {"props", &sink.props},     {"glow", &sink.glow},     {"animated", &sink.animated},
      {"windows", &sink.windows}, {"water", &sink.water},   {"falls", &sink.falls},
      {"halos", &sink.halos},     {"boards", &sink.boards}, {"pools", &sink.pools},
      {"screens", &sink.screens}};
  for (const auto& [name, mesh] : meshes) {
    if (!mesh->indices.empty()) out[name] = static_cast<std::int64_t>(mesh->indices.size() / 3);
  }
  for (const auto& [key, mesh] : sink.textured) out[key] = static_cast<std::int64_t>(mesh.indices.size() / 3);
  if (!sink.lamps.empty()) out["lamps"] = static_cast<std::int64_t>(sink.lamps.size());
  return out;
}

const MeshData& only(const Sink& sink) {
  for (const MeshData* mesh : {&sink.props, &sink.glow, &sink.animated, &sink.windows, &sink.water,
                               &sink.falls, &sink.halos, &sink.boards, &sink.pools, &sink.screens}) {
    if (!mesh->indices.empty()) return *mesh;
  }
  return sink.textured.begin()->second;
}

TEST(ModelSink, EveryLookGoesToItsMeshWithItsTintAndPhase) {
  struct Case {
    Look look;
    std::optional<std::string> texture;
    std::optional<std::string> surface;
    float glow;
    std::string destination;
    /// The phase replaces uv.x.
    bool phased;
    /// The tint is multiplied by the glow.
    bool glowTinted;
  };
  const std::string projected = "proj:rock.png||1|0";
  const std::vector<Case> cases{
      {Look::plain, std::nullopt, std::nullopt, 0, "props", true, false},
      {Look::drape, std::nullopt, std::nullopt, 0, "props", true, false},
      {Look::plain, std::nullopt, std::nullopt, 2, "glow", true, true},
      {Look::plain, "bark.png", std::nullopt, 0, "lit:bark.png", false, false},
      {Look::drape, "rock.png", projected, 0, projected, false, false},
      // Glow wins over the projected key.
      {Look::plain, "rock.png", projected, 2, "glow:rock.png", false, true},
      {Look::windows, std::nullopt, std::nullopt, 2, "windows", false, false},
      {Look::water, std::nullopt, std::nullopt, 0, "water", false, false},
      {Look::falls, std::nullopt, std::nullopt, 0, "falls", false, false},
      {Look::halo, std::nullopt, std::nullopt, 2, "halos", false, true},
      {Look::board, std::nullopt, std::nullopt, 0, "boards", false, false},
      {Look::light, std::nullopt, std::nullopt, 0, "pools", false, false},
      {Look::screen, std::nullopt, std::nullopt, 0, "screens", false, false},
      {Look::sway, std::nullopt, std::nullopt, 0, "animated", true, false},
      {Look::leaves, std::nullopt, std::nullopt, 0, "animated", true, false},
      {Look::flutter, std::nullopt, std::nullopt, 2, "animated", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination + " " + std::string(rawValue(c.look)));
    Piece piece = sinkPiece("paint", c.look);
    piece.tint = "paint";
    piece.texture = c.texture;
    piece.surface = c.surface;
    piece.glow = c.glow;
    Sink sink;
    sinkModel({sinkPart(std::nullopt, {}, {piece})})
        .add(sink, Float4x4::identity(), {{"paint", {0.5f, 0.25f, 1}}}, 0.6f, {}, {}, false);
    EXPECT_EQ(filled(sink), (std::map<std::string, std::int64_t>{{c.destination, 1}}));
    EXPECT_EQ(sink.triangles(), 1);
    const MeshData& mesh = only(sink);
    EXPECT_EQ(mesh.uvs[0], (Float2{c.phased ? 0.6f : 0.3f, 2}));
    const float k = c.glowTinted ? c.glow : 1;
    EXPECT_EQ(mesh.colors[0], (Float4{0.5f * k, 0.25f * k, 1 * k, 0.5f}));
  }
}

TEST(ModelSink, TintsComeFromThePlacementThenThePiece) {
  Piece given = sinkPiece("clothes", Look::plain);
  given.tint = "clothes";
  Piece own = sinkPiece("hair", Look::plain);
  own.tint = "hair";
  own.colour = {0.2f, 0.1f, 0};
  Piece untinted = sinkPiece("bark", Look::plain);
  untinted.colour = {0.3f, 0.3f, 0.3f};  // already in its vertex colours
  Sink sink;
  sinkModel({sinkPart(std::nullopt, {}, {given, own, untinted})})
      .add(sink, Float4x4::identity(), {{"clothes", {1, 0, 0}}, {"skin", {0, 1, 0}}}, std::nullopt, {}, {},
           false);
  ASSERT_EQ(sink.props.colors.size(), 9u);
  EXPECT_EQ(sink.props.colors[0], (Float4{1, 0, 0, 0.5f}));
  EXPECT_EQ(sink.props.colors[3], (Float4{0.2f, 0.1f, 0, 0.5f}));
  EXPECT_EQ(sink.props.colors[6], (Float4{1, 1, 1, 0.5f}));
}

TEST(ModelSink, OnlyAPartNamedDoorIsSetAsideAndOnlyWhenAsked) {
  const Model model = sinkModel({sinkPart("doorway", {}, {sinkPiece("wood", Look::plain)}),
                                 sinkPart("door", {1, 0, 0}, {sinkPiece("wood", Look::plain)})});
  const Float4x4 at = Float4x4::place({10, 0, 0}, 0, 1);
  const ModelLibrary::Tints tints{{"paint", {1, 0, 0}}};

  Sink drawn;
  model.add(drawn, at, tints, std::nullopt, {}, {}, false);
  EXPECT_EQ(drawn.props.indices.size(), 6u);
  EXPECT_TRUE(drawn.doors.empty());

  Sink aside;
  model.add(aside, at, tints, std::nullopt, {}, {}, true);
  EXPECT_EQ(aside.props.indices.size(), 3u);
  ASSERT_EQ(aside.doors.size(), 1u);
  const Sink::Door& door = aside.doors[0];
  EXPECT_EQ(door.model, "thing");
  EXPECT_EQ(door.part, 1u);
  EXPECT_EQ(door.tints, tints);
  EXPECT_EQ(door.transform.columns[3], (Float4{11, 0, 0, 1})) << "the pivot is in the door's transform";
}

TEST(ModelSink, StandsAndFootingsFollowTheGroundUnderThem) {
  // A piece spanning x −1 … 1 in its part.
  const MeshData wide = sinkMesh({{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  struct Case {
    std::optional<std::string> name;
    float pivotX;
    std::function<float(float, float)> ground;
    float rise;
  };
  const auto slope = [](float x, float) { return 0.25f * x; };
  const auto flat = [](float, float) { return 7.0f; };
  // The model stands at x = 10, where the slope is 2.5 high.
  const std::vector<Case> cases{
      {"stand", 2, slope, 0.5f},
      {"stand-left", -2, slope, -0.5f},
      {"standard", 2, slope, 0},
      {std::nullopt, 2, slope, 0},
      {"stand", 2, nullptr, 0},
      // The footing reaches down to the lowest of x = 7, 8 and 9.
      {"footing-left", -2, slope, -0.75f},
      {"footing", 2, slope, 0.25f},
      {"footing", 2, flat, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.value_or("(unnamed)") + " at " + std::to_string(c.pivotX));
    Sink sink;
    sinkModel({sinkPart(c.name, {c.pivotX, 0, 0}, {sinkPiece("wood", Look::plain, wide)})})
        .add(sink, Float4x4::place({10, 1, 0}, 0, 1), {}, std::nullopt, c.ground, {}, false);
    ASSERT_EQ(sink.props.positions.size(), 3u);
    EXPECT_FLOAT_EQ(sink.props.positions[0].y, 1 + c.rise);
    EXPECT_FLOAT_EQ(sink.props.positions[2].y, 2 + c.rise);
  }
}

TEST(ModelSink, DrapedPiecesLieOnTheGroundAndPropsTakeBuildingCodes) {
  const MeshData relief = sinkMesh({{0, 0, 0}, {2, 0.1f, 0}, {0, 0, 2}});
  const auto ground = [](float x, float z) { return x + 10 * z + 1; };
  Piece plain = sinkPiece("drape-moss", Look::drape, relief);
  Piece textured = plain;
  textured.texture = "moss.png";
  Piece glowing = plain;
  glowing.glow = 1;
  Sink sink;
  const ModelLibrary::Builds builds{{"drape-moss", {3.25f, -20.5f}}};
  sinkModel({sinkPart(std::nullopt, {}, {plain, textured, glowing})})
      .add(sink, Float4x4::place({1, 5, 0}, 0, 2), {}, std::nullopt, ground, builds, false);

  // Placed at x = 1, 5 and 1 (scale 2), z = 0, 0 and 4; heights kept twice over.
  const std::vector<float> draped{2, 6 + 0.2f, 42};
  for (const MeshData* mesh : {&sink.props, &sink.textured.at("lit:moss.png")}) {
    ASSERT_EQ(mesh->positions.size(), 3u);
    for (std::size_t j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(mesh->positions[j].y, draped[j]);
  }
  EXPECT_EQ(sink.props.uvs[1], (Float2{3.25f, -20.5f}));
  EXPECT_EQ(sink.textured.at("lit:moss.png").uvs[1], (Float2{0.3f, 2}));
  // A glowing untextured drape piece is neither draped nor coded.
  EXPECT_FLOAT_EQ(sink.glow.positions[1].y, 5 + 0.2f);
  EXPECT_EQ(sink.glow.uvs[1], (Float2{0.3f, 2}));

  Sink flat;
  sinkModel({sinkPart(std::nullopt, {}, {plain})})
      .add(flat, Float4x4::place({1, 5, 0}, 0, 2), {}, std::nullopt, {}, {}, false);
  EXPECT_FLOAT_EQ(flat.props.positions[1].y, 5.2f) << "without a ground nothing is draped";
}

TEST(ModelSink, LampsArePointsOfWholeTriangles) {
  MeshData glass;
  for (float x : {0.0f, 3.0f, 0.0f, 6.0f, 6.0f}) glass.vertex({x, 3, x == 6 ? 3.0f : 0.0f}, {1, 1, 1});
  glass.indices = {0, 1, 2, 1, 3, 4, 0};
  Sink sink;
  sinkModel({sinkPart(std::nullopt, {0, 1, 0}, {sinkPiece("lamplight", Look::lamplight, glass)})})
      .add(sink, Float4x4::place({10, 0, 0}, 0, 1), {}, std::nullopt, {}, {}, false);
  ASSERT_EQ(sink.lamps.size(), 2u);
  EXPECT_EQ(sink.lamps[0], (Float3{11, 4, 0}));
  EXPECT_EQ(sink.lamps[1], (Float3{15, 4, 2}));
  EXPECT_EQ(sink.triangles(), 0) << "lamps are not drawn";

  Sink none;
  glass.indices = {0, 1};
  sinkModel({sinkPart(std::nullopt, {}, {sinkPiece("lamplight", Look::lamplight, glass)})})
      .add(none, Float4x4::identity(), {}, std::nullopt, {}, {}, false);
  EXPECT_TRUE(none.lamps.empty());
}

TEST(ModelSink, KeysNameTheirTexture) {
  EXPECT_EQ(Sink::key("a.png", true), "glow:a.png");
  EXPECT_EQ(Sink::key("a.png", false), "lit:a.png");
  EXPECT_TRUE(Sink::glows("glow:a.png"));
  EXPECT_FALSE(Sink::glows("lit:glow:a.png"));
  for (const auto& [key, texture] :
       std::map<std::string, std::string>{{"proj:rock.png|n.png|1.2|0.8", "rock.png"},
                                          {"lit:a.png", "a.png"},
                                          {"glow:base:b.png", "base:b.png"}}) {
    EXPECT_EQ(Sink::texture(key), texture) << key;
  }
  EXPECT_THROW(Sink::texture("a.png"), std::invalid_argument);
}

}  // namespace
}  // namespace rivok
