#include "RivokCore/Models/OBJModel.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace rivok {

// Failures show the error as the reader words it.
void PrintTo(const OBJError& error, std::ostream* out) {
  *out << error.description();
}

namespace {

OBJModel readObj(const std::string& text, const OBJLimits& limits = OBJLimits::model) {
  return OBJModel::read(asBytes(text), limits);
}

OBJError objRefusal(const std::string& text, const OBJLimits& limits = OBJLimits::model) {
  try {
    readObj(text, limits);
  } catch (const OBJError& error) {
    return error;
  }
  ADD_FAILURE() << "read without an error: " << text.substr(0, 200);
  return OBJError(-1, "");
}

std::string objRepeated(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

const std::string objTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

struct ObjErrorCase {
  std::string name;
  std::string text;
  std::int64_t line;
  std::string message;
};

TEST(OBJModelRead, RefusesEachFaultAtItsLineWithItsMessage) {
  const std::vector<ObjErrorCase> cases = {
      {"no faces", "# only a comment\ng x\ns 1\nmtllib a.mtl\n", 0, "the model has no faces"},
      {"empty", "", 0, "the model has no faces"},
      {"v count", "v 1 2 3 4\n", 1, "v takes x y z, or x y z r g b"},
      {"colour above", "v 0 0 0 1.002 0 0\n", 1, "vertex colours are 0–1 (sRGB), not 1.002"},
      {"colour whole", "v 0 0 0 0 1.5 0\n", 1, "vertex colours are 0–1 (sRGB), not 1.5"},
      {"comma", "v 1,5 0 0\n", 1, "\"1,5\" isn't a number"},
      {"plus sign twice", "v +-1 0 0\n", 1, "\"+-1\" isn't a number"},
      {"overflow", "v 1e39 0 0\n", 1, "\"1e39\" isn't a number"},
      {"long number", "v " + std::string(45, '1') + " 0 0\n", 1,
       "\"" + std::string(40, '1') + "\" isn't a number"},
      {"far", "v 200000 0 0\n", 1, "200000.0 is further than 100000 m from the origin"},
      {"vt count", "vt 1\n", 1, "vt takes u v, or u v w"},
      {"sway", "vt 0 0 1.5\n", 1, "a texture coordinate's third number (how much it sways) is 0–1, not 1.5"},
      {"vn count", "vn 0 1\n", 1, "vn takes x y z"},
      {"few corners", objTriangle + "f 1 2\n", 4, "a face has 3 to 8 corners, not 2"},
      {"many corners", objTriangle + "f 1 2 3 1 2 3 1 2 3\n", 4, "a face has 3 to 8 corners, not 9"},
      {"empty normal", objTriangle + "f 1// 2 3\n", 4, "a corner is v, v/vt, v//vn or v/vt/vn"},
      {"four pieces", objTriangle + "f 1/1/1/1 2 3\n", 4, "a corner is v, v/vt, v//vn or v/vt/vn"},
      {"empty vertex", objTriangle + "f /1 2 3\n", 4, "a corner is v, v/vt, v//vn or v/vt/vn"},
      {"later vertex", objTriangle + "f 1 2 4\nv 0 0 1\n", 4, "vertex 4 doesn't exist (there are 3 so far)"},
      {"zero index", objTriangle + "f 0 1 2\n", 4, "vertex 0 doesn't exist (there are 3 so far)"},
      {"back too far", objTriangle + "f -4 1 2\n", 4, "vertex -4 doesn't exist (there are 3 so far)"},
      {"ten digits", objTriangle + "f 1 2 9999999999\n", 4,
       "vertex 9999999999 doesn't exist (there are 3 so far)"},
      {"eleven bytes", objTriangle + "f 1 2 12345678901\n", 4, "\"12345678901\" isn't a vertex number"},
      {"index text", objTriangle + "f 1 2 x\n", 4, "\"x\" isn't a vertex number"},
      {"two signs", objTriangle + "f 1 2 +-3\n", 4, "\"+-3\" isn't a vertex number"},
      {"missing uv", objTriangle + "f 1/1 2 3\n", 4,
       "texture coordinate 1 doesn't exist (there are 0 so far)"},
      {"missing normal", objTriangle + "f 1//1 2 3\n", 4, "normal 1 doesn't exist (there are 0 so far)"},
      {"usemtl name", "usemtl a b\n", 1, "usemtl takes one name: 1–64 of A–Z a–z 0–9 _ - ."},
      {"o name", "o door/1\n", 1, "o takes one name: 1–64 of A–Z a–z 0–9 _ - ."},
      {"pivot count", "o door\n# pivot 0 1\n", 2, "# pivot takes x y z"},
      {"opens way", "o door\n# opens sideways 1\n", 2,
       "# opens takes up, down, left, right or turn, how far (metres, or degrees for turn), and optionally "
       "how near "
       "a rider comes (metres)"},
      {"opens count", "o door\n# opens up\n", 2,
       "# opens takes up, down, left, right or turn, how far (metres, or degrees for turn), and optionally "
       "how near "
       "a rider comes (metres)"},
      {"slide zero", "o door\n# opens up 0\n", 2, "a door slides 0–50 m"},
      {"slide far", "o door\n# opens left 50.5\n", 2, "a door slides 0–50 m"},
      {"turn", "o door\n\n# opens turn 361\n", 3, "a door turns at most 360 degrees"},
      {"reach", "o door\n# opens left 2 1\n", 2, "a door opens for riders within 2–200 m"},
      {"cr only", "v 0 0\rv 1 0 0\r", 1, "v takes x y z, or x y z r g b"},
      {"long line", "v 0 0 " + std::string(4096, '0') + "\n", 1, "the line is longer than 4096 bytes"},
      {"first fault of a line", "v 1,5 0 0 9 9 9\n", 1, "\"1,5\" isn't a number"},
  };
  for (const ObjErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const OBJError error = objRefusal(c.text);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.message, c.message);
  }
}

TEST(OBJModelRead, DescriptionNamesTheLineUnlessTheWholeFile) {
  EXPECT_EQ(OBJError(12, "a face has 3 to 8 corners, not 9").description(),
            "line 12: a face has 3 to 8 corners, not 9");
  EXPECT_EQ(OBJError(0, "the model has no faces").description(), "the model has no faces");
}

TEST(OBJModelRead, LimitsCountWhatTheyName) {
  // Size: one byte over fails before any line is read.
  OBJLimits small = OBJLimits::model;
  const std::string face = objTriangle + "f 1 2 3\n";
  small.bytes = static_cast<std::int64_t>(face.size());
  EXPECT_NO_THROW(readObj(face, small));
  EXPECT_EQ(objRefusal(face + "x", small),
            OBJError(0, "the file is " + std::to_string(face.size() + 1) + " bytes; a model may be " +
                            std::to_string(face.size())));

  // A line of exactly the limit with CR LF reads.
  const std::string padded = "v 0 0 0" + std::string(4096 - 7, ' ') + "\r\n";
  EXPECT_NO_THROW(readObj(padded + "v 1 0 0\nv 0 1 0\nf 1 2 3\n"));

  // 1023 named parts beside the unnamed one; the 1024th "o" fails.
  std::string parts = face + objRepeated("o p\n", 1023);
  EXPECT_NO_THROW(readObj(parts));
  EXPECT_EQ(objRefusal(parts + "o q\n"), OBJError(1028, "more than 1024 parts"));

  // A repeated material counts once; the 257th distinct one fails.
  std::string materials = face + "usemtl m0\nusemtl m0\n";
  for (int i = 1; i < 256; ++i) materials += "usemtl m" + std::to_string(i) + "\n";
  EXPECT_NO_THROW(readObj(materials));
  EXPECT_EQ(objRefusal(materials + "usemtl extra\n"), OBJError(262, "more than 256 materials"));

  // Triangles: a quad counts two.
  std::string quads = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n" + objRepeated("f 1 2 3 4\n", 2500);
  EXPECT_NO_THROW(readObj(quads, OBJLimits::far));
  EXPECT_EQ(objRefusal(quads + "f 1 2 3\n", OBJLimits::far), OBJError(2505, "more than 5000 triangles"));

  OBJLimits few = OBJLimits::model;
  few.vertices = 3;
  EXPECT_EQ(objRefusal(objTriangle + "v 0 0 1\n", few), OBJError(4, "more than 3 vertices"));
  EXPECT_EQ(objRefusal(objRepeated("vt 0 0\n", 4), few), OBJError(4, "more than 3 texture coordinates"));
  EXPECT_EQ(objRefusal(objRepeated("vn 0 1 0\n", 4), few), OBJError(4, "more than 3 normals"));
}

TEST(OBJModelRead, WarnsOncePerSkippedKeywordUpToSixteen) {
  std::string text = objTriangle + "f 1 2 3\nV 1 2 3\nV 4 5 6\n";
  for (int i = 0; i < 16; ++i) text += "kw" + std::to_string(i) + " x\n";
  text += "abcdefghijklmnopqrstuvwxyz 1\n";
  const OBJModel model = readObj(text);
  ASSERT_EQ(model.warnings.size(), 16u);
  EXPECT_EQ(model.warnings[0], "\"V\" lines were ignored");
  EXPECT_EQ(model.warnings[15], "\"kw14\" lines were ignored");

  const OBJModel cut = readObj(objTriangle + "f 1 2 3\nabcdefghijklmnopqrstuvwxyz 1\n");
  EXPECT_EQ(cut.warnings, std::vector<std::string>{"\"abcdefghijklmnop\" lines were ignored"});
}

TEST(OBJModelRead, FansFacesAndSharesCornersWithinAMesh) {
  const OBJModel model = readObj("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\nf -4 -3 -2\n");
  ASSERT_EQ(model.parts.size(), 1u);
  EXPECT_FALSE(model.parts[0].name);
  const OBJModel::Mesh& mesh = model.parts[0].meshes.at(0);
  EXPECT_EQ(mesh.material, "");
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 1, 2}));
  EXPECT_EQ(mesh.positions.size(), 4u);
  EXPECT_EQ(model.triangles(), 3);
  EXPECT_TRUE(mesh.uvs.empty());
  EXPECT_TRUE(mesh.sway.empty());
  EXPECT_TRUE(mesh.colors.empty());
  EXPECT_FALSE(mesh.normalsFromFile);
  for (const Float3& n : mesh.normals) EXPECT_EQ(n, (Float3{0, 0, 1}));
  EXPECT_EQ(model.bounds(), (OBJModel::Bounds{{0, 0, 0}, {1, 1, 0}}));
}

TEST(OBJModelRead, PartsAndMaterialsKeepTheFilesOrder) {
  const OBJModel model = readObj(objTriangle +
                                 "f 1 2 3\n"
                                 "o empty\n"
                                 "o door # pivot 9 9 9 is a trailing comment\n"
                                 "# an ordinary note\n"
                                 "\n"
                                 "# pivot 0 1 0\n"
                                 "# opens turn -90\n"
                                 "usemtl wood\nf 1 2 3\nusemtl glass\nf 1 2 3\nusemtl wood\nf 3 2 1\n"
                                 "o wheel\nv 0 0 5\n# pivot 7 7 7\nf 1 2 4\n");
  ASSERT_EQ(model.parts.size(), 3u);
  const OBJModel::Part& door = model.parts[1];
  EXPECT_EQ(door.name, "door");
  EXPECT_EQ(door.pivot, (Float3{0, 1, 0}));
  EXPECT_EQ(door.opens, (OBJModel::Opening{OBJModel::Opening::Way::turn, -90, 30}));
  ASSERT_EQ(door.meshes.size(), 2u);
  EXPECT_EQ(door.meshes[0].material, "wood");
  EXPECT_EQ(door.meshes[0].triangles(), 2);
  EXPECT_EQ(door.meshes[1].material, "glass");
  // After a "v" line, "# pivot" is an ordinary comment; the material stays in force.
  EXPECT_EQ(model.parts[2].pivot, (Float3{}));
  EXPECT_EQ(model.parts[2].meshes[0].material, "wood");
  EXPECT_EQ(model.materials(), (std::vector<std::string>{"", "wood", "glass"}));
  // The door's pivot lifts its extent.
  EXPECT_EQ(model.bounds(), (OBJModel::Bounds{{0, 0, 0}, {1, 2, 5}}));

  const OBJModel slide = readObj(objTriangle + "o gate\n# opens left 2 20\nf 1 2 3\n");
  EXPECT_EQ(slide.parts[0].opens, (OBJModel::Opening{OBJModel::Opening::Way::left, 2, 20}));
}

TEST(OBJModelRead, ColoursTextureCoordinatesAndSway) {
  const OBJModel plain = readObj(
      "v 0 0 0 0.5 0.5 0.5\nv 1 0 0 1.0005 0 -0.0005\nv 0 1 0\n"
      "vt 0.25 0.5\nf 1/1 2 3\n");
  const OBJModel::Mesh& mesh = plain.parts[0].meshes[0];
  ASSERT_EQ(mesh.colors.size(), 3u);
  EXPECT_NEAR(mesh.colors[0].x, 0.21404f, 1e-5);
  EXPECT_EQ(mesh.colors[1], (Float3{1, 0, 0}));
  EXPECT_EQ(mesh.colors[2], (Float3{1, 1, 1}));
  EXPECT_EQ(mesh.uvs, (std::vector<Float2>{{0.25f, 0.5f}, {0, 0}, {0, 0}}));
  EXPECT_TRUE(mesh.sway.empty());
  EXPECT_TRUE(plain.hasVertexColours());

  // Once any "vt" has a third number, every mesh with coordinates has sway.
  const OBJModel swaying = readObj(objTriangle +
                                   "vt 0 0\nvt 1 1 0.75\n"
                                   "f 1/1 2/2 3/1\n"
                                   "usemtl bare\nf 1 2 3\n");
  EXPECT_EQ(swaying.parts[0].meshes[0].sway, (std::vector<float>{0, 0.75f, 0}));
  EXPECT_TRUE(swaying.parts[0].meshes[1].uvs.empty());
  EXPECT_TRUE(swaying.parts[0].meshes[1].sway.empty());
  EXPECT_FALSE(swaying.hasVertexColours());

  // "v/" names a vertex only; "+" before a digit is a sign.
  const OBJModel bare = readObj("v +1 +.5 -0\nv 1 0 0\nv 0 1 0\nf 1/ 2/ 3/\n");
  EXPECT_TRUE(bare.parts[0].meshes[0].uvs.empty());
  EXPECT_EQ(bare.parts[0].meshes[0].positions[0], (Float3{1, 0.5f, 0}));
}

TEST(OBJModelRead, NormalsFromTheFileOrComputed) {
  const OBJModel given = readObj(objTriangle + "vn 0 0 2\nvn 0 0 0\nf 1//1 2//1 3//2\n");
  const OBJModel::Mesh& mesh = given.parts[0].meshes[0];
  EXPECT_TRUE(mesh.normalsFromFile);
  EXPECT_EQ(mesh.normals, (std::vector<Float3>{{0, 0, 1}, {0, 0, 1}, {0, 1, 0}}));

  // A zero-area triangle gives its own vertices (0, 1, 0); a vertex shared
  // with a real triangle takes that one's normal.
  const OBJModel flat = readObj("v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\n");
  const OBJModel::Mesh& computed = flat.parts[0].meshes[0];
  EXPECT_FALSE(computed.normalsFromFile);
  EXPECT_EQ(computed.normals[2], (Float3{0, 1, 0}));
  EXPECT_EQ(computed.normals[0], (Float3{0, -1, 0}));
  EXPECT_EQ(computed.normals[3], (Float3{0, -1, 0}));

  // Split where corners differ: one mesh vertex per distinct corner.
  const OBJModel mixed = readObj(objTriangle + "vn 1 0 0\nf 1//1 2 3\n");
  EXPECT_FALSE(mixed.parts[0].meshes[0].normalsFromFile);
  EXPECT_EQ(mixed.parts[0].meshes[0].normals[0], (Float3{1, 0, 0}));
  EXPECT_EQ(mixed.parts[0].meshes[0].normals[1], (Float3{0, 0, 1}));
}

TEST(OBJModelNames, NameRule) {
  for (const char* good : {"a", "Door.1", "wheel-front", "A_b"})
    EXPECT_TRUE(ModelNames::isValid(good)) << good;
  for (const char* bad : {"", "a b", "door/1", "é", "a:b"}) EXPECT_FALSE(ModelNames::isValid(bad)) << bad;
  EXPECT_TRUE(ModelNames::isValid(std::string(64, 'x')));
  EXPECT_FALSE(ModelNames::isValid(std::string(65, 'x')));
  EXPECT_TRUE(OBJModel::movingParts().contains("wheel-rear"));
  EXPECT_EQ(OBJModel::movingParts().size(), 14u);
}

}  // namespace
}  // namespace rivok
