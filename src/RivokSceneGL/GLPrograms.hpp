#pragma once

// Linked programs, cached by their exact text. A program that fails to
// compile or link (or whose composition found a problem) is logged once with
// its numbered source and answered with the magenta fallback.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RivokSceneGL/GLResources.hpp"
#include "RivokSceneGL/ShaderComposer.hpp"

namespace rivok::scene {

struct GLProgram {
  GLObject program;
  ComposedProgram composed;
  bool failed = false;
  /// The pass whose shared uniforms (frame, lights, fog) were last set.
  std::uint64_t frameSet = 0;

  struct Frame {
    int time = -1, view = -1, inverseView = -1, projection = -1, inverseProjection = -1, viewProjection = -1;
  } frame;
  struct NodeUniforms {
    int model = -1, inverseModel = -1, modelView = -1, normal = -1, modelViewProjection = -1, opacity = -1;
  } node;
  struct Property {
    int colour = -1, transform = -1, channel = -1, premultiplied = -1;
  } properties[4];
  int shininess = -1;
  /// View-space plane of the mirror clip (vertex template only).
  int clipPlane = -1;
  int fogColour = -1, fog = -1;
  int ambient = -1, lightCount = -1;
  struct Light {
    int colour = -1, position = -1, direction = -1, attenuation = -1, spot = -1;
  } lights[maxLights];
  /// Per argument of `composed.arguments`: a uniform location, or a block
  /// binding point (blocks are bound from 1; 0 is unused).
  std::vector<int> arguments;
  int particleImage = -1, imagePremultiplied = -1;
  /// The material whose values the program holds, so a run of draws of one
  /// material sets them once.
  const void* lastMaterial = nullptr;
  std::uint64_t lastMaterialVersion = 0;
  std::uint64_t lastMaterialFrame = 0;
};

class ProgramCache {
 public:
  explicit ProgramCache(std::shared_ptr<ResourceHome> home) : home_(std::move(home)) {}
  /// The program for a composition: linked once per text.
  GLProgram& get(const ComposedProgram& composed);
  /// The magenta fallback.
  GLProgram& fallback();
  std::size_t size() const { return programs_.size(); }
  /// How many programs failed (each logged once).
  std::size_t failures() const { return failures_; }

 private:
  std::shared_ptr<ResourceHome> home_;
  std::map<std::string, std::unique_ptr<GLProgram>> programs_;
  std::unique_ptr<GLProgram> fallback_;
  std::size_t failures_ = 0;
};

/// "  1: first line" numbering, as the failure log shows sources.
std::string numberedSource(const std::string& source);

}  // namespace rivok::scene
