#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

/// Reads one JSON object's fields by key, naming every problem by its JSON
/// path. A null value counts as absent everywhere. Every reader marks its key
/// as asked for, present or not, so that unknownKeys() afterwards lists
/// exactly the keys nobody asked for. Failures throw MapDecodeError.
class JSONFields {
 public:
  /// Throws "expected an object { … }, found {kind}" at `path` for any other
  /// kind. Takes a view so that element readers can pass their path as given.
  JSONFields(const JSONValue& value, std::string_view path);

  /// The object's own path.
  const std::string& path() const { return path_; }
  /// The field's path: the key alone at the top level, else path + "." + key.
  /// Does not mark the key.
  std::string at(std::string_view key) const;

  /// The value; "is missing (it's required)" when absent.
  JSONValue need(std::string_view key);
  /// The value, or nothing when absent. Never throws.
  std::optional<JSONValue> value(std::string_view key);

  std::string string(std::string_view key);
  std::optional<std::string> optString(std::string_view key);
  std::int64_t integer(std::string_view key);
  std::optional<std::int64_t> optInteger(std::string_view key);
  double number(std::string_view key);
  double number(std::string_view key, double defaultValue);
  bool boolean(std::string_view key, bool defaultValue);
  /// A list of texts; absent gives the empty list.
  std::vector<std::string> strings(std::string_view key);
  Double2 point(std::string_view key);
  std::vector<Double2> points(std::string_view key);
  /// As points, but absent gives the empty list.
  std::vector<Double2> optPoints(std::string_view key);
  /// Points [x, y] or [x, y, height] (a missing height is 0), x and y finite
  /// and within 1,000 km of the origin; absent gives the empty list. Sets
  /// `heights` when any point had three numbers and leaves it alone otherwise.
  std::vector<Double3> optPoints3(std::string_view key, bool& heights);

  /// Reads each element with `read(element, elementPath)`; required.
  template <class Reader>
  auto list(std::string_view key, Reader&& read)
      -> decltype(JSONValue::list(std::declval<const JSONValue&>(), std::string_view{}, read));
  /// As list, but absent gives the empty list.
  template <class Reader>
  auto optList(std::string_view key, Reader&& read)
      -> decltype(JSONValue::list(std::declval<const JSONValue&>(), std::string_view{}, read));

  /// The object's keys that no reader asked for, ascending by code point
  /// (byte order of their UTF-8). Does not mark them.
  std::vector<std::string> unknownKeys() const;

 private:
  /// Marks the key; the value when present and not null, else nullptr.
  const JSONValue* take(std::string_view key);
  /// As take, but throws the missing-field error instead of giving nullptr.
  const JSONValue& require(std::string_view key);

  JSONValue object_;           // holds the shared tree, so the pointer below stays valid
  const JSONObject* members_;  // never null
  std::string path_;
  std::vector<bool> used_;     // one flag per member; keys absent from the object need none
};

template <class Reader>
auto JSONFields::list(std::string_view key, Reader&& read)
    -> decltype(JSONValue::list(std::declval<const JSONValue&>(), std::string_view{}, read)) {
  const JSONValue& items = require(key);
  return JSONValue::list(items, at(key), read);
}

template <class Reader>
auto JSONFields::optList(std::string_view key, Reader&& read)
    -> decltype(JSONValue::list(std::declval<const JSONValue&>(), std::string_view{}, read)) {
  const JSONValue* items = take(key);
  if (items == nullptr) {
    return {};
  }
  return JSONValue::list(*items, at(key), read);
}

}  // namespace rivok
