#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok {

class JSONNodeArena;

/// The strict reader behind JSONValue::parse. It reads the input once, front
/// to back, and recurses once per level of nesting. One instance reads one
/// document; JSONValue::parse is the way in.
///
/// Limits are compared as given, a count above its limit failing, so limits of
/// 0 or below need no special case: values <= 0 allows no document at all,
/// depth <= 0 no list or object, stringBytes 0 only empty strings and below 0
/// no string at all; the messages quote the number given. The nesting limit is
/// further held to kDepthCap.
class JSONParser {
 public:
  /// The deepest nesting any parse allows, whatever the caller asks for: the
  /// reader recurses once per level (about half a kilobyte of stack a level in
  /// an optimised build) and must stay well inside any thread's stack. A larger
  /// limit is lowered to this, and the message then names this number.
  static constexpr std::int64_t kDepthCap = 512;

  JSONParser(ByteView bytes, const JSONParseLimits& limits);
  ~JSONParser();
  JSONParser(const JSONParser&) = delete;
  JSONParser& operator=(const JSONParser&) = delete;

  JSONValue parseDocument();

 private:
  using Byte = std::uint8_t;

  /// A value holding a new text, list or object node in the parse's arena.
  template <class T, class... Args>
  JSONValue makeNode(JSONValue::Kind kind, Args&&... args);

  JSONValue readValue();
  JSONValue readArray();
  JSONValue readObject();
  JSONValue readLiteral();
  /// What a number's text says beyond its double: whether it was a plain
  /// integer and, when it fits 64 bits, its exact sign and magnitude.
  struct IntegerText {
    bool plain = false;
    bool inRange = false;
    bool negative = false;
    std::uint64_t magnitude = 0;
  };
  double readNumber(IntegerText& integer);
  /// Reads the string whose opening quote is under the position and moves
  /// past its closing quote. The view points into the input or into buffer_,
  /// so it lasts until the next string is read.
  std::string_view readString();
  std::string_view readEscapedString(const Byte* content, const Byte* at, bool nonAscii);
  std::uint32_t readHex4(const Byte* at) const;
  /// Where the key just read, the last member on the scratch stack, already
  /// stands among the object's earlier members (counted from `base`), or
  /// noKey when it is new.
  static constexpr std::size_t noKey = static_cast<std::size_t>(-1);
  std::size_t earlierKey(std::size_t base, std::vector<std::uint32_t>& index);

  void skipWhitespace() {
    while (pos_ != end_) {
      const Byte c = *pos_;
      if (c > ' ' || (c != ' ' && c != '\n' && c != '\r' && c != '\t')) return;
      ++pos_;
    }
  }

  [[noreturn]] void fail(const Byte* at, std::string message) const;
  [[noreturn]] void failTooDeep(const Byte* at) const;
  [[noreturn]] void failTooManyValues(const Byte* at) const;
  [[noreturn]] void failUnexpected(const Byte* at) const;
  [[noreturn]] void failStringTooLong(const Byte* at) const;
  [[noreturn]] void failUnknownEscape(const Byte* at) const;

  const Byte* begin_;
  const Byte* pos_;
  const Byte* end_;
  std::int64_t depthLimit_;
  std::int64_t valuesLimit_;
  std::int64_t stringLimit_;
  bool lastKeyWins_;
  std::int64_t values_ = 0;
  std::int64_t depth_ = 0;
  JSONNodeArena* arena_ = nullptr;  // made on the first node; the parser holds one count

  // Scratch stacks shared by every level: a list or object gathers its
  // elements on top and moves them out into an exactly sized vector at its
  // end. They are kept per thread between parses, so that a parse does not
  // grow them from nothing each time.
  /// The keys of the last object read at one depth, in input order, and the
  /// order that sorts them.
  struct Shape {
    std::vector<std::string> keys;
    std::vector<std::uint32_t> order;
  };
  struct Scratch {
    std::vector<JSONValue> elements;
    std::vector<JSONObject::Member> members;
    std::vector<std::uint32_t> order;  // member order of a large object
    std::vector<Shape> shapes;         // by depth
    std::string buffer;                // a string with escapes, decoded
    bool inUse = false;
  };
  static Scratch& threadScratch();

  Scratch ownScratch_;  // stays empty unless the thread's scratch is taken
  Scratch& scratch_;
  std::vector<JSONValue>& elements_;
  std::vector<JSONObject::Member>& members_;
  std::vector<std::uint32_t>& order_;
  std::vector<Shape>& shapes_;
  std::string& buffer_;
};

}  // namespace rivok
