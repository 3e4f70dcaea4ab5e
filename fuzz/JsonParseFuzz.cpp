// Fuzzes the strict JSON reader. Every input is read under tight limits and
// under the defaults. A refusal must name a position inside the input; an
// accepted document must equal itself, hash stably, survive the record coder's
// form, read the same under looser limits, and be JSON that nlohmann accepts
// with the same value.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "RivokPlatform/Json/JSONNlohmann.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

std::optional<rivok::JSONValue> parse(rivok::ByteView bytes, const rivok::JSONParseLimits& limits) {
  try {
    return rivok::JSONValue::parse(bytes, limits);
  } catch (const rivok::JSONParseError& error) {
    const auto lineFeeds = std::count(bytes.begin(), bytes.end(), std::uint8_t{'\n'});
    require(error.line >= 1 && error.line <= lineFeeds + 1);
    require(error.column >= 1 && error.column <= static_cast<std::int64_t>(bytes.size()) + 1);
    require(!error.message.empty());
    // A NUL byte shows as itself in "unexpected character", so compare as C text.
    require(std::strcmp(error.description().c_str(), error.what()) == 0);
    return std::nullopt;
  }
}

void checkAccepted(const rivok::JSONValue& value, rivok::ByteView bytes) {
  const rivok::JSONValue copy = value;
  require(value == value);
  require(copy == value);
  require(copy.hash() == value.hash());
  require(rivok::fromNlohmann(rivok::toNlohmann(value)) == value);

  // Everything the reader accepts is JSON; its value must agree with another
  // parser's (numbers compare as doubles, so -0 and 0 agree).
  nlohmann::ordered_json other;
  try {
    other = nlohmann::ordered_json::parse(bytes.begin(), bytes.end());
  } catch (const nlohmann::json::exception&) {
    std::abort();
  }
  require(rivok::fromNlohmann(other) == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rivok::ByteView bytes(data, size);
  const std::optional<rivok::JSONValue> tight = parse(bytes, rivok::JSONParseLimits{4, 64, 16});
  std::optional<rivok::JSONValue> loose = parse(bytes, rivok::JSONParseLimits{});
  if (tight) {
    require(loose.has_value() && *loose == *tight);
  }
  // Taking a repeated key's last value accepts more, never less, and changes
  // nothing in a document without repeats.
  rivok::JSONParseLimits lastWins;
  lastWins.lastRepeatedKeyWins = true;
  const std::optional<rivok::JSONValue> relaxed = parse(bytes, lastWins);
  if (loose) require(relaxed.has_value() && *relaxed == *loose);
  if (relaxed) checkAccepted(*relaxed, bytes);
  if (!loose) return 0;
  checkAccepted(*loose, bytes);

  // A subtree outlives the rest of its tree.
  rivok::JSONValue part;
  if (const auto* items = loose->ifArray(); items != nullptr && !items->empty()) {
    part = items->back();
  } else if (const auto* object = loose->ifObject(); object != nullptr && !object->empty()) {
    part = object->members().back().second;
  }
  const std::size_t hash = part.hash();
  loose.reset();
  require(part == part && part.hash() == hash);
  return 0;
}
