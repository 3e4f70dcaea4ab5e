#include "RivokCore/Validation/MapChecker.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "RivokCore/Text/NameRules.hpp"
#include "RivokPlatform/Concurrency/LockedBox.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

// MARK: Numbers in messages

namespace mapnumbers {

std::string plain(std::int64_t value) {
  return formatInteger(value);
}

std::string whole(double value) {
  if (auto truncated = checkedTruncate<std::int64_t>(value)) return formatInteger(*truncated);
  return formatShortest(value);
}

std::string rounded(double value) {
  return whole(std::round(value));
}

std::string full(double value) {
  return formatFull(value);
}

std::string fixed(double value, int digits) {
  return formatFixed(value, digits);
}

std::string signedWhole(double value) {
  std::string text = formatFixed(value, 0);
  if (text.empty() || text.front() != '-') text.insert(text.begin(), '+');
  return text;
}

std::string km(double metres) {
  return formatFixed(metres / 1000.0, 2) + " km";
}

}  // namespace mapnumbers

std::string mapNodeIDMessage(std::string_view value) {
  return "\"" + std::string(value) + "\" isn't allowed: 1–40 letters, digits, '_' and '-'";
}

// MARK: The checker's record and shared rules

MapValidation::Checker::Checker(const MapFile& file, const MapLimits& limits, bool bundled)
    : file(file), limits(limits), bundled(bundled) {}

void MapValidation::Checker::error(std::string path, std::string message) {
  issues.push_back(MapIssue::error(std::move(path), std::move(message)));
}

void MapValidation::Checker::warning(std::string path, std::string message) {
  issues.push_back(MapIssue::warning(std::move(path), std::move(message)));
}

std::size_t MapValidation::Checker::errorCount() const {
  return static_cast<std::size_t>(
      std::count_if(issues.begin(), issues.end(), [](const MapIssue& issue) { return issue.isError(); }));
}

bool MapValidation::Checker::nearBox(Double2 at) const {
  const MapBox& box = file.world.box;
  const double u = (at.x - box.origin.x) / box.size;
  const double v = (at.y - box.origin.y) / box.size;
  // Written so that NaN fails.
  return u >= -0.25 && u <= 1.25 && v >= -0.25 && v <= 1.25;
}

void MapValidation::Checker::position(Double2 at, const std::string& path) {
  if (!nearBox(at)) error(path, std::string(farOutsideMessage));
}

void MapValidation::Checker::points(const std::vector<Double2>& list, const std::string& path,
                                    std::int64_t min, std::int64_t max) {
  const auto count = static_cast<std::int64_t>(list.size());
  if (count < min || count > max) {
    error(path, "needs " + mapnumbers::plain(min) + " to " + mapnumbers::plain(max) + " points; it has " +
                    mapnumbers::plain(count));
  }
  for (std::size_t j = 0; j < list.size(); ++j) {
    if (nearBox(list[j])) continue;
    error(path + "[" + mapnumbers::plain(static_cast<std::int64_t>(j)) + "]",
          "[" + mapnumbers::whole(list[j].x) + ", " + mapnumbers::whole(list[j].y) + "] " +
              std::string(farOutsideMessage));
    return;
  }
}

void MapValidation::Checker::text(std::string_view value, const std::string& path, MapText::Kind kind) {
  if (auto problem = MapText::problem(value, kind)) error(path, std::move(*problem));
}

void MapValidation::Checker::identifier(std::string_view value, const std::string& path) {
  if (MapText::isIdentifier(value)) return;
  error(path, "\"" + std::string(value) +
                  "\" isn't allowed: 2–40 characters of a–z, 0–9 and hyphens, starting " +
                  "with a letter or digit");
}

void MapValidation::Checker::counted(std::size_t count, std::int64_t limit, const std::string& path,
                                     std::string_view things) {
  if (static_cast<std::int64_t>(count) > limit) {
    error(path, "at most " + mapnumbers::plain(limit) + " " + std::string(things));
  }
}

// MARK: Top level

void MapValidation::Checker::topLevel(bool maintainerSigned) {
  identifier(file.id, "id");
  text(file.name, "name", MapText::Kind::title);
  text(file.blurb, "blurb", MapText::Kind::blurb);
  if (file.version < 1) error("version", "starts at 1");
  if (file.created && !MapText::isDate(*file.created)) {
    warning("created",
            "\"" + *file.created + "\" isn't an RFC 3339 date (2026-11-08 or 2026-11-08T19:00:00Z)");
  }
  if (file.license) text(*file.license, "license", MapText::Kind::credits);
  if (file.credits) text(*file.credits, "credits", MapText::Kind::credits);

  const std::string& name = file.author.name;
  if (auto problem = NameRules::check(name)) {
    switch (*problem) {
      case NameRules::Problem::offensive:
        if (MapText::isOffensive(name, true)) error("author.name", NameRules::message(*problem));
        break;
      case NameRules::Problem::reserved:
        if (!bundled && !maintainerSigned) {
          warning("author.name", "“" + name +
                                     "” is reserved for the app's own maps, and this one isn't signed by a "
                                     "maintainer: show it as unverified");
        }
        break;
      default:
        error("author.name", NameRules::message(*problem));
        break;
    }
  }

  if (file.author.key) {
    const std::string& key = *file.author.key;
    const auto bytes = dataFromHex(key);
    const bool lower = std::none_of(key.begin(), key.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!bytes || bytes->size() != 32 || !lower) {
      error("author.key", "expected 64 lower-case hex characters (an Ed25519 public key)");
    }
  }
}

// MARK: The whole run

MapValidation::Result MapValidation::validate(const MapFile& file, const std::optional<Data>& contentHash,
                                              const MapLimits& limits, bool bundled, bool maintainerSigned,
                                              const std::optional<std::set<std::string>>& landmarkKinds,
                                              const std::optional<std::set<std::string>>& villageKinds) {
  Checker checker(file, limits, bundled);
  checker.topLevel(maintainerSigned);
  checker.world(landmarkKinds, villageKinds);

  Result result;
  const auto count = static_cast<std::int64_t>(file.routes.size());
  if (count == 0 || count > limits.routes) {
    checker.error("routes", "a map has 1 to " + mapnumbers::plain(limits.routes) + " routes; this one has " +
                                mapnumbers::plain(count));
    result.issues = std::move(checker.issues);
    return result;
  }

  std::set<std::string> ids;
  std::set<std::int64_t> indexes;
  for (std::size_t i = 0; i < file.routes.size(); ++i) {
    const MapRoute& route = file.routes[i];
    const std::string path = "routes[" + mapnumbers::plain(static_cast<std::int64_t>(i)) + "]";
    if (!ids.insert(route.id).second)
      checker.error(path + ".id", "\"" + route.id + "\" is used by two routes");
    if (route.index && !indexes.insert(*route.index).second) {
      checker.error(path + ".index", mapnumbers::plain(*route.index) + " is used by two routes");
    }
    if (auto summary = checker.route(route, i, path, contentHash))
      result.routes.push_back(std::move(*summary));
  }
  result.issues = std::move(checker.issues);
  return result;
}

// MARK: Kind sets

const std::set<std::string>& MapValidation::roadKinds() {
  static const std::set<std::string> kinds{"tarmac", "dirt", "tunnel", "bridge"};
  return kinds;
}

const std::set<std::string>& MapValidation::surfaces() {
  static const std::set<std::string> kinds{"tarmac", "gravel", "cobbles", "boardwalk", "concrete"};
  return kinds;
}

const std::set<std::string>& MapValidation::flavours() {
  static const std::set<std::string> kinds{"mediterranean", "alpine", "temperate", "other"};
  return kinds;
}

const std::set<std::string>& MapValidation::lumpKinds() {
  static const std::set<std::string> kinds{"city"};
  return kinds;
}

// MARK: The maintainers' key

namespace {

LockedBox<std::optional<std::string>>& maintainerKeyBox() {
  static LockedBox<std::optional<std::string>> box{std::nullopt};
  return box;
}

}  // namespace

std::optional<std::string> MapValidation::maintainerKey() {
  return maintainerKeyBox().withLock([](const std::optional<std::string>& key) { return key; });
}

void MapValidation::setMaintainerKey(std::optional<std::string> key) {
  maintainerKeyBox().withLock([&](std::optional<std::string>& stored) { stored = std::move(key); });
}

}  // namespace rivok
