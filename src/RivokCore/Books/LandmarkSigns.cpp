// Signs and video boards of a landmark.

#include <string>
#include <vector>

#include "RivokCore/Books/LandmarkBook.hpp"
#include "RivokCore/Models/ModelVary.hpp"
#include "RivokCore/Models/BookFrame.hpp"
#include "RivokCore/Text/Identifiers.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

namespace {

Double3 signTriple(JSONFields& fields, std::string_view key) {
  const std::vector<double> n = readNumberList(fields.need(key), fields.at(key), 3);
  return {n[0], n[1], n[2]};
}

Double2 signPair(JSONFields& fields, std::string_view key) {
  const std::vector<double> n = readNumberList(fields.need(key), fields.at(key), 2);
  return {n[0], n[1]};
}

bool isBoardPicture(std::string_view name) {
  constexpr std::string_view extension = ".png";
  return name.size() > extension.size() && name.ends_with(extension) &&
         isLowercaseSlug(name.substr(0, name.size() - extension.size()));
}

}  // namespace

std::int64_t LandmarkBook::Board::pictures() const {
  return static_cast<std::int64_t>(textures.size()) * frames;
}

LandmarkBook::Sign LandmarkBook::readSign(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Sign sign;
  sign.at = signTriple(fields, "at");
  sign.size = signPair(fields, "size");
  sign.style = fields.string("style");
  sign.text = fields.string("text");
  sign.yaw = fields.number("yaw", 0);
  sign.routes = fields.strings("routes");
  const std::size_t characters = graphemeCount(sign.text);
  if (!isLowercaseSlug(sign.style) || characters < 1 || characters > 80 || sign.routes.size() > 32) {
    throw MapDecodeError(std::string(path),
                         "a sign's style is a name, its text 1–80 characters, up to 32 routes");
  }
  BookFrame::refuseUnknownKeys(fields, "a sign", {"style", "text", "at", "yaw", "size", "routes"});
  return sign;
}

LandmarkBook::Board LandmarkBook::readBoard(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  Board board;
  board.textures = fields.strings("textures");
  bool named = board.textures.size() <= 16;
  for (const std::string& texture : board.textures) named = named && isBoardPicture(texture);
  if (!named) throw MapDecodeError(fields.at("textures"), "up to 16 pictures in textures/ (name.png)");
  board.frames = fields.optInteger("frames").value_or(1);
  if (board.frames < 1 || board.frames > 8) {
    throw MapDecodeError(fields.at("frames"), "1–8 pictures to a texture");
  }
  const std::int64_t pictures = board.pictures();
  board.program = fields.list("program", [pictures](const JSONValue& slide, std::string_view at) {
    return readSlide(slide, at, pictures);
  });
  if (board.program.empty() || board.program.size() > 64) {
    throw MapDecodeError(fields.at("program"), "1–64 slides");
  }
  board.centre = signTriple(fields, "centre");
  board.dwell = fields.number("dwell", 4);
  board.here = fields.optString("here").value_or("");
  board.range = fields.number("range", 900);
  if (!(board.dwell >= 0.5 && board.dwell <= 600) || graphemeCount(board.here) > 40) {
    throw MapDecodeError(fields.at("dwell"), "dwell is 0.5–600 seconds, here up to 40 characters");
  }
  BookFrame::refuseUnknownKeys(fields, "a board",
                               {"textures", "frames", "program", "dwell", "here", "centre", "range"});
  return board;
}

LandmarkBook::Board::Slide LandmarkBook::readSlide(const JSONValue& value, std::string_view path,
                                                   std::int64_t pictures) {
  using Slide = Board::Slide;
  if (value.ifNumber()) {
    const std::int64_t number = JSONValue::integer(value, path);
    if (number >= 0 && number < pictures) return {Slide::Picture{number}};
    // With no textures there is no number to name.
    if (pictures <= 0)
      throw MapDecodeError(std::string(path), "a picture's number, but the board has no pictures");
    throw MapDecodeError(std::string(path), "a picture's number, 0–" + formatInteger(pictures - 1));
  }
  if (const std::string* text = value.ifString()) {
    if (*text == "go") return {Slide::Go{}};
    if (*text == "standing") return {Slide::Standing{}};
    if (*text == "here") return {Slide::Here{}};
    if (*text == "billboard") return {Slide::Billboard{}};
  }
  throw MapDecodeError(std::string(path), "a picture's number, or go, standing, here or billboard");
}

}  // namespace rivok
