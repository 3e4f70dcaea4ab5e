#include "RivokSceneGL/ShaderComposer.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace rivok::scene {
namespace {

ComposeInput inputWith(std::map<ShaderEntry, std::string> sources,
                       Material::LightingModel model = Material::LightingModel::blinn) {
  ComposeInput in;
  in.lightingModel = model;
  for (auto& [entry, source] : sources) in.snippets[entry] = ShaderSnippet::parse(source);
  return in;
}

std::size_t at(const std::string& text, const std::string& what) {
  const auto p = text.find(what);
  EXPECT_NE(p, std::string::npos) << what << " missing from\n" << text;
  return p;
}

TEST(ShaderComposerTest, HooksStandWhereTheirEntryPointsRun) {
  const auto program = composeProgram(inputWith({
      {ShaderEntry::geometry,
       "#pragma declaration\nfloat rvWave(float x) { return x; }\n#pragma body\n"
       "_geometry.position.y += rvWave(1.0);\n"},
      {ShaderEntry::surface, "#pragma body\n_surface.diffuse.rgb *= 0.5;\n"},
      {ShaderEntry::fragment, "_output.color.rgb += vec3(0.25);\n"},
  }));
  EXPECT_TRUE(program.problems.empty());
  const std::string& vs = program.vertexSource;
  const std::string& fs = program.fragmentSource;
  // Declarations before main; the geometry hook sees the attributes as stored
  // and runs before the transform.
  EXPECT_LT(at(vs, "float rvWave"), at(vs, "void main()"));
  EXPECT_LT(at(vs, "_geometry.normal = sc_normalIn;"), at(vs, "_geometry.position.y += rvWave(1.0);"));
  EXPECT_LT(at(vs, "rvWave(1.0);"), at(vs, "sc_node.modelViewTransform * _geometry.position"));
  // Surface before lighting, fragment after the output colour and before fog.
  EXPECT_LT(at(fs, "_surface.diffuse = "), at(fs, "_surface.diffuse.rgb *= 0.5;"));
  EXPECT_LT(at(fs, "_surface.diffuse.rgb *= 0.5;"), at(fs, "sc_lights[i]"));
  EXPECT_LT(at(fs, "_output.color = vec4("), at(fs, "_output.color.rgb += vec3(0.25);"));
  EXPECT_LT(at(fs, "_output.color.rgb += vec3(0.25);"), at(fs, "if (sc_fog.w > 0.5)"));
  // Geometry declarations stay in the vertex stage.
  EXPECT_EQ(fs.find("rvWave"), std::string::npos);
}

TEST(ShaderComposerTest, EqualInputsGiveEqualTextAndTheLightingModelPicksTheTemplate) {
  const auto a = inputWith({{ShaderEntry::surface, "_surface.diffuse.r = 1.0;"}});
  EXPECT_EQ(composeProgram(a).fragmentSource, composeProgram(a).fragmentSource);
  EXPECT_EQ(composeProgram(a).vertexSource, composeProgram(a).vertexSource);

  const auto constant = composeProgram(inputWith({}, Material::LightingModel::constant)).fragmentSource;
  const auto lambert = composeProgram(inputWith({}, Material::LightingModel::lambert)).fragmentSource;
  const auto blinn = composeProgram(inputWith({})).fragmentSource;
  EXPECT_EQ(constant.find("sc_lights"), std::string::npos);
  EXPECT_NE(lambert.find("sc_lights"), std::string::npos);
  EXPECT_EQ(lambert.find("sc_specularLight +="), std::string::npos);
  EXPECT_NE(blinn.find("sc_specularLight +="), std::string::npos);

  // Only what the draw has is read: pictures, vertex colours, fog.
  auto lean = inputWith({}, Material::LightingModel::constant);
  lean.vertexColours = false;
  lean.fog = false;
  lean.texturedProperties = 1;  // the diffuse alone
  const auto leanText = composeProgram(lean).fragmentSource;
  EXPECT_NE(leanText.find("_surface.diffuse = sc_propertyValue(sc_diffuse, sc_diffuseTexture"),
            std::string::npos);
  EXPECT_NE(leanText.find("_surface.emission = sc_emission.colour;"), std::string::npos);
  EXPECT_EQ(leanText.find("*= sc_vertexColour"), std::string::npos);
  EXPECT_EQ(leanText.find("if (sc_fog.w > 0.5)"), std::string::npos);
  EXPECT_NE(constant.find("*= sc_vertexColour"), std::string::npos);
}

TEST(ShaderComposerTest, VaryingsMergeAcrossSnippetsAndStartAtZero) {
  const auto program = composeProgram(inputWith({
      {ShaderEntry::geometry,
       "#pragma varyings\nvec3 rvRest;\nint rvKind;\n#pragma body\nrvRest = vec3(1.0);\n"},
      {ShaderEntry::surface,
       "#pragma varyings\nvec3 rvRest;\nvec2 rvFace[2];\n#pragma body\n"
       "_surface.diffuse.rgb = rvRest;\n"},
  }));
  const std::string& vs = program.vertexSource;
  const std::string& fs = program.fragmentSource;
  EXPECT_NE(vs.find("out vec3 rvRest;"), std::string::npos);
  EXPECT_EQ(vs.find("out vec3 rvRest;"), vs.rfind("out vec3 rvRest;"));  // merged
  EXPECT_NE(vs.find("out flat int rvKind;"), std::string::npos);         // integers are not interpolated
  EXPECT_NE(fs.find("in vec2 rvFace[2];"), std::string::npos);
  EXPECT_LT(at(vs, "rvRest = vec3(0);"), at(vs, "rvRest = vec3(1.0);"));
  EXPECT_NE(vs.find("rvKind = int(0);"), std::string::npos);
  EXPECT_NE(vs.find("rvFace[i] = vec2(0);"), std::string::npos);
}

TEST(ShaderComposerTest, ArgumentsBecomeUniformsOrBlocksWhoseRawSizeMustMatch) {
  auto in =
      inputWith({{ShaderEntry::surface,
                  "#pragma arguments\nfloat u_fade;\nvec4 rvL[8]; // lamps\nmat4 wProj;\nsampler2D wTex;\n"
                  "#pragma body\n_surface.diffuse *= u_fade;\n"}});
  in.rawBlockSizes["rvL"] = 128;
  auto program = composeProgram(in);
  EXPECT_TRUE(program.problems.empty());
  ASSERT_EQ(program.arguments.size(), 4u);
  EXPECT_EQ(program.arguments[0].kind, ShaderArgument::Kind::uniform);
  EXPECT_EQ(program.arguments[1].kind, ShaderArgument::Kind::block);
  EXPECT_EQ(program.arguments[3].kind, ShaderArgument::Kind::sampler);
  EXPECT_NE(program.fragmentSource.find("layout(std140) uniform sc_block_rvL {\n  vec4 rvL[8];\n};"),
            std::string::npos);
  EXPECT_NE(program.fragmentSource.find("uniform float u_fade;"), std::string::npos);

  in.rawBlockSizes["rvL"] = 112;
  program = composeProgram(in);
  ASSERT_EQ(program.problems.size(), 1u);
  EXPECT_EQ(program.problems[0], "argument rvL: the raw block holds 112 bytes, the vec4[8] takes 128");
}

TEST(ShaderComposerTest, Std140SizesFollowTheLayoutRules) {
  struct Case {
    const char* type;
    int count;
    std::optional<std::size_t> size;
  };
  for (const Case& c : {Case{"float", 0, 4}, Case{"vec3", 0, 12}, Case{"vec4", 0, 16}, Case{"mat4", 0, 64},
                        Case{"float", 4, 64}, Case{"vec2", 3, 48}, Case{"vec3", 2, 32}, Case{"mat4", 2, 128},
                        Case{"sampler2D", 0, std::nullopt}}) {
    EXPECT_EQ(std140Size(c.type, c.count), c.size) << c.type << "[" << c.count << "]";
  }
}

TEST(ShaderComposerTest, ATextureReadThroughTwoStatesIsTwoSamplersOnTwoUnits) {
  const auto program =
      composeProgram(inputWith({{ShaderEntry::surface,
                                 "#pragma arguments\nsampler2D wTex;\n"
                                 "#pragma declaration\n"
                                 "#pragma sampler rvPix wrap=repeat mag=nearest min=linear mip=linear\n"
                                 "#pragma sampler rvLin wrap=repeat filter=linear mip=linear\n"
                                 "#pragma body\n"
                                 "vec4 a = texture(sc_texture(wTex, rvPix), vec2(0.5));\n"
                                 "vec4 b = texture(sc_texture( wTex , rvLin), vec2(0.5));\n"
                                 "vec4 c = texture(sc_texture(wTex, rvPix), vec2(0.25));\n"
                                 "_surface.diffuse = a + b + c + texture(wTex, vec2(0.0));\n"}}));
  EXPECT_TRUE(program.problems.empty()) << program.problems[0];
  ASSERT_EQ(program.samplers.size(), 3u);
  EXPECT_EQ(program.samplers[0].uniform, "wTex");
  EXPECT_FALSE(program.samplers[0].state);
  EXPECT_EQ(program.samplers[1].uniform, "wTex__rvPix");
  EXPECT_EQ(program.samplers[2].uniform, "wTex__rvLin");
  EXPECT_EQ(program.samplers[1].texture, "wTex");
  EXPECT_EQ(program.samplers[0].unit, propertyUnitCount);
  EXPECT_EQ(program.samplers[2].unit, propertyUnitCount + 2);
  const SamplerState pix = program.samplerStates.at("rvPix");
  EXPECT_EQ(pix.wrapS, Wrap::repeat);
  EXPECT_EQ(pix.magnification, Filter::nearest);
  EXPECT_EQ(pix.minification, Filter::linear);
  EXPECT_EQ(pix.mip, Filter::linear);
  EXPECT_EQ(program.fragmentSource.find("sc_texture("), std::string::npos);
  EXPECT_EQ(program.fragmentSource.find("#pragma"), std::string::npos);

  const auto broken = composeProgram(inputWith({{ShaderEntry::surface,
                                                 "#pragma arguments\nsampler2D wTex;\n#pragma body\n"
                                                 "vec4 a = texture(sc_texture(wTex, rvNone), vec2(0.5));\n"
                                                 "#pragma sampler rvBad wrap=sideways\n"}}));
  ASSERT_EQ(broken.problems.size(), 2u);
  EXPECT_EQ(broken.problems[0], "sampler rvBad: cannot read \"wrap=sideways\"");
  EXPECT_EQ(broken.problems[1], "sc_texture(wTex, rvNone): no #pragma sampler rvNone");
}

TEST(ShaderComposerTest, FloatLiteralsAreShortestWithAPoint) {
  struct Case {
    float value;
    const char* text;
  };
  for (const Case& c :
       {Case{1.0f, "1.0"}, Case{0.1f, "0.1"}, Case{-2.0f, "-2.0"}, Case{1e-7f, "1e-07"}, Case{1e20f, "1e+20"},
        Case{std::numeric_limits<float>::infinity(), "3.4028235e+38"}}) {
    EXPECT_EQ(glslFloat(c.value), c.text) << c.value;
  }
}

}  // namespace
}  // namespace rivok::scene
