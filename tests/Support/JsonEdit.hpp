#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok::testing {

namespace json_edit_detail {

inline JSONValue editedAt(const JSONValue& node, const std::vector<std::string>& keys, std::size_t i,
                          const std::optional<JSONValue>& value) {
  const std::string& key = keys[i];
  const bool last = i + 1 == keys.size();
  if (const JSONValue::Array* items = node.ifArray()) {
    JSONValue::Array copy = *items;
    const std::size_t index = std::stoul(key);
    if (!last) {
      copy[index] = editedAt(copy[index], keys, i + 1, value);
    } else if (!value) {
      copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(index));
    } else if (index == copy.size()) {
      copy.push_back(*value);
    } else {
      copy[index] = *value;
    }
    return JSONValue::fromArray(std::move(copy));
  }
  std::vector<JSONObject::Member> members;
  if (const JSONObject* object = node.ifObject()) members = object->members();
  auto it = std::find_if(members.begin(), members.end(),
                         [&key](const auto& member) { return member.first == key; });
  if (!last) {
    JSONValue child = it != members.end() ? it->second : JSONValue();
    JSONValue edited = editedAt(child, keys, i + 1, value);
    if (it != members.end()) {
      it->second = std::move(edited);
    } else {
      members.emplace_back(key, std::move(edited));
    }
  } else if (!value) {
    if (it != members.end()) members.erase(it);
  } else if (it != members.end()) {
    it->second = *value;
  } else {
    members.emplace_back(key, *value);
  }
  return JSONValue::fromObject(JSONObject(std::move(members)));
}

}  // namespace json_edit_detail

/// A copy of `root` whose value at `path` ("a.b.0.c": keys joined by dots,
/// digits index lists, one past the end appends) is replaced by the JSON
/// text `json`, or removed when `json` is empty.
inline JSONValue edited(const JSONValue& root, std::string_view path, std::string_view json) {
  std::vector<std::string> keys;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = path.find('.', start);
    keys.emplace_back(
        path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  const std::optional<JSONValue> value =
      json.empty() ? std::nullopt : std::optional<JSONValue>(JSONValue::parse(json));
  return json_edit_detail::editedAt(root, keys, 0, value);
}

/// The value's canonical JSON text.
inline std::string jsonText(const JSONValue& value) {
  const Data bytes = value.canonicalData();
  return std::string(bytes.begin(), bytes.end());
}

/// The MapDecodeError that `read` throws; a failed expectation when it throws none.
inline MapDecodeError decodeRefusal(const std::function<void()>& read) {
  try {
    read();
  } catch (const MapDecodeError& error) {
    return error;
  }
  return MapDecodeError("(no error)", "(no error)");
}

}  // namespace rivok::testing
