#include "RivokCore/Roadside/RoadsideBoards.hpp"

#include <algorithm>

#include "RivokCore/Maps/MapFile.hpp"
#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Text/MapText.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok {

namespace {

/// "a country is one of coast, village, …", the cases in declaration order.
std::string boardCountryFault() {
  std::string message = "a country is one of ";
  for (const Biome biome : allCases<Biome>()) {
    if (biome != Biome::coast) message += ", ";
    message += fileName(biome);
  }
  return message;
}

RoadsideBoards::Board readBoard(const JSONValue& value, const std::string& path) {
  JSONFields fields(value, path);
  RoadsideBoards::Board board;
  board.model = JSONValue::string(fields.need("model"), fields.at("model"));
  if (!MapProps::validRef(board.model))
    throw MapDecodeError(fields.at("model"), "a model is its name in models/ or \"library:name\"");
  board.names = fields.strings("names");
  if (board.names.size() != 2)
    throw MapDecodeError(fields.at("names"), "two names: the board's right-hand arm, then its left");
  for (std::size_t i = 0; i < 2; ++i) {
    if (const std::optional<std::string> problem = MapText::problem(board.names[i], MapText::Kind::label))
      throw MapDecodeError(JSONValue::elementPath(fields.at("names"), i), *problem);
  }
  BookFrame::refuseUnknownKeys(fields, "a board", {"model", "names"});
  return board;
}

}  // namespace

std::optional<Biome> RoadsideBoards::biome(std::string_view text) {
  return biomeFromFileName(text);
}

std::map<Biome, RoadsideBoards::Board> RoadsideBoards::readBoards(std::string_view key, JSONFields& fields) {
  const std::optional<JSONValue> value = fields.value(key);
  if (!value) return {};
  const JSONObject* members = value->ifObject();
  if (members == nullptr) throw MapDecodeError(std::string(key), "expected { \"coast\": { … } }, by country");
  std::map<Biome, Board> boards;
  for (const auto& [name, member] : *members) {
    const std::string path = std::string(key) + "." + name;
    const std::optional<Biome> country = biome(name);
    if (!country) throw MapDecodeError(path, boardCountryFault());
    boards.emplace(*country, readBoard(member, path));
  }
  return boards;
}

RoadsideBoards RoadsideBoards::read(ByteView bytes) {
  if (std::cmp_greater(bytes.size(), maxBytes)) throw MapDecodeError("", "viewpoints.json is over 64 KB");
  const JSONValue root = BookFrame::parse(bytes, {.depth = 6, .values = 2'000, .stringBytes = 256});
  JSONFields fields(root, "");
  RoadsideBoards boards;
  boards.viewpoints = readBoards("viewpoints", fields);
  boards.picnics = readBoards("picnics", fields);
  BookFrame::refuseUnknownKeys(fields, "viewpoints.json", {"viewpoints", "picnics"});
  return boards;
}

std::pair<std::optional<RoadsideBoards>, std::vector<MapIssue>> RoadsideBoards::check(
    ByteView bytes, const std::set<std::string>& models) {
  auto result = BookFrame::check(fileName, [&] { return read(bytes); });
  if (!result.first) return result;
  for (const auto& [list, boards] :
       {std::pair<std::string_view, const std::map<Biome, Board>*>{"viewpoints", &result.first->viewpoints},
        {"picnics", &result.first->picnics}}) {
    // Countries in the order of their names, not of their cases.
    std::vector<std::pair<std::string_view, const Board*>> named;
    for (const auto& [country, board] : *boards) named.emplace_back(rivok::fileName(country), &board);
    std::sort(named.begin(), named.end());
    for (const auto& [country, board] : named) {
      if (board->model.find(':') != std::string::npos || models.contains(board->model)) continue;
      result.second.push_back(
          MapIssue::error("viewpoints.json " + std::string(list) + "." + std::string(country) + ".model",
                          "“" + board->model + "” isn't in models/ (or a library's, \"library:name\")"));
    }
  }
  return result;
}

}  // namespace rivok
