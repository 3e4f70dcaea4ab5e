// Placing library models as merged geometry: assets, vehicles, herds and
// flock rings, over a library of small fixture models in a temporary folder.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "RivokModelKit/ModelAsset.hpp"
#include "RivokModelKit/ModelLibrary.hpp"
#include "RivokModelKit/VehicleModel.hpp"
#include "Support/TemporaryFolder.hpp"

namespace rivok {
namespace {

namespace fs = std::filesystem;
using Level = ModelLibrary::Level;

// One triangle of each material, in order, each a 1 m corner at the origin.
std::string placementObj(std::initializer_list<std::string> materials, bool uvs = false) {
  std::string text;
  int vertex = 1;
  for (const std::string& material : materials) {
    text += "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    if (uvs) text += "vt 0.25 0.5\nvt 0.75 0.5\nvt 0.5 1\n";
    text += "usemtl " + material + "\nf";
    for (int k = 0; k < 3; ++k) {
      text += " " + std::to_string(vertex + k) + (uvs ? "/" + std::to_string(vertex + k) : "");
    }
    text += "\n";
    vertex += 3;
  }
  return text;
}

class ModelPlacement : public ::testing::Test {
 protected:
  ModelPlacement() : library({folder.path()}) {
    write("Base/materials.json", R"({ "materials": {
      "neon": { "texture": "sign.png", "glow": 1 },
      "rock": { "texture": "rock.png", "project": "box" },
      "bark": { "texture": "bark.png" },
      "lamp-glass": { "color": "#ffffff", "glow": 2 } } })");
    write("Base/models/person.obj", placementObj({"clothes", "clothes-shoes", "paint", "skin"}));
    write("Base/models/glazing.obj", placementObj({"windows", "board-a", "screen"}, true));
    write("Base/models/truck.obj",
          placementObj({"paint", "windows", "neon", "rock", "bark", "lamp-glass"}, true));
    write("Base/models/truck.far.obj", placementObj({"paint"}));
    write("Base/models/sheep.obj", placementObj({"paint", "flutter-tail", "neon"}, true));
    write("Base/models/gull.obj", placementObj({"gull", "flutter-wing", "bark"}, true));
    write("farm/models/sheep.obj", placementObj({"paint", "paint"}));
    ModelLibrary::registerLibrary("farm", folder.path() / "farm");
  }

  void write(const fs::path& relative, const std::string& text) const {
    fs::create_directories((folder.path() / relative).parent_path());
    std::ofstream(folder.path() / relative, std::ios::binary) << text;
  }

  rivok::testing::TemporaryFolder folder;
  ModelLibrary::ScopedStore library;
};

TEST_F(ModelPlacement, AssetsTakeBaseNamesAndColourBySlotOrMaterial) {
  MeshData props;
  MeshData glow;
  ModelAsset::place(
      "person", false, props, glow, {5, 0, 0}, 0, 2,
      {{"shirt", {1, 0, 0}}, {"clothes", {0, 0, 1}}, {"shoes", {0, 1, 0}}, {"paint", {0.5f, 0.5f, 0}}});
  ASSERT_EQ(props.positions.size(), 12u);
  EXPECT_TRUE(glow.positions.empty());
  EXPECT_EQ(props.positions[1], (Float4{7, 0, 0, 0})) << "moved and scaled";
  EXPECT_EQ(props.colors[0], (Float4{0, 0, 1, 1})) << "the material's own entry wins over the slot";
  EXPECT_EQ(props.colors[3], (Float4{0, 1, 0, 1}));
  EXPECT_EQ(props.colors[6], (Float4{0.5f, 0.5f, 0, 1})) << "a name that is no slot is a material";
  EXPECT_EQ(props.colors[9], (Float4{1, 1, 1, 1})) << "a tint given no colour keeps the piece's own";

  // A name with a library is looked up as it stands.
  MeshData farm;
  ModelAsset::place("farm:sheep", false, farm, glow, {}, 0, 1, {});
  EXPECT_EQ(farm.indices.size(), 6u);
}

TEST_F(ModelPlacement, AssetsFallBackToNearAndDropTheirShaderCodes) {
  MeshData props;
  MeshData glow;
  ModelAsset::place("person", true, props, glow, {}, 0, 1, {});
  EXPECT_EQ(props.indices.size(), 12u) << "no far level: the near model";
  MeshData untouched;
  ModelAsset::place("ghost", true, untouched, glow, {}, 0, 1, {});
  ModelAsset::place("base:ghost", false, untouched, glow, {}, 0, 1, {});
  EXPECT_EQ(untouched, MeshData{});

  MeshData coded;
  ModelAsset::place("glazing", false, coded, glow, {}, 0, 1, {});
  ASSERT_EQ(coded.uvs.size(), 9u);
  for (const Float2& uv : coded.uvs) EXPECT_EQ(uv, (Float2{}));

  // The glowing textured piece goes to glow, the lit one to props, both without uvs.
  MeshData truckProps;
  MeshData truckGlow;
  ModelAsset::place("truck", false, truckProps, truckGlow, {}, 0, 1, {});
  EXPECT_EQ(truckGlow.indices.size(), 6u);  // neon and lamp-glass
  EXPECT_EQ(truckProps.indices.size(), 12u);
  for (const MeshData* mesh : {&truckProps, &truckGlow}) {
    for (const Float2& uv : mesh->uvs) EXPECT_EQ(uv, (Float2{}));
  }
}

TEST_F(ModelPlacement, VehiclesKeepOnlyBoxProjectedPiecesTextured) {
  const std::optional<VehicleModel> truck = VehicleModel::file("truck", Level::mid);
  ASSERT_TRUE(truck.has_value()) << "no mid level: the near model";
  ASSERT_EQ(truck->textured.size(), 1u);
  EXPECT_TRUE(truck->textured.begin()->first.starts_with("proj:rock.png|"));
  EXPECT_EQ(truck->textured.begin()->second.indices.size(), 3u);
  // paint, windows and the lit bark; the glowing sign with lamp-glass.
  EXPECT_EQ(truck->props.indices.size(), 9u);
  EXPECT_EQ(truck->glow.indices.size(), 6u);
  for (const Float2& uv : truck->glow.uvs) EXPECT_EQ(uv, (Float2{}));

  EXPECT_EQ(VehicleModel::file("truck", Level::far)->props.indices.size(), 3u);
  EXPECT_FALSE(VehicleModel::file("ghost", Level::near).has_value());
}

HerdBook::Herd placementHerd(std::string model, std::int64_t count, float spread, float spacing) {
  HerdBook::Herd herd;
  herd.model = std::move(model);
  herd.count = count;
  herd.spread = spread;
  herd.spacing = spacing;
  return herd;
}

TEST_F(ModelPlacement, HerdsScatterOnTheGroundOnePaletteColourEach) {
  HerdBook::Herd herd = placementHerd("sheep", 6, 10, 1.5f);
  herd.sink = 0.25f;
  herd.vary.tint["paint"] = {{1, 0, 0}, {0, 0, 1}};
  const auto ground = [](float x, float z) { return 0.1f * x + 0.2f * z; };
  MeshData mesh;
  Herds::place(herd, mesh, ground, 42);
  // Each animal: paint, and its textured neon dropped as glow; the tail is animated and dropped.
  ASSERT_EQ(mesh.positions.size(), 6u * 3);

  MeshData again;
  Herds::place(herd, again, ground, 42);
  EXPECT_EQ(mesh, again);
  MeshData other;
  Herds::place(herd, other, ground, 43);
  EXPECT_NE(mesh, other);

  std::set<std::pair<float, float>> seen;
  for (std::size_t a = 0; a < 6; ++a) {
    const Float4 origin = mesh.positions[a * 3];
    EXPECT_LE(std::hypot(origin.x, origin.z), 10.0f);
    EXPECT_FLOAT_EQ(origin.y, ground(origin.x, origin.z) - 0.25f) << "stands sunk into the ground";
    for (const auto& [x, z] : seen) EXPECT_GE(std::hypot(origin.x - x, origin.z - z), 1.5f);
    seen.insert({origin.x, origin.z});
    const Float4 colour = mesh.colors[a * 3];
    EXPECT_TRUE(colour == (Float4{1, 0, 0, 1}) || colour == (Float4{0, 0, 1, 1}));
  }
}

TEST_F(ModelPlacement, HerdsRunOutOfRoomOrModels) {
  const auto flat = [](float, float) { return 0.0f; };
  MeshData crowded;
  Herds::place(placementHerd("sheep", 5, 1, 3), crowded, flat, 7);
  EXPECT_EQ(crowded.indices.size(), 3u) << "spacing beyond the disc's diameter: one animal";

  // A library name is looked up as it stands: the farm's sheep has two triangles.
  MeshData farm;
  Herds::place(placementHerd("farm:sheep", 1, 1, 0), farm, flat, 7);
  EXPECT_EQ(farm.indices.size(), 6u);

  MeshData none;
  Herds::place(placementHerd("ghost", 3, 5, 0), none, flat, 7);
  EXPECT_EQ(none, MeshData{});
}

FlockBook::Flock placementFlock() {
  FlockBook::Flock flock;
  flock.model = "gull";
  flock.rings = {{5, 0.5f, 20, 0}, {0, 1, 20, 0}};
  flock.spread = {0.8f, 1.2f};
  flock.height = {20, 40};
  flock.size = {0.9f, 1.1f};
  flock.bank = 0.5f;
  return flock;
}

TEST_F(ModelPlacement, FlockRingsCircleFacingAlongTheRing) {
  const FlockBook::Flock flock = placementFlock();
  const MeshData ring = Flocks::ring(flock, 0, 100, std::numeric_limits<std::uint64_t>::max() - 10);
  EXPECT_EQ(ring, Flocks::ring(flock, 0, 100, std::numeric_limits<std::uint64_t>::max() - 10));
  EXPECT_NE(ring, Flocks::ring(flock, 0, 100, 3));
  // Per bird: the body, then (after all bodies) the wings, then the textured bark.
  ASSERT_EQ(ring.positions.size(), 5u * 9);
  for (std::size_t bird = 0; bird < 5; ++bird) {
    SCOPED_TRACE(bird);
    const Float4 at = ring.positions[bird * 3];
    const float distance = std::hypot(at.x, at.z);
    EXPECT_GE(distance, 50 * 0.8f - 1e-3f);
    EXPECT_LE(distance, 50 * 1.2f + 1e-3f);
    EXPECT_GE(at.y, 20.0f);
    EXPECT_LE(at.y, 40.0f);
    // Bird i sits within 0.3 of its own fifth of the circle.
    float turn = std::atan2(at.z, at.x) / 6.2831853f * 5;
    if (turn < -0.5f) turn += 5;
    EXPECT_NEAR(turn, static_cast<float>(bird), 0.3f + 1e-3f);
    // The model's +x runs along the radius and rises by the bank.
    const Float4 x = ring.positions[bird * 3 + 1];
    const float along = (x.x - at.x) * at.x / distance + (x.z - at.z) * at.z / distance;
    EXPECT_NEAR((x.y - at.y) / along, 0.5f, 1e-4f);
    // Body and wings carry the bird's one phase in uv.x.
    const Float2 wing = ring.uvs[15 + bird * 3];
    EXPECT_GE(wing.x, 0.0f);
    EXPECT_LE(wing.x, 1.0f);
    EXPECT_EQ(ring.uvs[bird * 3], (Float2{wing.x, 0}));
  }
  for (std::size_t v = 30; v < 45; ++v) EXPECT_EQ(ring.uvs[v], (Float2{}));

  EXPECT_EQ(Flocks::ring(flock, 1, 100, 3), MeshData{}) << "a ring of no birds";
  EXPECT_EQ(Flocks::ring(flock, 2, 100, 3), MeshData{}) << "past the rings";
  FlockBook::Flock lost = flock;
  lost.model = "ghost";
  EXPECT_EQ(Flocks::ring(lost, 0, 100, 3), MeshData{});
}

TEST(BaseBooks, HerdsAndFlocksComeFromTheShippedBooks) {
  EXPECT_TRUE(Herds::base().herds.contains("sheep"));
  EXPECT_TRUE(Flocks::base().flocks.contains("gulls"));
}

}  // namespace
}  // namespace rivok
