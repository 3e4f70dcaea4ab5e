#pragma once

#include <string>
#include <utility>
#include <vector>

#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok::testing {

/// Short builders for the JSON values that tests write out by hand.
inline JSONValue num(double value) {
  return JSONValue::fromNumber(value);
}
inline JSONValue str(std::string text) {
  return JSONValue::fromString(std::move(text));
}
inline JSONValue arr(JSONValue::Array items) {
  return JSONValue::fromArray(std::move(items));
}
inline JSONValue obj(std::vector<JSONObject::Member> members) {
  return JSONValue::fromObject(JSONObject(std::move(members)));
}

}  // namespace rivok::testing
