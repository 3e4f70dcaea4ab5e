// The landmark book's checker: what the book names outside itself against
// what the map folder has.

#include <string>
#include <vector>

#include "RivokCore/Books/LandmarkBook.hpp"
#include "RivokCore/Models/BookFrame.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok {

namespace {

struct LandmarkChecker {
  const std::set<std::string>& models;
  const std::set<std::string>& routes;
  std::vector<MapIssue>& issues;

  void error(const std::string& path, std::string message) const {
    issues.push_back(MapIssue::error(std::string(LandmarkBook::fileName) + " " + path, std::move(message)));
  }

  /// A library's model ("library:name") is never matched against models/.
  void model(const std::string& reference, const std::string& path) const {
    if (reference.find(':') != std::string::npos || models.contains(reference)) return;
    error(path, "“" + reference + "” isn't in models/ (or a library's, \"library:name\")");
  }

  void route(const std::string& id, const std::string& path) const {
    if (!routes.contains(id)) error(path, "“" + id + "” isn't one of the map's routes");
  }
};

}  // namespace

std::pair<std::optional<LandmarkBook>, std::vector<MapIssue>> LandmarkBook::check(
    ByteView bytes, const std::set<std::string>& models, const std::set<std::string>& textures,
    const std::set<std::string>& routes, const std::optional<std::set<std::string>>& signStyles) {
  auto result = BookFrame::check(fileName, [bytes] { return read(bytes); });
  if (!result.first) return result;
  const LandmarkBook& book = *result.first;
  const LandmarkChecker check{models, routes, result.second};

  // std::map walks the kinds in ascending byte order, the character-code order of ASCII kinds.
  for (const auto& [kind, landmark] : book.landmarks) {
    const std::string p = "landmarks." + kind;
    if (landmark.model) check.model(*landmark.model, p + ".model");
    if (landmark.table) check.model(*landmark.table, p + ".table");
    for (const auto& [id, fitted] : landmark.fitted) {
      check.route(id, p + ".fitted");
      for (const std::string& model : fitted) check.model(model, p + ".fitted." + id);
    }
    if (landmark.place == Placing::faceAway && landmark.from && !book.landmarks.contains(*landmark.from)) {
      check.error(p + ".from", "“" + *landmark.from + "” isn't one of the book's landmarks");
    }
    for (std::size_t i = 0; i < landmark.signs.size(); ++i) {
      const Sign& sign = landmark.signs[i];
      const std::string s = JSONValue::elementPath(p + ".signs", i);
      for (const std::string& id : sign.routes) check.route(id, s + ".routes");
      if (!signStyles) {
        check.error(s, "a sign needs the map's sign kit, signs.json, which isn't there");
      } else if (!signStyles->contains(sign.style)) {
        check.error(s + ".style", "“" + sign.style + "” isn't one of signs.json's styles");
      }
    }
    if (landmark.board) {
      for (const std::string& texture : landmark.board->textures) {
        if (!textures.contains(texture))
          check.error(p + ".board.textures", "“" + texture + "” isn't in textures/");
      }
    }
  }
  for (std::size_t i = 0; i < book.boats.size(); ++i) {
    check.model(book.boats[i], JSONValue::elementPath("boats", i));
  }
  if (book.avenue) {
    for (const auto& [key, kind] : {std::pair<const char*, const std::string&>{"from", book.avenue->from},
                                    std::pair<const char*, const std::string&>{"to", book.avenue->to}}) {
      if (book.landmarks.contains(kind)) continue;
      result.second.push_back(MapIssue::warning(std::string(fileName) + " avenue." + key,
                                                "“" + kind +
                                                    "” isn't one of the book's landmarks, so the avenue is "
                                                    "never ridden"));
    }
  }
  for (std::size_t k = 0; k < book.placed.size(); ++k) {
    const Placed& placed = book.placed[k];
    const std::string q = JSONValue::elementPath("placed", k);
    check.model(placed.model, q + ".model");
    if (placed.far) check.model(*placed.far, q + ".far");
    for (const std::string& id : placed.routes) check.route(id, q + ".routes");
  }
  for (std::size_t h = 0; h < book.sites.size(); ++h) {
    for (const std::string& id : book.sites[h].routes)
      check.route(id, JSONValue::elementPath("sites", h) + ".routes");
  }
  return result;
}

}  // namespace rivok
