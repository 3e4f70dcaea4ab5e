#include "RivokCore/Models/BookFrame.hpp"

#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

void BookFrame::checkSize(ByteView bytes, std::string_view file, std::int64_t cap) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (size <= cap) return;
  if (cap == oneMegabyte) throw MapDecodeError("", std::string(file) + " is over 1 MB");
  throw MapDecodeError(
      "", std::string(file) + " is " + formatInteger(size) + " bytes; it may be " + formatInteger(cap));
}

JSONValue BookFrame::parse(ByteView bytes, const JSONParseLimits& limits) {
  try {
    return JSONValue::parse(bytes, limits);
  } catch (const JSONParseError& error) {
    throw MapDecodeError("", error.description());
  }
}

JSONValue BookFrame::tree(ByteView bytes, std::string_view file, std::int64_t cap,
                          const JSONParseLimits& limits) {
  checkSize(bytes, file, cap);
  return parse(bytes, limits);
}

void BookFrame::refuseUnknownKeys(const JSONFields& fields, std::string_view where,
                                  std::initializer_list<std::string_view> known) {
  const std::vector<std::string> unknown = fields.unknownKeys();
  if (unknown.empty()) return;
  std::string message = "isn't a field of " + std::string(where) + " (";
  bool first = true;
  for (std::string_view key : known) {
    if (!first) message += ", ";
    message += key;
    first = false;
  }
  message += ")";
  throw MapDecodeError(fields.at(unknown.front()), std::move(message));
}

MapIssue BookFrame::readIssue(std::string_view file, const MapDecodeError& error) {
  std::string path(file);
  if (!error.path.empty()) path += " " + error.path;
  return MapIssue::error(std::move(path), error.message);
}

MapIssue BookFrame::readIssue(std::string_view file, const std::exception& error) {
  return MapIssue::error(std::string(file), error.what());
}

}  // namespace rivok
