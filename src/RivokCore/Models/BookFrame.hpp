#pragma once

// The frame every scenery book is read in: a size cap before parsing, the
// strict parser with the book's own limits, one message form for keys the
// reader does not know, and a checker that turns a failed read into one
// issue. Each book supplies its own file name, cap, limits and fields.

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokCore/Vocabulary/MapIssue.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok {

struct BookFrame {
  /// The cap that is worded "<file> is over 1 MB".
  static constexpr std::int64_t oneMegabyte = 1'048'576;

  /// Throws at the empty path when the file is over its cap:
  /// "<file> is over 1 MB" for a cap of 1 MB, else "<file> is <n> bytes; it may be <cap>".
  static void checkSize(ByteView bytes, std::string_view file, std::int64_t cap);
  /// Parses with the book's limits; a parse error becomes a MapDecodeError at
  /// the empty path carrying the parse error's description.
  static JSONValue parse(ByteView bytes, const JSONParseLimits& limits);
  /// Both of the above, in that order.
  static JSONValue tree(ByteView bytes, std::string_view file, std::int64_t cap,
                        const JSONParseLimits& limits);

  /// After the last known field: the first key nobody read fails at its path
  /// with "isn't a field of <where> (<known keys in reading order>)".
  static void refuseUnknownKeys(const JSONFields& fields, std::string_view where,
                                std::initializer_list<std::string_view> known);

  /// A checker's failed read as its one issue: at "<file> <path>", or at
  /// "<file>" for the whole file.
  static MapIssue readIssue(std::string_view file, const MapDecodeError& error);
  /// Any other failure: at "<file>" with its description.
  static MapIssue readIssue(std::string_view file, const std::exception& error);

  /// Runs a book's reader for its checker: the book, or none and one issue.
  template <class Read>
  static auto check(std::string_view file, Read&& read)
      -> std::pair<std::optional<decltype(read())>, std::vector<MapIssue>> {
    try {
      return {read(), {}};
    } catch (const MapDecodeError& error) {
      return {std::nullopt, {readIssue(file, error)}};
    } catch (const std::exception& error) {
      return {std::nullopt, {readIssue(file, error)}};
    }
  }
};

}  // namespace rivok
