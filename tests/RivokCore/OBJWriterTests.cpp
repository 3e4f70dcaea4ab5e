#include "RivokCore/Models/OBJWriter.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace rivok {
namespace {

using WriterPrecision = OBJWriter::Precision;

OBJModel::Mesh writerMesh(std::vector<Float3> positions, std::vector<std::uint32_t> indices) {
  OBJModel::Mesh mesh;
  mesh.positions = std::move(positions);
  mesh.indices = std::move(indices);
  mesh.normals.assign(mesh.positions.size(), Float3{0, 0, 1});
  return mesh;
}

TEST(OBJWriterNumbers, FixedAndExactTexts) {
  const std::vector<std::tuple<float, int, std::string>> cases = {
      {0.5f, 4, "0.5"},    {2.0f, 4, "2"},     {-1.25f, 4, "-1.25"},
      {0.05f, 4, "0.05"},  {0.00004f, 4, "0"}, {0.123456f, 5, "0.12346"},
      {-0.00004f, 4, "0"}, {1.0f, 3, "1"},     {0.0004f, 3, "0"},
      {1e30f, 0, "0"},     {12.5f, 0, "13"},   {-0.0625f, 18, "-0.0625"},
  };
  for (const auto& [value, decimals, text] : cases)
    EXPECT_EQ(OBJWriter::fixed(value, decimals), text) << value;

  OBJModel model;
  OBJModel::Part part;
  part.meshes.push_back(writerMesh({{0.25f, 1, -0.0f}, {0.1f, 0, 0}, {0, 1, 0}}, {0, 1, 2}));
  model.parts.push_back(part);
  EXPECT_EQ(OBJWriter::write(model, {}, WriterPrecision::exact()),
            "v 0.25 1.0 0\nv 0.1 0 0\nv 0 1.0 0\nf 1 2 3\n");
  EXPECT_EQ(OBJWriter::write(model, {}, WriterPrecision::decimals(1)),
            "v 0.3 1 0\nv 0.1 0 0\nv 0 1 0\nf 1 2 3\n");
}

TEST(OBJWriterColours, SrgbAndHex) {
  EXPECT_EQ(OBJWriter::hex({1, 1, 1}), "#ffffff");
  EXPECT_EQ(OBJWriter::hex({0, 0, 0}), "#000000");
  EXPECT_EQ(OBJWriter::hex({0.5f, 0.5f, 0.5f}), "#bcbcbc");
  EXPECT_EQ(OBJWriter::hex({2, -1, 0.0031308f}), "#ff000a");
}

TEST(OBJWriterModels, PartsMeshesOffsetsAndHeaders) {
  OBJModel model;
  OBJModel::Part unnamed;
  unnamed.pivot = {1, 0, 0};
  OBJModel::Mesh quad = writerMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
  quad.uvs = {{0, 0}, {1, 0}, {1, 1}, {0.123456f, 1}};
  quad.material = "wood";
  unnamed.meshes.push_back(quad);
  model.parts.push_back(unnamed);

  OBJModel::Part door;
  door.name = "door";
  door.pivot = {0, 2.5f, 0};
  door.opens = OBJModel::Opening{OBJModel::Opening::Way::turn, 90, 30};
  OBJModel::Mesh glass = writerMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
  glass.normalsFromFile = true;
  glass.material = "glass";
  glass.colors = {{0.5f, 0.5f, 0.5f}, {1, 1, 1}, {0, 0, 0}};
  door.meshes.push_back(glass);
  model.parts.push_back(door);

  const std::string text =
      OBJWriter::write(model, {"made by\r\nhand", "v 9 9 9"}, WriterPrecision::decimals(2));
  EXPECT_EQ(text,
            "# made by  hand\n"
            "# v 9 9 9\n"
            "v 0 0 0 1 1 1\nv 1 0 0 1 1 1\nv 1 1 0 1 1 1\nv 0 1 0 1 1 1\n"
            "vt 0 0\nvt 1 0\nvt 1 1\nvt 0.12346 1\n"
            "usemtl wood\n"
            "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n"
            "o door\n# pivot 0 2.5 0\n"
            "v 0 0 0 0.7354 0.7354 0.7354\nv 1 0 0 1 1 1\nv 0 1 0 0 0 0\n"
            "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\n"
            "usemtl glass\n"
            "f 5//1 6//2 7//3\n");

  // Read back: the same parts, pivots, materials and triangles; openings are not written.
  const OBJModel back = OBJModel::read(asBytes(text), OBJLimits::model);
  ASSERT_EQ(back.parts.size(), 2u);
  EXPECT_EQ(back.parts[0].name, std::nullopt);
  EXPECT_EQ(back.parts[0].pivot, (Float3{}));
  EXPECT_EQ(back.parts[1].name, "door");
  EXPECT_EQ(back.parts[1].pivot, (Float3{0, 2.5f, 0}));
  EXPECT_FALSE(back.parts[1].opens);
  EXPECT_EQ(back.materials(), (std::vector<std::string>{"wood", "glass"}));
  EXPECT_EQ(back.triangles(), 3);
  EXPECT_TRUE(back.parts[1].meshes[0].normalsFromFile);
  EXPECT_NEAR(back.parts[1].meshes[0].colors[0].x, 0.5f, 1e-4);
}

TEST(OBJWriterModels, ExactWriteReadsBackTheSameModel) {
  const std::string source =
      "v 0.1 0.2 0.3 0.5 0.25 1\nv 1e-3 -7.5 3\nv 4 5 6\nv 1 1 1\n"
      "vt 0.5 0.25 0.5\nvt 1 0\nvn 0 0 1\n"
      "usemtl a\nf 1/1 2/2 3/1\nf 1 3 4\n"
      "o wheel-front\n# pivot 0.5 0.25 -1\nusemtl b\nf 2//1 3//1 4//1\n";
  const OBJModel model = OBJModel::read(asBytes(source), OBJLimits::model);
  const OBJModel back =
      OBJModel::read(asBytes(OBJWriter::write(model, {}, WriterPrecision::exact())), OBJLimits::model);
  ASSERT_EQ(back.parts.size(), model.parts.size());
  for (std::size_t p = 0; p < model.parts.size(); ++p) {
    EXPECT_EQ(back.parts[p].name, model.parts[p].name);
    EXPECT_EQ(back.parts[p].pivot, model.parts[p].pivot);
    ASSERT_EQ(back.parts[p].meshes.size(), model.parts[p].meshes.size());
    for (std::size_t m = 0; m < model.parts[p].meshes.size(); ++m) {
      const OBJModel::Mesh& a = model.parts[p].meshes[m];
      const OBJModel::Mesh& b = back.parts[p].meshes[m];
      EXPECT_EQ(b.material, a.material);
      EXPECT_EQ(b.positions, a.positions);
      EXPECT_EQ(b.indices, a.indices);
      EXPECT_EQ(b.uvs, a.uvs);
      EXPECT_EQ(b.sway, a.sway);
      EXPECT_EQ(b.normalsFromFile, a.normalsFromFile);
    }
  }
}

TEST(OBJWriterModels, RefusesNamesTheReaderWouldRefuse) {
  OBJModel model;
  OBJModel::Part part;
  part.name = "door\nv 1 2 3";
  part.meshes.push_back(writerMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}));
  model.parts.push_back(part);
  EXPECT_THROW(OBJWriter::write(model, {}, WriterPrecision::exact()), std::invalid_argument);
  model.parts[0].name = "door";
  model.parts[0].meshes[0].material = "glass pane";
  EXPECT_THROW(OBJWriter::write(model, {}, WriterPrecision::exact()), std::invalid_argument);
}

}  // namespace
}  // namespace rivok
