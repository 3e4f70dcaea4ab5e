#include "RivokCore/Models/MapProps.hpp"

#include <cmath>
#include <functional>
#include <utility>

#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Text/Identifiers.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

constexpr const char* propsFile = "props.json";

/// A ranged number of a props object: absent gives the default, outside
/// [lo, hi] fails at the key with the table's message.
double propsNumber(JSONFields& fields, std::string_view key, double defaultValue, double lo, double hi,
                   const char* message) {
  const double value = fields.number(key, defaultValue);
  if (!(value >= lo && value <= hi)) throw MapDecodeError(fields.at(key), message);
  return value;
}

std::size_t propsHashMix(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

const std::string* MapProps::Thing::model() const {
  const Model* model = std::get_if<Model>(&value);
  return model != nullptr ? &model->name : nullptr;
}

const std::string* MapProps::Thing::scene() const {
  const Scene* scene = std::get_if<Scene>(&value);
  return scene != nullptr ? &scene->name : nullptr;
}

const MapProps::Billboard* MapProps::Thing::billboard() const {
  return std::get_if<Billboard>(&value);
}

std::string MapProps::Thing::name() const {
  if (const std::string* name = model()) return *name;
  if (const std::string* name = scene()) return *name;
  return "billboard";
}

bool MapProps::validRef(std::string_view reference) {
  const std::size_t colon = reference.find(':');
  if (colon == std::string_view::npos) return isLowercaseSlug(reference);
  const std::string_view library = reference.substr(0, colon);
  const std::string_view name = reference.substr(colon + 1);
  // A second ":" makes three pieces, which no reference has; the name rule
  // refuses it, since ":" is no name byte.
  return isLowercaseSlug(library) && isLowercaseSlug(name);
}

void MapProps::checkPoint(Double2 point, std::string_view path) {
  constexpr double reach = 1'000'000;
  if (!(std::isfinite(point.x) && std::isfinite(point.y) && std::fabs(point.x) <= reach &&
        std::fabs(point.y) <= reach)) {
    throw MapDecodeError(std::string(path), "a point is within 1,000 km of the map's origin");
  }
}

MapProps::Billboard MapProps::readBillboard(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Billboard board;
  board.size = fields.point("size");
  if (!(board.size.x >= 0.5 && board.size.x <= 40 && board.size.y >= 0.5 && board.size.y <= 20)) {
    throw MapDecodeError(fields.at("size"), "size is [across, high] in metres: 0.5–40 by 0.5–20");
  }
  const std::optional<Billboard::Mount> mount =
      enumFromRaw<Billboard::Mount>(fields.optString("mount").value_or("stand"));
  if (!mount) throw MapDecodeError(fields.at("mount"), "mount is stand, wall or bridge");
  board.mount = *mount;
  board.image = fields.optString("image");
  if (board.image) {
    const std::string_view image = *board.image;
    const bool picture = image.ends_with(".jpg") || image.ends_with(".png");
    if (!picture || !isLowercaseSlug(image.substr(0, image.size() - 4))) {
      throw MapDecodeError(fields.at("image"), "a picture in billboards/: name.jpg or name.png");
    }
  }
  const std::int64_t sides = fields.optInteger("sides").value_or(1);
  if (sides != 1 && sides != 2) throw MapDecodeError(fields.at("sides"), "sides is 1 or 2");
  board.sides = static_cast<int>(sides);
  board.lit = fields.boolean("lit", false);
  BookFrame::refuseUnknownKeys(fields, "a billboard", {"size", "mount", "image", "sides", "lit"});
  return board;
}

MapProps::Along MapProps::readAlong(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Along along;
  along.route = fields.string("route");
  if (!isLowercaseSlug(along.route)) {
    throw MapDecodeError(fields.at("route"), "a route's id, as map.json names it");
  }
  along.from = fields.number("from", 0);
  along.to = fields.number("to", 1);
  // Both are reported at "from": the pair is one range to the map maker.
  if (!(along.from >= 0 && along.from <= 1 && along.to >= 0 && along.to <= 1)) {
    throw MapDecodeError(fields.at("from"), "from and to are fractions of the lap, 0–1");
  }
  along.bend = fields.boolean("bend", false);
  if (const std::optional<JSONValue> every = fields.value("every")) {
    const double metres = JSONValue::number(*every, fields.at("every"));
    if (!(metres >= 1 && metres <= 100'000)) throw MapDecodeError(fields.at("every"), "every is 1–100,000 m");
    along.every = metres;
  } else if (!along.bend) {
    throw MapDecodeError(fields.at("every"),
                         "is missing: how many metres between copies (a bent segment may leave it out)");
  }
  const std::optional<Side> side = enumFromRaw<Side>(fields.optString("side").value_or("right"));
  if (!side) throw MapDecodeError(fields.at("side"), "side is left, right or both");
  along.side = *side;
  along.offset = propsNumber(fields, "offset", 0, -2000, 2000, "offset is within 2,000 m");
  BookFrame::refuseUnknownKeys(fields, "along", {"route", "from", "to", "every", "side", "offset", "bend"});
  return along;
}

MapProps::Scatter MapProps::readScatter(const JSONValue& value, std::string_view path, std::int64_t limit) {
  JSONFields fields(value, path);
  Scatter scatter;
  scatter.centre = fields.point("centre");
  checkPoint(scatter.centre, fields.at("centre"));
  scatter.radius = fields.number("radius");
  if (!(scatter.radius > 0 && scatter.radius <= 50'000)) {
    throw MapDecodeError(fields.at("radius"), "radius is up to 50,000 m");
  }
  scatter.count = fields.integer("count");
  if (scatter.count < 1 || scatter.count > limit) {
    throw MapDecodeError(fields.at("count"), "count is 1–" + formatInteger(limit));
  }
  const std::int64_t seed = fields.optInteger("seed").value_or(1);
  if (seed < 0) throw MapDecodeError(fields.at("seed"), "seed is a whole number, 0 or more");
  scatter.seed = static_cast<std::uint64_t>(seed);
  if (const std::optional<JSONValue> scale = fields.value("scale")) {
    const JSONValue::Array* ends = scale->ifArray();
    std::optional<double> smallest;
    std::optional<double> largest;
    if (ends != nullptr && ends->size() == 2) {
      smallest = (*ends)[0].ifNumber();
      largest = (*ends)[1].ifNumber();
    }
    if (!smallest || !largest || !(*smallest >= 0.01 && *smallest <= *largest && *largest <= 100)) {
      throw MapDecodeError(fields.at("scale"), "scale is [smallest, largest], each 0.01–100");
    }
    scatter.scale = ModelVary::Range{static_cast<float>(*smallest), static_cast<float>(*largest)};
  }
  BookFrame::refuseUnknownKeys(fields, "scatter", {"centre", "radius", "count", "seed", "scale"});
  return scatter;
}

MapProps::Placement MapProps::readPlacement(const JSONValue& value, std::string_view path,
                                            std::int64_t scatter) {
  JSONFields fields(value, path);
  const std::optional<std::string> model = fields.optString("model");
  const std::optional<std::string> scene = fields.optString("scene");
  const std::optional<JSONValue> billboard = fields.value("billboard");
  if (int(model.has_value()) + int(scene.has_value()) + int(billboard.has_value()) != 1) {
    throw MapDecodeError(std::string(path),
                         "a placement has a \"model\", a \"scene\" or a \"billboard\" (one of them)");
  }
  Placement placement;
  if (model) {
    if (!validRef(*model)) {
      throw MapDecodeError(fields.at("model"),
                           "a model is its name in models/ (\"gate\") or \"base:<name>\"");
    }
    placement.thing = Thing::model(*model);
  } else if (scene) {
    if (!validRef(*scene))
      throw MapDecodeError(fields.at("scene"), "a scene is its name in scenes/ (\"roadhouse\")");
    placement.thing = Thing::scene(*scene);
  } else {
    placement.thing = Thing::billboard(readBillboard(*billboard, fields.at("billboard")));
  }

  const std::optional<JSONValue> at = fields.value("at");
  const std::optional<JSONValue> along = fields.value("along");
  const std::optional<JSONValue> scattered = fields.value("scatter");
  if (int(at.has_value()) + int(along.has_value()) + int(scattered.has_value()) != 1) {
    throw MapDecodeError(std::string(path), "a placement has one of \"at\", \"along\" or \"scatter\"");
  }
  if (at) {
    const Double2 point = JSONValue::point(*at, fields.at("at"));
    checkPoint(point, fields.at("at"));
    placement.place = point;
  } else if (along) {
    placement.place = readAlong(*along, fields.at("along"));
  } else {
    placement.place = readScatter(*scattered, fields.at("scatter"), scatter);
  }

  placement.yaw = propsNumber(fields, "yaw", 0, -3600, 3600, "yaw is degrees, -3600–3600");
  placement.scale = propsNumber(fields, "scale", 1, 0.01, 100, "scale is 0.01–100");
  placement.clear = propsNumber(fields, "clear", 0, 0, 500, "clear is 0–500 m");
  placement.lift = propsNumber(fields, "lift", 0, -1000, 1000, "lift is within 1,000 m");

  if (const std::optional<JSONValue> vary = fields.value("vary")) {
    const std::string varyPath = fields.at("vary");
    if (placement.thing.billboard() != nullptr) {
      throw MapDecodeError(varyPath, "a billboard doesn't vary (its size and picture are its own)");
    }
    if (placement.thing.scene() != nullptr) {
      throw MapDecodeError(varyPath, "a scene doesn't vary (its pieces are as the scene lays them out)");
    }
    if (at) throw MapDecodeError(varyPath, "vary is for many copies (along or scatter)");
    placement.vary = ModelVary::read(*vary, varyPath);
  }

  const Along* row = std::get_if<Along>(&placement.place);
  if (placement.thing.billboard() != nullptr && row != nullptr && row->bend) {
    throw MapDecodeError(fields.at("along"), "a billboard isn't a bent segment");
  }
  BookFrame::refuseUnknownKeys(
      fields, "a placement",
      {"model", "scene", "billboard", "at", "along", "scatter", "yaw", "scale", "clear", "lift", "vary"});
  return placement;
}

MapProps MapProps::read(ByteView bytes, const Limits& limits) {
  // The message names both sizes whatever the cap, so BookFrame's 1 MB form is not used.
  if (std::cmp_greater(bytes.size(), limits.bytes)) {
    throw MapDecodeError("", std::string(propsFile) + " is " + formatInteger(bytes.size()) +
                                 " bytes; it may be " + formatInteger(limits.bytes));
  }
  const JSONValue root = BookFrame::parse(bytes, {.depth = 8, .values = 2'000'000, .stringBytes = 256});
  JSONFields fields(root, "");
  const JSONValue items = fields.need("props");
  const JSONValue::Array& list = JSONValue::array(items, "props");
  BookFrame::refuseUnknownKeys(fields, propsFile, {"props"});
  if (std::cmp_greater(list.size(), limits.placements)) {
    throw MapDecodeError("props", formatInteger(list.size()) + " placements; a map may have " +
                                      formatInteger(limits.placements));
  }
  MapProps book;
  book.props.reserve(list.size());
  std::int64_t tally = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    Placement placement = readPlacement(list[i], JSONValue::elementPath("props", i), limits.scatter);
    const Scatter* scatter = std::get_if<Scatter>(&placement.place);
    tally += scatter != nullptr ? scatter->count : 1;
    book.props.push_back(std::move(placement));
  }
  if (tally > limits.copies) {
    throw MapDecodeError(
        "props", formatInteger(tally) + " copies scattered; a map may have " + formatInteger(limits.copies));
  }
  return book;
}

std::pair<std::optional<MapProps>, std::vector<MapIssue>> MapProps::check(
    ByteView bytes, const std::set<std::string>& models, const std::set<std::string>& scenes,
    const std::set<std::string>& routes, const std::set<std::string>& billboards, const Limits& limits) {
  auto [book, issues] = BookFrame::check(propsFile, [&] { return read(bytes, limits); });
  if (!book) return {std::move(book), std::move(issues)};
  // One set of keys for the whole file, so each missing thing is reported
  // once. Model references hold no space or "/", so no key of another kind
  // can hide a model's.
  std::set<std::string> reported;
  const auto firstTime = [&reported](std::string key) { return reported.insert(std::move(key)).second; };
  for (std::size_t i = 0; i < book->props.size(); ++i) {
    const Placement& placement = book->props[i];
    const std::string at = std::string(propsFile) + " props[" + formatInteger(i) + "]";
    if (const std::string* model = placement.thing.model()) {
      if (!model->starts_with("base:") && !models.contains(*model) && firstTime(*model)) {
        issues.push_back(MapIssue::error(
            at + ".model", "\u201C" + *model + "\u201D isn't in models/ (or a base model, \"base:<name>\")"));
      }
    } else if (const std::string* scene = placement.thing.scene()) {
      if (!scenes.contains(*scene) && firstTime("scene " + *scene)) {
        issues.push_back(MapIssue::error(at + ".scene", "\u201C" + *scene + "\u201D isn't in scenes/"));
      }
    } else if (const Billboard* board = placement.thing.billboard()) {
      if (board->image) {
        if (!billboards.contains(*board->image) && firstTime("billboard " + *board->image)) {
          issues.push_back(MapIssue::error(at + ".billboard.image",
                                           "\u201C" + *board->image + "\u201D isn't in billboards/"));
        }
      } else if (billboards.empty() && firstTime("billboards/")) {
        issues.push_back(MapIssue::warning(
            at + ".billboard", "the map has no pictures in billboards/, so its billboards are blank"));
      }
    }
    if (const Along* along = std::get_if<Along>(&placement.place);
        along != nullptr && !routes.contains(along->route)) {
      issues.push_back(MapIssue::error(at + ".along.route",
                                       "\u201C" + along->route + "\u201D isn't one of the map's routes"));
    }
  }
  return {std::move(book), std::move(issues)};
}

}  // namespace rivok

std::size_t std::hash<rivok::MapProps::Billboard>::operator()(
    const rivok::MapProps::Billboard& board) const noexcept {
  std::size_t h = std::hash<double>{}(board.size.x);
  h = rivok::propsHashMix(h, std::hash<double>{}(board.size.y));
  h = rivok::propsHashMix(h, static_cast<std::size_t>(board.mount));
  h = rivok::propsHashMix(h, board.image ? std::hash<std::string>{}(*board.image) : 0);
  h = rivok::propsHashMix(h, static_cast<std::size_t>(board.sides));
  return rivok::propsHashMix(h, board.lit ? 1 : 0);
}

std::size_t std::hash<rivok::MapProps::Thing>::operator()(
    const rivok::MapProps::Thing& thing) const noexcept {
  const std::size_t kind = thing.value.index();
  if (const rivok::MapProps::Billboard* board = thing.billboard()) {
    return rivok::propsHashMix(kind, std::hash<rivok::MapProps::Billboard>{}(*board));
  }
  return rivok::propsHashMix(kind, std::hash<std::string>{}(thing.name()));
}
