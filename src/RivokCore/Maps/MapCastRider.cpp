#include "RivokCore/Maps/MapCastRider.hpp"

#include <algorithm>
#include <exception>

#include "RivokCore/Maps/MapWad.hpp"
#include "RivokCore/Maps/ThemeReaders.hpp"
#include "RivokCore/Text/MapText.hpp"
#include "RivokCore/Text/NameRules.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Text/GroupedInteger.hpp"
#include "RivokPlatform/Text/Joined.hpp"
#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok {

namespace {

constexpr JSONParseLimits castParseLimits{.depth = 6, .values = 100'000, .stringBytes = 1'024};
constexpr std::size_t castMaxEvents = 64;
constexpr std::string_view castFile = "cast.json";
constexpr std::string_view castRefusedWord = "has a word Rivok doesn't allow";
constexpr std::string_view castUnknownKey = "isn't a field this version of Rivok knows; it's ignored";

std::string quotedCastText(std::string_view text) {
  return "\u201C" + std::string(text) + "\u201D";
}

std::string castPath(std::string_view path) {
  return path.empty() ? std::string(castFile) : std::string(castFile) + " " + std::string(path);
}

std::string requiredCastText(JSONFields& fields, std::string_view key) {
  return JSONValue::string(fields.need(key), fields.at(key));
}

void readCastLines(const JSONValue& value, const std::string& path, MapCastRider& rider,
                   std::vector<MapIssue>& warnings) {
  const JSONObject* events = value.ifObject();
  if (events == nullptr) throw MapDecodeError(path, "expected an object of events, each a list of lines");
  if (events->size() > castMaxEvents) throw MapDecodeError(path, "too many events");
  const auto& known = MapCastRider::events();
  for (const auto& [event, list] : *events) {  // ascending key order
    const std::string eventPath = path + "." + event;
    const JSONValue::Array& items = JSONValue::array(list, eventPath);
    std::vector<std::string> lines;
    for (std::size_t j = 0; j < items.size(); ++j) {
      lines.push_back(JSONValue::string(items[j], JSONValue::elementPath(eventPath, j)));
    }
    if (std::find(known.begin(), known.end(), event) == known.end()) {
      warnings.push_back(
          MapIssue::warning(castPath(eventPath), "isn't an event this version knows; its lines are ignored"));
      continue;
    }
    if (lines.size() > static_cast<std::size_t>(MapCastRider::linesPerEvent)) {
      throw MapDecodeError(eventPath,
                           "at most " + std::to_string(MapCastRider::linesPerEvent) + " lines an event");
    }
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (auto problem = MapCastRider::lineProblem(lines[j])) {
        throw MapDecodeError(JSONValue::elementPath(eventPath, j), *problem);
      }
    }
    rider.lines[event] = std::move(lines);
  }
}

MapCastRider readCastRider(const JSONValue& value, const std::string& path,
                           const std::set<std::string>& skins, std::set<std::string>& seen,
                           std::vector<MapIssue>& warnings) {
  JSONFields fields(value, path);
  MapCastRider rider;

  rider.id = requiredCastText(fields, "id");
  if (!MapText::isIdentifier(rider.id)) {
    throw MapDecodeError(fields.at("id"), quotedCastText(rider.id) +
                                              " isn't allowed: 2\u201340 of a\u2013z, 0\u20139 and hyphens");
  }
  if (!seen.insert(rider.id).second) {
    throw MapDecodeError(fields.at("id"), quotedCastText(rider.id) + " is used by two riders");
  }

  rider.name = requiredCastText(fields, "name");
  if (auto problem = MapCastRider::riderNameProblem(rider.name))
    throw MapDecodeError(fields.at("name"), *problem);

  rider.emoji = requiredCastText(fields, "emoji");
  if (!MapCastRider::isEmoji(rider.emoji)) {
    throw MapDecodeError(fields.at("emoji"), quotedCastText(rider.emoji) + " isn't one emoji");
  }
  if (MapCastRider::isRude(rider.emoji)) {
    throw MapDecodeError(fields.at("emoji"),
                         quotedCastText(rider.emoji) + " isn't an emoji a rider can have");
  }

  const std::string specialty = requiredCastText(fields, "specialty");
  const auto& words = MapCastRider::specialties();
  const auto word = words.find(specialty);
  if (word == words.end()) {
    std::vector<std::string> names;
    for (const auto& [name, kind] : words) names.push_back(name);  // ascending
    throw MapDecodeError(fields.at("specialty"),
                         quotedCastText(specialty) + " isn't one of " + joined(names, ", "));
  }
  rider.specialty = word->second;

  const std::string personality = requiredCastText(fields, "personality");
  const std::optional<Personality> kind = enumFromRaw<Personality>(personality);
  if (!kind) {
    std::vector<std::string> names;
    for (Personality each : allCases<Personality>()) names.emplace_back(rawValue(each));
    throw MapDecodeError(fields.at("personality"),
                         quotedCastText(personality) + " isn't one of " + joined(names, ", "));
  }
  rider.personality = *kind;

  if (std::optional<std::string> skin = fields.optString("skin")) {
    if (!skins.contains(*skin)) {
      throw MapDecodeError(fields.at("skin"),
                           quotedCastText(*skin) + " isn't in skins/ (skins/" + *skin + ".json)");
    }
    rider.skin = std::move(skin);
  }

  rider.strength = optNumber(fields, "strength", 0.8, 1.2).value_or(1.0);
  rider.aggression = optNumber(fields, "aggression", 0, 1).value_or(0.5);
  rider.chattiness = optNumber(fields, "chattiness", 0, 1).value_or(0.5);

  rider.bio = fields.optString("bio").value_or("");
  if (auto problem = MapText::problem(rider.bio, MapText::Kind::blurb))
    throw MapDecodeError(fields.at("bio"), *problem);
  const std::size_t bioCharacters = graphemeCount(rider.bio);
  if (bioCharacters > static_cast<std::size_t>(MapCastRider::bioLength)) {
    throw MapDecodeError(fields.at("bio"), std::to_string(MapCastRider::bioLength) +
                                               " characters at most (this is " +
                                               std::to_string(bioCharacters) + ")");
  }

  if (const std::optional<JSONValue> lines = fields.value("lines")) {
    readCastLines(*lines, fields.at("lines"), rider, warnings);
  }

  for (const std::string& key : fields.unknownKeys()) {
    warnings.push_back(MapIssue::warning(castPath(fields.at(key)), std::string(castUnknownKey)));
  }
  return rider;
}

std::vector<MapCastRider> readCastFields(const JSONValue& tree, const std::set<std::string>& skins,
                                         const MapWadLimits& limits, std::vector<MapIssue>& warnings) {
  JSONFields fields(tree, "");
  const JSONValue::Array& elements = JSONValue::array(fields.need("riders"), fields.at("riders"));
  std::vector<MapCastRider> riders;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    riders.push_back(readCastRider(elements[i], JSONValue::elementPath("riders", i), skins, seen, warnings));
  }
  if (static_cast<std::int64_t>(riders.size()) > limits.castRiders) {
    throw MapDecodeError(fields.at("riders"), "at most " + std::to_string(limits.castRiders) +
                                                  " riders; this has " + std::to_string(riders.size()));
  }
  for (const std::string& key : fields.unknownKeys()) {
    warnings.push_back(MapIssue::warning(castPath(key), std::string(castUnknownKey)));
  }
  return riders;
}

}  // namespace

MapCastRider::ReadResult MapCastRider::read(ByteView data, const std::set<std::string>& skins,
                                            const MapWadLimits& limits) {
  ReadResult result;
  if (static_cast<std::int64_t>(data.size()) > limits.castBytes) {
    result.issues.push_back(MapIssue::error(
        std::string(castFile), "is " + formatGroupedInteger(static_cast<std::int64_t>(data.size())) +
                                   " bytes; at most " + formatGroupedInteger(limits.castBytes)));
    return result;
  }
  std::vector<MapIssue> warnings;
  try {
    const JSONValue tree = JSONValue::parse(data, castParseLimits);
    result.riders = readCastFields(tree, skins, limits, warnings);
    result.issues = std::move(warnings);
  } catch (const JSONParseError& error) {
    result.issues.push_back(
        MapIssue::error(std::string(castFile), "isn't valid JSON (" + error.description() + ")"));
  } catch (const MapDecodeError& error) {
    result.riders.clear();
    result.issues = std::move(warnings);
    result.issues.push_back(MapIssue::error(castPath(error.path), error.message));
  } catch (const std::exception& error) {
    result.riders.clear();
    result.issues = std::move(warnings);
    result.issues.push_back(MapIssue::error(std::string(castFile), error.what()));
  }
  return result;
}

std::optional<std::string> MapCastRider::riderNameProblem(std::string_view name) {
  const std::optional<NameRules::Problem> problem = NameRules::check(name);
  if (!problem) return std::nullopt;
  if (*problem == NameRules::Problem::offensive && !MapText::isOffensive(name, true)) return std::nullopt;
  return NameRules::message(*problem);
}

bool MapCastRider::isEmoji(std::string_view text) {
  if (graphemeCount(text) != 1) return false;
  const std::optional<std::u32string> scalars = decodeUtf8(asBytes(text));
  if (!scalars || scalars->empty() || scalars->size() > 16 || scalars->front() < 0x80) return false;
  return std::all_of(scalars->begin(), scalars->end(), [](char32_t scalar) {
    return hasEmojiProperty(scalar) || scalar == 0x200D || scalar == 0xFE0F ||
           (scalar >= 0xE0020 && scalar <= 0xE007F);
  });
}

bool MapCastRider::isRude(std::string_view text) {
  const std::u32string scalars = decodeUtf8Lenient(text);
  const auto& rude = rudeEmoji();
  return std::any_of(scalars.begin(), scalars.end(), [&](char32_t scalar) { return rude.contains(scalar); });
}

std::optional<std::string> MapCastRider::lineProblem(std::string_view line) {
  if (line.empty()) return "can't be empty";
  const std::size_t characters = graphemeCount(line);
  if (characters > static_cast<std::size_t>(lineLength)) {
    return std::to_string(lineLength) + " characters at most (this is " + std::to_string(characters) + ")";
  }
  // Braces are ASCII, so a byte walk never splits a character.
  const auto& names = placeholders();
  std::string masked;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] != '{') {
      masked += line[at++];
      continue;
    }
    const std::size_t close = line.find('}', at + 1);
    if (close == std::string_view::npos) return "a \u201C{\u201D with no \u201C}\u201D";
    const std::string_view name = line.substr(at + 1, close - at - 1);
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      return "{" + std::string(name) +
             "} isn't something a line can fill in ({user}, {gap}, {grade}, {len}, {cad}, {left})";
    }
    masked += 'X';
    at = close + 1;
  }
  if (masked.find('}') != std::string::npos) return "a \u201C}\u201D with no \u201C{\u201D";
  // The word filter reads a lone "X" as a refused word, which would refuse
  // every line with a placeholder; the filter's verdict is left to the check
  // below, on the line without its placeholders.
  if (auto problem = MapText::problem(masked, MapText::Kind::blurb); problem && *problem != castRefusedWord) {
    return problem;
  }
  std::string bare(line);
  for (const std::string& name : names) {
    const std::string braced = "{" + name + "}";
    for (std::size_t found = bare.find(braced); found != std::string::npos;
         found = bare.find(braced, found)) {
      bare.erase(found, braced.size());
    }
  }
  if (MapText::isOffensive(bare, false)) return std::string(castRefusedWord);
  return std::nullopt;
}

std::string MapCastRider::botID() const {
  return "cast-" + id;
}

const std::map<std::string, Specialty, std::less<>>& MapCastRider::specialties() {
  static const std::map<std::string, Specialty, std::less<>> words{
      {"climber", Specialty::climber},
      {"sprinter", Specialty::sprinter},
      {"rouleur", Specialty::rouleur},
      {"puncheur", Specialty::puncheur},
      {"all-rounder", Specialty::allRounder},
      {"time-trialist", Specialty::timeTrialist},
      {"diesel", Specialty::diesel},
      {"breakaway", Specialty::breakaway},
  };
  return words;
}

const std::vector<std::string>& MapCastRider::events() {
  static const std::vector<std::string> names{
      "warmup",   "start",    "passedYou", "youPassed",    "climbAhead",  "attack",  "coverAttack",
      "cracked",  "leading",  "trailing",  "halfway",      "finalKm",     "beatYou", "lostToYou",
      "segmentTaken", "segmentLost", "powerUp", "leadOut", "forkAhead", "idle",
  };
  return names;
}

const std::vector<std::string>& MapCastRider::placeholders() {
  static const std::vector<std::string> names{"user", "gap", "grade", "len", "cad", "left"};
  return names;
}

const std::set<char32_t>& MapCastRider::rudeEmoji() {
  static const std::set<char32_t> scalars{U'\U0001F595', U'\U0001F51E'};
  return scalars;
}

}  // namespace rivok

std::size_t std::hash<rivok::MapCastRider>::operator()(const rivok::MapCastRider& rider) const noexcept {
  return rivok::hashFields<11>(rider);
}
