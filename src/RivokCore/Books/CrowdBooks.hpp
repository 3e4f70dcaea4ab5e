#pragma once

// Three small books of who and what lives around a course: the crowds of
// each country ("crowds.json", of a map folder and of the built-in folder),
// and the built-in folder's herds ("herds.json") and flocks ("flocks.json").
// Each has a strict reader only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Models/ModelVary.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Float3.hpp"

namespace rivok {

class JSONFields;
class JSONValue;

struct CrowdBook {
  struct Gather {
    /// Kinds of the map's set pieces, 1–8.
    std::vector<std::string> at;
    float within = 600;
    float watch = 200;
    float turnout = 1;
    std::vector<std::string> parked;
    std::int64_t groups = 2;
    /// Sets of colours for the crowd's tint materials, 0–16.
    std::vector<std::map<std::string, Float3>> tints;
    bool operator==(const Gather&) const = default;
  };

  struct Crowd {
    std::vector<std::string> models;
    ModelVary vary;
    float flags = 0;
    std::optional<Gather> gather;
    bool operator==(const Crowd&) const = default;
  };

  static constexpr std::string_view fileName = "crowds.json";

  std::map<std::string, Crowd> crowds;

  /// Throws MapDecodeError at the first fault.
  static CrowdBook read(ByteView bytes);
  /// The lax reference test of crowds and herds: the last non-empty piece
  /// between colons must be a model name ("x:" and "Deer.2" pass).
  static bool isModelRef(std::string_view text);
  static std::string readModel(const JSONValue& value, std::string_view path);
  static Gather readGather(const JSONValue& value, std::string_view path);
  static std::map<std::string, Float3> readTintSet(const JSONValue& value, std::string_view path);

  bool operator==(const CrowdBook&) const = default;
};

struct HerdBook {
  struct Herd {
    std::string model;
    std::int64_t count = 1;
    float spread = 1;
    float spacing = 0;
    float sink = 0;
    ModelVary vary;
    bool operator==(const Herd&) const = default;
  };

  static constexpr std::string_view fileName = "herds.json";

  std::map<std::string, Herd> herds;

  static HerdBook read(ByteView bytes);

  bool operator==(const HerdBook&) const = default;
};

struct FlockBook {
  struct Range {
    float least = 0;
    float most = 0;
    bool operator==(const Range&) const = default;
  };

  struct Ring {
    std::int64_t count = 1;
    /// A share of the flock's radius.
    float radius = 1;
    /// Seconds a turn; below 0 it turns the other way.
    double period = 1;
    float lift = 0;
    bool operator==(const Ring&) const = default;
  };

  struct Flock {
    std::string model;
    std::vector<Ring> rings;
    Range spread{1, 1};
    Range height{0, 0};
    Range size{1, 1};
    float bank = 0;
    float bob = 0;
    bool operator==(const Flock&) const = default;
  };

  static constexpr std::string_view fileName = "flocks.json";

  std::map<std::string, Flock> flocks;

  static FlockBook read(ByteView bytes);
  static Ring readRing(const JSONValue& value, std::string_view path);
  /// [least, most] with lo ≤ least ≤ most ≤ hi; the default when absent.
  static Range readRange(JSONFields& fields, std::string_view key, Range defaultValue, double lo, double hi);

  bool operator==(const FlockBook&) const = default;
};

}  // namespace rivok
