#include "RivokPlatform/Json/JSONFields.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace rivok {

namespace {

const JSONObject& objectOf(const JSONValue& value, std::string_view path) {
  if (const JSONObject* object = value.ifObject()) {
    return *object;
  }
  throw MapDecodeError(std::string(path), "expected an object { \u2026 }, found " + std::string(value.kindName()));
}

Double2 readPoint(const JSONValue& value, std::string_view path) { return JSONValue::point(value, path); }

std::string readString(const JSONValue& value, std::string_view path) { return JSONValue::string(value, path); }

}  // namespace

JSONFields::JSONFields(const JSONValue& value, std::string_view path)
    : object_(value), members_(&objectOf(object_, path)), path_(path), used_(members_->size(), false) {}

std::string JSONFields::at(std::string_view key) const {
  if (path_.empty()) {
    return std::string(key);
  }
  std::string out;
  out.reserve(path_.size() + 1 + key.size());
  out.append(path_).push_back('.');
  out.append(key);
  return out;
}

const JSONValue* JSONFields::take(std::string_view key) {
  // Members are sorted by key bytes, the order std::string_view compares in.
  const auto& members = members_->members();
  const auto it = std::lower_bound(members.begin(), members.end(), key,
                                   [](const JSONObject::Member& member, std::string_view wanted) {
                                     return std::string_view(member.first) < wanted;
                                   });
  if (it == members.end() || it->first != key) {
    return nullptr;
  }
  used_[static_cast<std::size_t>(it - members.begin())] = true;
  return it->second.isNull() ? nullptr : &it->second;
}

const JSONValue& JSONFields::require(std::string_view key) {
  if (const JSONValue* value = take(key)) {
    return *value;
  }
  throw MapDecodeError(at(key), "is missing (it's required)");
}

JSONValue JSONFields::need(std::string_view key) { return require(key); }

std::optional<JSONValue> JSONFields::value(std::string_view key) {
  if (const JSONValue* value = take(key)) {
    return *value;
  }
  return std::nullopt;
}

std::string JSONFields::string(std::string_view key) { return JSONValue::string(require(key), at(key)); }

std::optional<std::string> JSONFields::optString(std::string_view key) {
  if (const JSONValue* value = take(key)) {
    return JSONValue::string(*value, at(key));
  }
  return std::nullopt;
}

std::int64_t JSONFields::integer(std::string_view key) { return JSONValue::integer(require(key), at(key)); }

std::optional<std::int64_t> JSONFields::optInteger(std::string_view key) {
  if (const JSONValue* value = take(key)) {
    return JSONValue::integer(*value, at(key));
  }
  return std::nullopt;
}

double JSONFields::number(std::string_view key) { return JSONValue::number(require(key), at(key)); }

double JSONFields::number(std::string_view key, double defaultValue) {
  const JSONValue* value = take(key);
  return value == nullptr ? defaultValue : JSONValue::number(*value, at(key));
}

bool JSONFields::boolean(std::string_view key, bool defaultValue) {
  const JSONValue* value = take(key);
  return value == nullptr ? defaultValue : JSONValue::boolean(*value, at(key));
}

std::vector<std::string> JSONFields::strings(std::string_view key) { return optList(key, readString); }

Double2 JSONFields::point(std::string_view key) { return JSONValue::point(require(key), at(key)); }

std::vector<Double2> JSONFields::points(std::string_view key) { return list(key, readPoint); }

std::vector<Double2> JSONFields::optPoints(std::string_view key) { return optList(key, readPoint); }

std::vector<Double3> JSONFields::optPoints3(std::string_view key, bool& heights) {
  constexpr double reach = 1'000'000;
  return optList(key, [&heights](const JSONValue& item, std::string_view path) {
    const JSONValue::Array* numbers = item.ifArray();
    std::optional<double> coordinates[3];
    const std::size_t count = numbers != nullptr ? numbers->size() : 0;
    bool shaped = count == 2 || count == 3;
    for (std::size_t i = 0; shaped && i < count; ++i) {
      coordinates[i] = (*numbers)[i].ifNumber();
      shaped = coordinates[i].has_value();
    }
    if (!shaped) throw MapDecodeError(std::string(path), "a point is [x, y] or [x, y, height]");
    const double x = *coordinates[0];
    const double y = *coordinates[1];
    if (!(std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= reach && std::fabs(y) <= reach)) {
      throw MapDecodeError(std::string(path), "a point is within 1,000 km of the map's origin");
    }
    if (count == 3) heights = true;
    return Double3{x, y, count == 3 ? *coordinates[2] : 0.0};
  });
}

std::vector<std::string> JSONFields::unknownKeys() const {
  std::vector<std::string> keys;
  const auto& members = members_->members();
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (!used_[i]) {
      keys.push_back(members[i].first);
    }
  }
  return keys;
}

}  // namespace rivok
