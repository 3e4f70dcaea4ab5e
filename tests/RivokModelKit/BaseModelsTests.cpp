// The built-in model library as committed in Content/Base: it must be what
// the generator makes, every model must read, and every model a shipped book
// names must be there.

#include "RivokModelKit/BaseModels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Books/CrowdBooks.hpp"
#include "RivokCore/Books/ForestBook.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Models/OBJModel.hpp"
#include "RivokModelKit/ModelAsset.hpp"
#include "RivokModelKit/ModelLibrary.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

namespace fs = std::filesystem;

// Lexically, since this executable has no data folder of its own to climb out of.
fs::path baseFolder() {
  return (::rivok::testing::sourceRoot() / "Content" / "Base").lexically_normal();
}

Data readBaseFile(const fs::path& relative) {
  return readFileBounded(baseFolder() / relative, 1 << 24);
}

// The committed model files by stem ("oak.far").
std::map<std::string, OBJModel> committedModels() {
  std::map<std::string, OBJModel> models;
  for (const fs::directory_entry& entry : fs::directory_iterator(baseFolder() / "models")) {
    const std::string stem = entry.path().stem().string();
    const bool far = stem.ends_with(".far") || stem.ends_with(".distant");
    models.emplace(stem, OBJModel::read(readBaseFile(entry.path()), far ? OBJLimits::far : OBJLimits::model));
  }
  return models;
}

TEST(BaseModels, CommittedFilesAreWhatTheGeneratorMakes) {
  const std::map<std::string, Data> made = BaseModels::files();
  EXPECT_EQ(made, BaseModels::files()) << "one seed, one library";

  std::set<std::string> committed;
  for (const char* folder : {"models", "textures"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(baseFolder() / folder)) {
      committed.insert(std::string(folder) + "/" + entry.path().filename().string());
    }
  }
  committed.insert("materials.json");
  std::set<std::string> names;
  for (const auto& [name, bytes] : made) names.insert(name);
  EXPECT_EQ(committed, names) << "run MakeBaseModels and commit Content/Base";
  for (const auto& [name, bytes] : made) {
    if (fs::exists(baseFolder() / name)) {
      EXPECT_TRUE(readBaseFile(name) == bytes) << name << ": run MakeBaseModels and commit it";
    }
  }
}

TEST(BaseModels, EveryModelReadsAndDrawsWithItsMaterials) {
  const std::map<std::string, OBJModel> models = committedModels();
  const ModelMaterials materials = ModelMaterials::read(readBaseFile("materials.json"));
  std::set<ModelMaterials::Look> looks;
  for (const auto& [stem, model] : models) {
    SCOPED_TRACE(stem);
    EXPECT_TRUE(model.warnings.empty());
    const std::string own = stem.substr(0, stem.find('.'));
    for (const std::string& name : model.materials()) {
      EXPECT_TRUE(materials.material(name, own).has_value()) << name << " has no entry in materials.json";
      looks.insert(ModelMaterials::look(name));
    }
  }
  EXPECT_EQ(looks.size(), allCases<ModelMaterials::Look>().size()) << "every look has a model that shows it";
  for (const auto& [name, material] : materials.materials) {
    for (const std::optional<std::string>& picture :
         {material.texture, material.project ? material.project->normal : std::nullopt}) {
      if (picture) {
        EXPECT_TRUE(fs::is_regular_file(baseFolder() / "textures" / *picture)) << *picture;
      }
    }
  }

  // The kinds of model the scene's placements rely on.
  EXPECT_TRUE(models.contains("oak.hi"));
  EXPECT_TRUE(models.contains("oak.far") && models.contains("car.far"));
  const OBJModel::Part* door = nullptr;
  for (const OBJModel::Part& part : models.at("gate").parts) {
    if (part.name == "door") door = &part;
  }
  ASSERT_NE(door, nullptr);
  EXPECT_TRUE(door->opens.has_value());
  bool stand = false;
  for (const OBJModel::Part& part : models.at("sign").parts) stand = stand || part.name == "stand";
  EXPECT_TRUE(stand);
  const std::vector<std::string> lamp = models.at("lamp").materials();
  EXPECT_NE(std::find(lamp.begin(), lamp.end(), "lamplight"), lamp.end());
  EXPECT_TRUE(models.at("deer").hasVertexColours());
  bool sway = false;
  for (const OBJModel::Part& part : models.at("grass").parts) {
    for (const OBJModel::Mesh& mesh : part.meshes) sway = sway || !mesh.sway.empty();
  }
  EXPECT_TRUE(sway);
}

TEST(BaseModels, EveryModelConvertsThroughTheLibrary) {
  // The library over a resources folder whose Base is the committed one.
  const rivok::testing::TemporaryFolder folder;
  fs::create_directory_symlink(baseFolder(), folder.path() / "Base");
  const ModelLibrary::ScopedStore library({folder.path()});
  for (const auto& [stem, obj] : committedModels()) {
    SCOPED_TRACE(stem);
    const std::size_t dot = stem.find('.');
    const std::string own = stem.substr(0, dot);
    const std::optional<ModelLibrary::Level> level =
        enumFromRaw<ModelLibrary::Level>(dot == std::string::npos ? "" : stem.substr(dot));
    ASSERT_TRUE(level.has_value());
    const ModelLibrary::ModelRef model = ModelLibrary::modelExactly("base:" + own, *level);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->triangles(), obj.triangles());
  }
  // The people carry a material for every colour slot of the crowd's wardrobe.
  for (const char* person : {"spectator-a", "spectator-b"}) {
    std::set<std::string> tints;
    for (const ModelLibrary::Part& part : ModelLibrary::model(person, ModelLibrary::Level::near)->parts) {
      for (const ModelLibrary::Piece& piece : part.pieces) {
        if (piece.tint) tints.insert(*piece.tint);
      }
    }
    for (const auto& [slot, material] : ModelAsset::slots())
      EXPECT_TRUE(tints.contains(material)) << person << " " << material;
  }
  // The box-projected stone is textured, the world-projected pad takes a surface place.
  const ModelLibrary::Piece& rock =
      ModelLibrary::model("stone", ModelLibrary::Level::near)->parts[0].pieces[0];
  EXPECT_EQ(rock.texture, "rock.png");
  EXPECT_TRUE(rock.surface && rock.surface->starts_with("proj:rock.png|rock-normal.png|"));
  const ModelLibrary::Part* pad = ModelLibrary::model("bench", ModelLibrary::Level::near)->part("pad");
  ASSERT_NE(pad, nullptr);
  EXPECT_FALSE(pad->pieces[0].texture.has_value());
  EXPECT_LT(pad->pieces[0].mesh.colors[0].w, 0.5f);
}

TEST(BaseModels, EveryModelAShippedBookNamesIsThere) {
  const fs::path base = baseFolder();
  std::set<std::string> named;
  const ForestBook forests = ForestBook::read(readBaseFile(ForestBook::fileName));
  for (const auto& [name, plant] : forests.plants) {
    named.insert(plant.model);
    if (plant.or_) named.insert(*plant.or_);
  }
  for (const auto& [name, crowd] : CrowdBook::read(readBaseFile(CrowdBook::fileName)).crowds) {
    named.insert(crowd.models.begin(), crowd.models.end());
    if (crowd.gather) named.insert(crowd.gather->parked.begin(), crowd.gather->parked.end());
  }
  for (const auto& [name, herd] : HerdBook::read(readBaseFile(HerdBook::fileName)).herds)
    named.insert(herd.model);
  for (const auto& [name, flock] : FlockBook::read(readBaseFile(FlockBook::fileName)).flocks) {
    named.insert(flock.model);
  }
  EXPECT_GE(named.size(), 19u);
  for (const std::string& model : named) {
    if (model.find(':') != std::string::npos && !model.starts_with("base:")) continue;
    const std::string own = model.starts_with("base:") ? model.substr(5) : model;
    EXPECT_TRUE(fs::is_regular_file(base / "models" / (own + ".obj"))) << model;
  }
}

}  // namespace
}  // namespace rivok
