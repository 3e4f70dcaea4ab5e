#include "RivokCore/Vocabulary/Kit.hpp"

#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {

namespace {

// The colour fields in stored order, shared by the writer and the reader.
constexpr std::array<std::pair<std::string_view, std::uint32_t Kit::*>, 8> kitColourFields{{
    {"colorHex", &Kit::colorHex},
    {"accentHex", &Kit::accentHex},
    {"helmetHex", &Kit::helmetHex},
    {"shortsHex", &Kit::shortsHex},
    {"socksHex", &Kit::socksHex},
    {"shoesHex", &Kit::shoesHex},
    {"bikeHex", &Kit::bikeHex},
    {"skinHex", &Kit::skinHex},
}};

}  // namespace

JerseyPattern Kit::migrated(const JerseyPattern& pattern) {
  if (pattern == JerseyPattern::neon() || pattern == JerseyPattern::rainbow() ||
      pattern == JerseyPattern::polka() || pattern == JerseyPattern::green()) {
    return JerseyPattern::solid();
  }
  return pattern;
}

Json Kit::toJson() const {
  RecordWriter writer("kit");
  writer.putText("pattern", pattern.rawValue());
  for (const auto& [key, field] : kitColourFields) writer.putInteger(key, this->*field);
  return std::move(writer).take();
}

Kit Kit::fromJson(const Json& value) {
  const RecordReader reader(value, "kit");
  Kit kit;
  if (auto raw = reader.optional<std::string>("pattern", FieldMode::lenient)) {
    if (auto pattern = JerseyPattern::make(*raw)) kit.pattern = *pattern;
  }
  kit.pattern = migrated(kit.pattern);
  for (const auto& [key, field] : kitColourFields) {
    if (auto colour = reader.optional<std::uint32_t>(key, FieldMode::lenient)) kit.*field = *colour;
  }
  return kit;
}

}  // namespace rivok

std::size_t std::hash<rivok::Kit>::operator()(const rivok::Kit& kit) const noexcept {
  rivok::Hasher hasher;
  hasher.add(kit.pattern.rawValue());
  for (const auto& [key, field] : rivok::kitColourFields) hasher.mix(kit.*field);
  return hasher.value();
}
