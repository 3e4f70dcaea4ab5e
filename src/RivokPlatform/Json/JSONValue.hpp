#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

class JSONValue;

/// A problem met while reading a JSON tree into a record: the JSON path of the
/// value in question (empty for the top level) and a short phrase.
class MapDecodeError : public std::runtime_error {
 public:
  MapDecodeError(std::string path, std::string message);
  std::string path;
  std::string message;
  /// "{path}: {message}", or the message alone for an empty path.
  std::string description() const;
};

class JSONObject;

/// The limits of one parse, each a positive count, and how a key written
/// twice in one object is taken.
struct JSONParseLimits {
  std::int64_t depth = 48;            // lists and objects open at one time
  std::int64_t values = 8'000'000;    // values in the whole file (keys are not values)
  std::int64_t stringBytes = 65'536;  // UTF-8 bytes of one string or key, escapes resolved
  /// A repeated key is a syntax error unless this is set; then its last value
  /// counts. Only readers of hand-edited files set it: whatever is hashed,
  /// signed or compared between peers must keep refusing repeated keys.
  bool lastRepeatedKeyWins = false;
};

/// A value of the strict JSON reader: immutable once built, and cheap to copy
/// (lists, objects and texts are shared, never copied).
class JSONValue {
 public:
  /// The six kinds, in this order.
  enum class Kind : std::uint8_t { boolean, number, string, array, object, null };
  using Array = std::vector<JSONValue>;
  using Object = JSONObject;

  using ParseLimits = JSONParseLimits;

  /// null.
  JSONValue() noexcept = default;
  // Copies share the list, object or text; a moved-from value is null.
  JSONValue(const JSONValue& other) noexcept
      : kind_(other.kind_),
        integerForm_(other.integerForm_),
        integerOffset_(other.integerOffset_),
        payload_(other.payload_) {
    if (holdsNode()) retain(payload_.node);
  }
  JSONValue(JSONValue&& other) noexcept
      : kind_(other.kind_),
        integerForm_(other.integerForm_),
        integerOffset_(other.integerOffset_),
        payload_(other.payload_) {
    other.kind_ = Kind::null;
  }
  JSONValue& operator=(const JSONValue& other) noexcept {
    JSONValue copy(other);
    return *this = std::move(copy);
  }
  JSONValue& operator=(JSONValue&& other) noexcept {
    if (this != &other) {
      JSONValue old(std::move(*this));
      kind_ = other.kind_;
      integerForm_ = other.integerForm_;
      integerOffset_ = other.integerOffset_;
      payload_ = other.payload_;
      other.kind_ = Kind::null;
    }
    return *this;
  }
  ~JSONValue() {
    if (holdsNode()) release(payload_.node, kind_);
  }

  static JSONValue null() { return JSONValue(); }
  static JSONValue fromBool(bool value);
  /// Callers hand in finite numbers only.
  static JSONValue fromNumber(double value);
  static JSONValue fromString(std::string value);
  static JSONValue fromArray(Array value);
  static JSONValue fromObject(Object value);

  /// Parses a whole document; throws JSONParseError. Callers check the file's
  /// own size limit before reading it.
  static JSONValue parse(ByteView bytes, const ParseLimits& limits = {});
  static JSONValue parse(std::string_view text, const ParseLimits& limits = {}) {
    return parse(asBytes(text), limits);
  }

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::null; }
  /// The phrase that names this kind in messages ("a number", "a list [ … ]").
  std::string_view kindName() const;

  // Payload access: nullptr / nothing when the value is of another kind.
  std::optional<bool> ifBool() const;
  std::optional<double> ifNumber() const;
  const std::string* ifString() const;
  const Array* ifArray() const;
  const Object* ifObject() const;

  // Exact integers. A number keeps its double as above; when the text wrote it
  // as a plain integer (an optional minus and digits, no fraction or
  // exponent), the reader also keeps its exact value, so 64-bit identifiers
  // survive where the double would round them. Numbers built by hand have no
  // integer text.
  /// Whether the parsed text was a plain integer, whatever its size.
  bool isWrittenAsInteger() const;
  /// The exact value of a plain integer from 0 to 2^64 - 1 ("-0" gives 0).
  std::optional<std::uint64_t> ifExactUnsigned() const;
  /// The exact value of a plain integer from -2^63 to 2^63 - 1.
  std::optional<std::int64_t> ifExactSigned() const;

  // Typed reading (throw MapDecodeError at `path` with the kind found).
  static double number(const JSONValue& value, std::string_view path);
  /// A whole number of magnitude at most 2^53.
  static std::int64_t integer(const JSONValue& value, std::string_view path);
  static std::string string(const JSONValue& value, std::string_view path);
  static bool boolean(const JSONValue& value, std::string_view path);
  static const Array& array(const JSONValue& value, std::string_view path);
  static Double2 point(const JSONValue& value, std::string_view path);
  static Double3 point3(const JSONValue& value, std::string_view path);
  /// Reads each element with `read(element, elementPath)`; the first error ends the list.
  template <class Reader>
  static auto list(const JSONValue& value, std::string_view path, Reader&& read)
      -> std::vector<decltype(read(value, std::string_view{}))>;
  /// "{path}[{index}]"
  static std::string elementPath(std::string_view path, std::size_t index);

  // Builders for the writers.
  static JSONValue num(double value);
  static JSONValue pt(Double2 point);
  static JSONValue pt3(Double3 point);
  static JSONValue pts(const std::vector<Double2>& points);
  static JSONValue strs(const std::vector<std::string>& texts);

  // Writers. Both order object keys by UTF-16 code units.
  /// RFC 8785 canonical bytes: no whitespace, minimal escapes, ECMAScript numbers.
  Data canonicalData() const;
  void writeCanonical(Data& out) const;
  /// Two-space indented text ending with one line feed.
  Data prettyData() const;
  void writePretty(Data& out, int depth) const;
  /// The ECMAScript text of a finite number; -0 gives "0".
  static std::string canonicalNumber(double value);

  /// Same kind and equal payloads; numbers compare as doubles (0 == -0).
  bool operator==(const JSONValue& other) const;
  /// Agrees with ==: 0 and -0 hash alike; an object's hash does not depend on
  /// member order.
  std::size_t hash() const;

 private:
  friend class JSONParser;
  // A text, list or object lives in a reference-counted node; a value is a
  // kind and either its scalar or one node pointer (16 bytes in all).
  struct Node;
  template <class T>
  struct NodeOf;
  union Payload {
    bool boolean;
    double number = 0;
    Node* node;
  };

  /// How the text of a parsed number was written.
  enum class IntegerForm : std::uint8_t { none, exact, outOfRange };

  explicit JSONValue(Kind kind) noexcept : kind_(kind) {}
  /// Marks a parsed number as written as a plain integer; `negative` and
  /// `magnitude` give its exact value when `inRange`.
  void setIntegerText(bool inRange, bool negative, std::uint64_t magnitude) noexcept;
  /// The exact value's 64 bits (two's complement), for the exact form only.
  std::uint64_t exactBits() const noexcept;
  bool holdsNode() const noexcept {
    return kind_ == Kind::string || kind_ == Kind::array || kind_ == Kind::object;
  }
  static void retain(Node* node) noexcept;
  static void release(Node* node, Kind kind) noexcept;

  Kind kind_ = Kind::null;
  // A plain integer keeps the double every reader knows and, in what would
  // be padding, how far its exact value lies from it: below 2^64 in
  // magnitude, an integer's nearest double is at most 2^10 away.
  IntegerForm integerForm_ = IntegerForm::none;
  std::int16_t integerOffset_ = 0;
  Payload payload_;
};

/// An object's members, held as one vector sorted by key bytes: compact, and
/// lookups are a binary search. Keys are compared by their bytes, without
/// Unicode normalisation. Iteration visits members in key-byte order; the
/// input's order is not kept.
class JSONObject {
 public:
  using Member = std::pair<std::string, JSONValue>;

  JSONObject() = default;
  /// Builds from members in any order; a later member with an existing key
  /// replaces the earlier one.
  explicit JSONObject(std::vector<Member> members);

  const JSONValue* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  /// Sets or replaces the key's value.
  void set(std::string key, JSONValue value);

  std::size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }
  auto begin() const { return members_.begin(); }
  auto end() const { return members_.end(); }
  const std::vector<Member>& members() const { return members_; }

  bool operator==(const JSONObject& other) const;

 private:
  friend class JSONParser;
  std::vector<Member> members_;  // sorted by key bytes, keys unique
};

/// The reader's refusal: where and why, in one sentence a map maker can act on.
class JSONParseError : public std::runtime_error {
 public:
  JSONParseError(std::int64_t line, std::int64_t column, std::string message);
  std::int64_t line;
  std::int64_t column;
  std::string message;
  /// "line {line}, column {column}: {message}"
  std::string description() const;
};

template <class Reader>
auto JSONValue::list(const JSONValue& value, std::string_view path, Reader&& read)
    -> std::vector<decltype(read(value, std::string_view{}))> {
  const Array& items = array(value, path);
  std::vector<decltype(read(value, std::string_view{}))> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string itemPath = elementPath(path, i);
    out.push_back(read(items[i], std::string_view(itemPath)));
  }
  return out;
}

/// Builds an object for the writers, leaving out fields that hold their default.
class JSONObjectBuilder {
 public:
  void set(std::string key, JSONValue value) { fields.set(std::move(key), std::move(value)); }
  /// Sets a string when the text is present; otherwise leaves the key as it was.
  void set(std::string key, const std::optional<std::string>& text);
  /// Sets a list when it has elements; otherwise leaves the key as it was.
  void setList(std::string key, std::vector<JSONValue> items);
  /// Sets a number unless it equals the default (-0 equals 0).
  void set(std::string key, double value, double defaultValue);
  JSONValue value() const { return JSONValue::fromObject(fields); }

  JSONObject fields;
};

}  // namespace rivok

template <>
struct std::hash<rivok::JSONValue> {
  std::size_t operator()(const rivok::JSONValue& value) const { return value.hash(); }
};
