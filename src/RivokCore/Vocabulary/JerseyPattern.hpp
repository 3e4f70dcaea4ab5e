#pragma once

// The id of a jersey pattern ("solid", "chevrons", "cadence-cola"): what every
// rider's jersey is named by. Ids are words of lower-case ASCII letters and
// digits joined by single hyphens, at most 40 bytes.

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Storage/JsonRecordFwd.hpp"

namespace rivok {

struct JerseyDesign;

class JerseyPattern {
 public:
  /// The longest id, in UTF-8 bytes.
  static constexpr std::size_t maxIdBytes = 40;

  /// "solid": plain values that must hold a pattern start from it.
  JerseyPattern();
  /// The pattern of a valid id, else nothing.
  static std::optional<JerseyPattern> make(std::string_view rawValue);
  /// Not empty, at most 40 bytes, ^[a-z0-9]+(-[a-z0-9]+)*$.
  static bool isID(std::string_view text);

  const std::string& rawValue() const noexcept { return raw_; }
  const std::string& id() const noexcept { return raw_; }

  static JerseyPattern solid();
  static JerseyPattern stripes();
  static JerseyPattern chevrons();
  static JerseyPattern checker();
  static JerseyPattern flames();
  static JerseyPattern lightning();
  static JerseyPattern neon();
  static JerseyPattern polka();
  static JerseyPattern green();
  static JerseyPattern rainbow();

  /// solid, stripes, chevrons, checker, flames, lightning: what can be drawn
  /// without a jersey catalogue.
  static const std::vector<JerseyPattern>& classic();
  /// `classic` then rainbow, polka, green: the known ids when no catalogue is
  /// loaded (neon is not among them).
  static const std::vector<JerseyPattern>& known090();

  // Looked up in JerseyCatalogue::shared() (include JerseyCatalogue.hpp).
  /// This id's design, or nothing.
  std::optional<JerseyDesign> design() const;
  /// The design's name, else the id's words capitalised ("cadence-cola"
  /// gives "Cadence Cola").
  std::string title() const;
  /// The level that unlocks this id's design, when a level does.
  std::optional<int> unlockLevel() const;

  /// The id as a JSON string.
  Json toJson() const;
  /// Reads a JSON string; anything else, or an invalid id, throws RecordError
  /// "<context>: “<first 48 characters>” isn't a jersey's id".
  static JerseyPattern fromJson(const Json& value, std::string_view context = "pattern");

  bool operator==(const JerseyPattern&) const = default;
  /// Plain byte order of the ids.
  std::strong_ordering operator<=>(const JerseyPattern& other) const { return raw_ <=> other.raw_; }

 private:
  explicit JerseyPattern(std::string rawValue) : raw_(std::move(rawValue)) {}
  std::string raw_;
};

}  // namespace rivok

template <>
struct std::hash<rivok::JerseyPattern> {
  std::size_t operator()(const rivok::JerseyPattern& pattern) const noexcept;
};
