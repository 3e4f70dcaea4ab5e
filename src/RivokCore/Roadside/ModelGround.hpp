#pragma once

// Whether a map's own models stand on their feet: every book that sets a
// model on the ground puts its origin there, so a model whose lowest point
// lies clearly above or below y 0 floats or sinks wherever it is placed. This
// works out each model's standing box, gathers where the books set models on
// the ground, and turns the models that are off into warnings.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Books/CrowdBooks.hpp"
#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Models/PropScene.hpp"
#include "RivokCore/Roadside/RoadsideBoards.hpp"
#include "RivokCore/Roadside/RoadsideBook.hpp"
#include "RivokCore/Roadside/VillageBook.hpp"
#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokPlatform/Math/Float3.hpp"

namespace rivok {

struct OBJModel;

struct ModelGround {
  ModelGround() = delete;

  /// The box of a model's standing vertices, in its own metres (y up).
  struct Shape {
    Float3 lo;
    Float3 hi;
    bool ownGround = false;  // a part brings its own ground (a stand or footing)

    Float3 size() const { return hi - lo; }
    bool operator==(const Shape&) const = default;
  };

  /// How a model meets the ground, when it meets it wrongly.
  struct Footing {
    enum class Kind { sunk, floats };
    Kind kind = Kind::sunk;
    float amount = 0;  // metres, positive: the depth when sunk, the height when floating

    static Footing sunk(float depth) { return {Kind::sunk, depth}; }
    static Footing floats(float height) { return {Kind::floats, height}; }
    /// The lowest point's y: below 0 when sunk.
    float lowest() const { return kind == Kind::sunk ? -amount : amount; }
    bool operator==(const Footing&) const = default;
  };

  /// The books that set models on the ground; absent books place nothing.
  struct Books {
    std::optional<MapProps> props;
    std::map<std::string, PropScene> scenes;  // scenes/<name>.json by name
    std::optional<RoadsideBook> roadside;
    std::optional<VillageBook> villages;
    std::optional<CrowdBook> crowds;
    std::optional<RoadsideBoards> viewpoints;
  };

  /// Model name to where it is set on the ground, in the order found.
  using Places = std::map<std::string, std::vector<std::string>>;

  struct Findings {
    std::vector<MapIssue> issues;
    std::map<std::string, float> offGround;  // the lowest point of each reported model
  };

  static constexpr float sunkTolerance = 0.25f;
  static constexpr float sunkShare = 0.25f;
  static constexpr float floatTolerance = 0.05f;
  static constexpr float panelShare = 0.25f;

  /// A part named "stand" or "footing", or beginning "stand-" or "footing-".
  static bool ownGround(const std::optional<std::string>& part);
  /// Whether a material's vertices stand: glows, lights and drapes do not.
  static bool stands(std::string_view material);
  /// None when the model has no standing vertex.
  static std::optional<Shape> shape(const OBJModel& model);
  static std::optional<Footing> footing(const Shape& shape);
  static Places places(const Books& books);
  static Findings issues(const std::map<std::string, Shape>& shapes, const Places& places);
  /// The model an issue of this check names, or none for any other issue.
  static std::optional<std::string> model(const MapIssue& issue);

  /// Appends the place for one of the map's own models; library models
  /// ("library:name") are not the map's to fix.
  static void addPlace(const std::string& model, std::string place, Places& places);
  /// The first `first` places grouped by file: "props.json props[0], props[3];
  /// scenes/plaza.json pieces[1] and 2 more".
  static std::string placeList(const std::vector<std::string>& places, std::size_t first);
};

}  // namespace rivok
