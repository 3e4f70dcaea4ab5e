#pragma once

// The forest book, "forests.json" of the built-in folder: a catalogue of
// plants, one forest for each flavour and optionally one meadow for each.
// The terrain reads it once and plants its forests and meadows from it.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Float3.hpp"

namespace rivok {

class JSONFields;
class JSONValue;

struct ForestBook {
  /// A closed range of two floats, least ≤ most.
  struct Range {
    float least = 0;
    float most = 0;
    bool operator==(const Range&) const = default;
  };

  struct Plant {
    std::string model;
    /// A second model ("or" in the file).
    std::optional<std::string> or_;
    /// Metres, 0.05–120.
    std::optional<float> height;
    bool operator==(const Plant&) const = default;
  };

  using Plants = std::map<std::string, Plant>;
  using Palette = std::vector<Float3>;

  /// One weighted choice of a plant.
  struct Pick {
    std::string name;
    float weight = 1;

    /// The pick that r (uniform in [0, 1) for a fair choice) lands on by
    /// weight; none for an empty list or weights that do not sum above 0.
    static std::optional<std::string> choose(const std::vector<Pick>& picks, float r);
    bool operator==(const Pick&) const = default;
  };

  struct Stand {
    float share = 1;
    std::vector<Pick> trees;
    std::vector<Pick> under;
    std::optional<float> spacing;
    bool operator==(const Stand&) const = default;
  };

  struct Age {
    float share = 1;
    Range size;
    bool operator==(const Age&) const = default;
  };

  struct Canopy {
    float spacing = 0;
    float clumps = 0;
    float open = 0;
    float closed = 0;
    float fill = 0;
    float far = 0.7f;
    float steep = 0.45f;
    bool operator==(const Canopy&) const = default;
  };

  struct Snags {
    std::string plant;
    float share = 0;
    Range size{1, 1};
    bool operator==(const Snags&) const = default;
  };

  /// A band of trees along the forest's edges or along water.
  struct Fringe {
    float reach = 0;
    float share = 0;
    std::vector<Pick> trees;
    /// Only bands along water have it; 0 for edges.
    float above = 0;
    bool operator==(const Fringe&) const = default;
  };

  struct Understorey {
    float spacing = 0;
    float fill = 0;
    float glades = 0;
    Range size{0.75f, 1.25f};
    bool operator==(const Understorey&) const = default;
  };

  struct Lean {
    float reach = 0;
    float share = 0;
    Range angle;
    bool operator==(const Lean&) const = default;
  };

  struct Roadside {
    Range verge;
    Range shrubs;
    float fill = 0;
    float trees = 0;
    Lean lean;
    bool operator==(const Roadside&) const = default;
  };

  struct Flowers {
    std::string plant;
    float drifts = 0;
    float cover = 0;
    float share = 0;
    std::int64_t stems = 1;
    std::vector<Palette> palettes;
    bool operator==(const Flowers&) const = default;
  };

  struct Litter {
    float reach = 0;
    float spacing = 0;
    float fill = 0;
    std::vector<Pick> kinds;
    bool operator==(const Litter&) const = default;
  };

  /// Contact shading of small plants.
  struct Contact {
    float strength = 0;
    float size = 0;
    float most = 1;
    float below = 1.5f;
    bool operator==(const Contact&) const = default;
  };

  /// A forest's ground cover.
  struct Ground {
    float reach = 0;
    float spacing = 0;
    float fill = 0;
    float fade = 0;
    std::vector<Pick> grass;
    std::vector<Pick> shade;
    Range size{0.8f, 1.2f};
    Range tone{0.85f, 1.15f};
    float clumps = 0;
    std::int64_t tufts = 1;
    std::optional<Flowers> flowers;
    std::optional<Litter> litter;
    std::optional<Contact> contact;
    bool operator==(const Ground&) const = default;
  };

  struct Forest {
    float standSize = 0;
    float standBlend = 0;
    std::vector<Stand> stands;
    Canopy canopy;
    std::vector<Age> ages;
    std::optional<Snags> snags;
    std::optional<Fringe> edges;
    std::optional<Fringe> water;
    Understorey understorey;
    Roadside roadside;
    Ground ground;
    bool operator==(const Forest&) const = default;
  };

  /// One kind of flower of a meadow.
  struct Bloom {
    std::string plant;
    float weight = 1;
    std::vector<Palette> palettes;
    bool operator==(const Bloom&) const = default;
  };

  struct Meadow {
    float reach = 0;
    float from = 1.2f;
    float spacing = 0;
    float fill = 0;
    float fade = 0;
    std::vector<Pick> grass;
    Range size{0.8f, 1.2f};
    Range tone{0.85f, 1.15f};
    float clumps = 0;
    std::int64_t tufts = 1;
    std::vector<Bloom> blooms;
    float drifts = 0;
    float cover = 0;
    float share = 0;
    std::int64_t stems = 1;
    float dotted = 0;
    std::optional<Contact> contact;
    bool operator==(const Meadow&) const = default;
  };

  static constexpr std::array<std::string_view, 4> flavours = {"mediterranean", "alpine", "temperate",
                                                               "other"};
  static constexpr std::string_view fileName = "forests.json";
  static constexpr std::int64_t maxBytes = 1'048'576;

  Plants plants;
  std::map<std::string, Forest> forests;
  std::map<std::string, Meadow> meadows;

  /// Throws MapDecodeError at the first fault; nothing partial is returned.
  static ForestBook read(ByteView bytes);

  // The reading rules every record of the book is read with. Each marks its
  // key as read before looking at the value and throws MapDecodeError.
  static float readNumber(JSONFields& fields, std::string_view key, float defaultValue, bool required,
                          double lo, double hi);
  static Range readRange(JSONFields& fields, std::string_view key, Range defaultValue, bool required,
                         double lo, double hi);
  static std::vector<Pick> readPickList(JSONFields& fields, std::string_view key, bool optional,
                                        const Plants& plants);
  static Pick readPick(const JSONValue& value, std::string_view path, const Plants& plants);
  /// A meadow's grass: the weight is tested before the name.
  static std::vector<Pick> readPicks(JSONFields& fields, std::string_view key, const Plants& plants);
  static std::string readPlantName(JSONFields& fields, std::string_view key, const Plants& plants);
  static std::string checkPlant(const std::string& name, std::string_view path, const Plants& plants);
  static std::vector<Palette> readPalettes(JSONFields& fields);
  /// "isn't one of its fields (<keys>)" at the first unread key.
  static void refuseUnknownKeys(const JSONFields& fields, std::string_view keys);

  static Plant readPlant(const std::string& name, const JSONValue& value);
  static Forest readForest(const JSONValue& value, std::string_view path, const Plants& plants);
  static Stand readStand(const JSONValue& value, std::string_view path, const Plants& plants);
  static std::vector<Stand> readStands(JSONFields& fields, std::string_view key, const Plants& plants);
  static std::vector<Age> readAges(JSONFields& fields, std::string_view key);
  static std::optional<Fringe> readFringe(std::string_view key, bool above, JSONFields& fields,
                                          const Plants& plants);
  static Meadow readMeadow(const JSONValue& value, std::string_view path, const Plants& plants);
  static std::vector<Bloom> readBlooms(JSONFields& fields, std::string_view key, const Plants& plants);
  static Bloom readBloom(const JSONValue& value, std::string_view path, const Plants& plants);

  bool operator==(const ForestBook&) const = default;
};

}  // namespace rivok
