#include "RivokCore/Books/ChartBook.hpp"

#include <algorithm>

#include "RivokCore/Maps/HeightGrid.hpp"
#include "RivokCore/Maps/JPEGHeader.hpp"
#include "RivokCore/Maps/ThemeReaders.hpp"
#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Text/Identifiers.hpp"
#include "RivokCore/Text/MapText.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokPlatform/Text/Replace.hpp"

namespace rivok {

namespace {

constexpr JSONParseLimits kChartLimits{.depth = 8, .values = 20'000, .stringBytes = 256};

std::string chartQuoted(std::string_view text) {
  return "\u201C" + std::string(text) + "\u201D";
}

bool isChartMark(std::string_view text) {
  return std::find(ChartBook::marks.begin(), ChartBook::marks.end(), text) != ChartBook::marks.end();
}

/// 1–64 bytes of ASCII letters, digits, ".", "_" and "-".
bool isTurningPartName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

void requireLabel(std::string_view text, const std::string& path) {
  if (std::optional<std::string> problem = MapText::problem(text, MapText::Kind::label))
    throw MapDecodeError(path, std::move(*problem));
}

ChartBook::Tone readTone(JSONFields& fields, const ChartBook::Tone& defaults) {
  ChartBook::Tone tone;
  tone.brightness = optNumber(fields, "brightness", 0.25, 2).value_or(defaults.brightness);
  tone.saturation = optNumber(fields, "saturation", 0, 3).value_or(defaults.saturation);
  tone.shade = fields.boolean("shade", defaults.shade);
  return tone;
}

void readChartLabels(ChartBook& book, const JSONValue& value) {
  JSONFields fields(value, "labels");
  book.regions = optColour(fields, "regions");
  book.villages = optColour(fields, "villages");
  book.hide = fields.strings("hide");
  if (book.hide.size() > 256) throw MapDecodeError(fields.at("hide"), "at most 256 names");
  for (const std::string& text : book.hide) {
    if (std::optional<std::string> problem = MapText::problem(text, MapText::Kind::label))
      throw MapDecodeError(fields.at("hide"), chartQuoted(text) + ": " + *problem);
  }
  BookFrame::refuseUnknownKeys(fields, "labels", {"regions", "villages", "hide"});
}

}  // namespace

ChartBook ChartBook::read(ByteView bytes) {
  const JSONValue root = BookFrame::tree(bytes, entry, maxBytes, kChartLimits);
  JSONFields fields(root, "");
  ChartBook book;
  book.title = fields.string("title");
  requireLabel(book.title, "title");
  if (const std::size_t characters = graphemeCount(book.title); characters > 24)
    throw MapDecodeError("title", "24 characters at most (this is " + formatInteger(characters) + ")");

  book.subtitle = fields.optString("subtitle");
  if (book.subtitle) {
    // The placeholder and the middle dot are the book's own; the text around them is a label.
    const std::string shown =
        replacingAll(replacingAll(*book.subtitle, "{route}", "Route"), " \u00B7 ", " - ");
    requireLabel(shown, "subtitle");
  }
  book.picture = fields.optString("picture");
  if (book.picture && std::find(pictures.begin(), pictures.end(), *book.picture) == pictures.end())
    throw MapDecodeError("picture", "is chart.png or chart.jpg, beside chart.json");
  book.painted = fields.boolean("painted", false);
  if (!book.picture && !book.painted) {
    throw MapDecodeError(
        "picture",
        "a chart has a picture (chart.png or chart.jpg), or is painted (\"painted\": true), or both");
  }

  book.tone = readTone(fields, Tone{});
  book.card = book.tone;
  if (const std::optional<JSONValue> card = fields.value("card")) {
    JSONFields cardFields(*card, "card");
    book.card = readTone(cardFields, book.tone);
    BookFrame::refuseUnknownKeys(cardFields, "card", {"brightness", "saturation", "shade"});
  }
  if (const std::optional<JSONValue> labels = fields.value("labels")) readChartLabels(book, *labels);

  if (fields.value("squares")) {
    std::vector<std::string> squares = fields.strings("squares");
    for (const std::string& kind : squares) {
      if (!isLowercaseSlug(kind))
        throw MapDecodeError("squares", chartQuoted(kind) + " isn't a kind of village's name");
    }
    if (squares.size() > 64) throw MapDecodeError("squares", "at most 64 kinds");
    book.squares = std::move(squares);
  }

  if (const std::optional<JSONValue> landmarks = fields.value("landmarks")) {
    const JSONObject* kinds = landmarks->ifObject();
    if (kinds == nullptr) throw MapDecodeError("landmarks", "expected an object of landmarks by kind");
    if (kinds->size() > 256) throw MapDecodeError("landmarks", "at most 256 kinds");
    for (const auto& [kind, value] : *kinds) {
      const std::string at = "landmarks." + kind;
      if (!isLowercaseSlug(kind))
        throw MapDecodeError(at,
                             chartQuoted(kind) + " isn't a landmark's kind (a\u2013z, 0\u20139, - and _)");
      book.landmarks.emplace(kind, readLandmark(value, at));
    }
  }
  BookFrame::refuseUnknownKeys(fields, entry,
                               {"title", "subtitle", "picture", "painted", "brightness", "saturation",
                                "shade", "card", "labels", "squares", "landmarks"});
  return book;
}

ChartBook::Landmark ChartBook::readLandmark(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Landmark landmark;
  landmark.name = fields.optString("name");
  if (landmark.name) requireLabel(*landmark.name, fields.at("name"));
  landmark.color = optColour(fields, "color").value_or(0xFFFFFF);

  landmark.badge = fields.strings("badge");
  if (landmark.badge.size() > 4)
    throw MapDecodeError(fields.at("badge"), "1\u20134 symbols' names, the first the system has");
  for (const std::string& symbol : landmark.badge) {
    if (!isSymbolName(symbol)) {
      throw MapDecodeError(
          fields.at("badge"),
          chartQuoted(symbol) +
              " isn't a symbol's name (a\u2013z, 0\u20139 and dots, as SF Symbols names them)");
    }
  }

  if (std::optional<std::string> mark = fields.optString("mark")) {
    if (!isChartMark(*mark)) {
      std::string message = chartQuoted(*mark) + " isn't a mark: ";
      for (std::size_t i = 0; i < marks.size(); ++i) message += (i ? ", " : "") + std::string(marks[i]);
      throw MapDecodeError(fields.at("mark"), std::move(message));
    }
    landmark.mark = std::move(*mark);
  }

  landmark.rope = fields.optString("rope");
  if (landmark.rope && !isLowercaseSlug(*landmark.rope))
    throw MapDecodeError(fields.at("rope"),
                         chartQuoted(*landmark.rope) + " isn't a path's name (a\u2013z, 0\u20139, - and _)");

  if (const std::optional<JSONValue> turning = fields.value("turning")) {
    const std::string at = fields.at("turning");
    const JSONObject* parts = turning->ifObject();
    if (parts == nullptr)
      throw MapDecodeError(at, "expected an object: a mark for each turning part, by name");
    // Parts come in key order, so one file always reports the same fault.
    for (const auto& [part, markValue] : *parts) {
      const std::string partAt = at + "." + part;
      std::string mark = JSONValue::string(markValue, partAt);
      if (!isTurningPartName(part)) throw MapDecodeError(at, chartQuoted(part) + " isn't a part's name");
      if (!isChartMark(mark)) throw MapDecodeError(partAt, chartQuoted(mark) + " isn't a mark");
      landmark.turning.emplace(part, std::move(mark));
    }
  }
  BookFrame::refuseUnknownKeys(fields, "a landmark", {"name", "color", "badge", "mark", "rope", "turning"});
  return landmark;
}

std::pair<std::optional<ChartBook>, std::vector<MapIssue>> ChartBook::check(
    ByteView bytes, const std::map<std::string, Data>& files, bool network,
    const std::optional<std::set<std::string>>& landmarkKinds,
    const std::optional<std::set<std::string>>& villageKinds) {
  auto result = BookFrame::check(entry, [bytes] { return read(bytes); });
  if (!result.first) return result;
  const ChartBook& book = *result.first;
  std::vector<MapIssue>& issues = result.second;
  const std::string here = std::string(entry) + " ";

  if (book.picture) {
    const auto file = files.find(*book.picture);
    if (file == files.end()) {
      issues.push_back(MapIssue::error(here + "picture", *book.picture + " isn't in the map"));
    } else if (std::optional<std::string> problem = pictureProblem(file->second, *book.picture)) {
      issues.push_back(MapIssue::error(*book.picture, std::move(*problem)));
    }
  }
  for (std::string_view name : pictures) {
    if (files.contains(std::string(name)) && book.picture != name)
      issues.push_back(
          MapIssue::warning(std::string(name), "isn't used: chart.json's picture doesn't name it"));
  }
  if (book.painted && !network) {
    issues.push_back(MapIssue::warning(
        here + "painted",
        std::string("the painter needs a road network (world.network), which this map hasn't got: ") +
            (book.picture ? "the picture is drawn instead" : "the map has no drawn map")));
  }
  if (landmarkKinds) {
    for (const auto& [kind, landmark] : book.landmarks) {
      if (!landmarkKinds->contains(kind)) {
        issues.push_back(MapIssue::warning(here + "landmarks." + kind,
                                           "isn't a kind of landmark in landmarks.json: it's never drawn"));
      }
    }
  } else if (!book.landmarks.empty()) {
    issues.push_back(
        MapIssue::warning(here + "landmarks", "the map has no landmarks.json, so these are never drawn"));
  }
  if (book.squares) {
    for (const std::string& kind : *book.squares) {
      if (!villageKinds || !villageKinds->contains(kind)) {
        issues.push_back(MapIssue::warning(here + "squares",
                                           chartQuoted(kind) + " isn't a kind of village in villages.json"));
      }
    }
  }
  return result;
}

std::optional<std::string> ChartBook::pictureProblem(ByteView bytes, std::string_view name) {
  const bool png = name.ends_with(".png");
  const std::optional<PNGHeader::Size> size = png ? PNGHeader::size(bytes) : JPEGHeader::size(bytes);
  if (!size) return png ? "isn't a PNG" : "isn't a JPEG (or is a progressive one)";
  const std::int64_t width = size->width;
  const std::int64_t height = size->height;
  if (width == height && width >= pictureSides.lower && width <= pictureSides.upper) return std::nullopt;
  return "is " + formatInteger(width) + "\u00D7" + formatInteger(height) +
         " px: a chart's picture is square, 256\u20134096 px a side";
}

std::optional<std::string> ChartBook::subtitleFor(std::string_view route) const {
  if (!subtitle) return std::nullopt;
  if (subtitle->find("{route}") == std::string::npos) return subtitle;
  return replacingAll(*subtitle, "{route}", uppercased(route, ""));
}

}  // namespace rivok
