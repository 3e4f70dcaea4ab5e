#include "RivokPlatform/Json/JSONValue.hpp"

#include "RivokPlatform/Json/JSONNode.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <type_traits>

namespace rivok {

namespace {

std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t combine(std::uint64_t seed, std::uint64_t value) {
  return mix(seed + 0x9E3779B97F4A7C15ULL + value);
}

// A whole double of magnitude at most 2^64 as 64 bits, modulo 2^64 (two's
// complement for negatives). 2^64 itself wraps to 0.
std::uint64_t wholeBits(double value) {
  constexpr double twoTo63 = 9223372036854775808.0;
  if (value >= twoTo63) {
    // value - 2^63 is exact here (both lie within a factor of two).
    return static_cast<std::uint64_t>(value - twoTo63) + (std::uint64_t{1} << 63);
  }
  if (value >= 0) return static_cast<std::uint64_t>(value);
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

// std::string compares as unsigned bytes, which is the key order.
bool keyLess(const JSONObject::Member& a, const JSONObject::Member& b) { return a.first < b.first; }

}  // namespace

static_assert(sizeof(JSONValue) == 16, "a value is a kind and one scalar or node pointer");

void JSONValue::retain(Node* node) noexcept { node->refs.fetch_add(1, std::memory_order_relaxed); }

void JSONValue::release(Node* node, Kind kind) noexcept {
  // A count of 1 is ours alone: nobody else can be copying or dropping it.
  if (node->refs.load(std::memory_order_acquire) != 1 &&
      node->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) {
    return;
  }
  auto destroy = [](auto* typed) {
    using Typed = std::remove_pointer_t<decltype(typed)>;
    if (JSONNodeArena* arena = typed->arena) {
      typed->~Typed();
      arena->release();
    } else {
      delete typed;
    }
  };
  switch (kind) {
    case Kind::string: destroy(static_cast<NodeOf<std::string>*>(node)); break;
    case Kind::array: destroy(static_cast<NodeOf<Array>*>(node)); break;
    default: destroy(static_cast<NodeOf<Object>*>(node)); break;
  }
}

JSONValue JSONValue::fromBool(bool value) {
  JSONValue out(Kind::boolean);
  out.payload_.boolean = value;
  return out;
}

JSONValue JSONValue::fromNumber(double value) {
  JSONValue out(Kind::number);
  out.payload_.number = value;
  return out;
}

JSONValue JSONValue::fromString(std::string value) {
  Node* node = new NodeOf<std::string>(nullptr, std::move(value));
  JSONValue out(Kind::string);
  out.payload_.node = node;
  return out;
}

JSONValue JSONValue::fromArray(Array value) {
  Node* node = new NodeOf<Array>(nullptr, std::move(value));
  JSONValue out(Kind::array);
  out.payload_.node = node;
  return out;
}

JSONValue JSONValue::fromObject(Object value) {
  Node* node = new NodeOf<Object>(nullptr, std::move(value));
  JSONValue out(Kind::object);
  out.payload_.node = node;
  return out;
}

std::string_view JSONValue::kindName() const {
  switch (kind_) {
    case Kind::boolean: return "true or false";
    case Kind::number: return "a number";
    case Kind::string: return "a string";
    case Kind::array: return "a list [ \xE2\x80\xA6 ]";
    case Kind::object: return "an object { \xE2\x80\xA6 }";
    case Kind::null: break;
  }
  return "null";
}

std::optional<bool> JSONValue::ifBool() const {
  if (kind_ != Kind::boolean) return std::nullopt;
  return payload_.boolean;
}

std::optional<double> JSONValue::ifNumber() const {
  if (kind_ != Kind::number) return std::nullopt;
  return payload_.number;
}

const std::string* JSONValue::ifString() const {
  if (kind_ != Kind::string) return nullptr;
  return &static_cast<const NodeOf<std::string>*>(payload_.node)->payload;
}

const JSONValue::Array* JSONValue::ifArray() const {
  if (kind_ != Kind::array) return nullptr;
  return &static_cast<const NodeOf<Array>*>(payload_.node)->payload;
}

const JSONValue::Object* JSONValue::ifObject() const {
  if (kind_ != Kind::object) return nullptr;
  return &static_cast<const NodeOf<Object>*>(payload_.node)->payload;
}

void JSONValue::setIntegerText(bool inRange, bool negative, std::uint64_t magnitude) noexcept {
  integerForm_ = IntegerForm::outOfRange;
  if (!inRange) return;
  const std::uint64_t exact = negative ? ~magnitude + 1 : magnitude;
  const auto offset = static_cast<std::int64_t>(exact - wholeBits(payload_.number));
  // Always within 2^10 for the reader's correctly rounded doubles.
  if (offset < std::numeric_limits<std::int16_t>::min() ||
      offset > std::numeric_limits<std::int16_t>::max()) {
    return;
  }
  integerForm_ = IntegerForm::exact;
  integerOffset_ = static_cast<std::int16_t>(offset);
}

std::uint64_t JSONValue::exactBits() const noexcept {
  return wholeBits(payload_.number) + static_cast<std::uint64_t>(std::int64_t{integerOffset_});
}

bool JSONValue::isWrittenAsInteger() const {
  return kind_ == Kind::number && integerForm_ != IntegerForm::none;
}

std::optional<std::uint64_t> JSONValue::ifExactUnsigned() const {
  // The double has the exact value's sign; -0 reads as 0.
  if (kind_ != Kind::number || integerForm_ != IntegerForm::exact || payload_.number < 0) {
    return std::nullopt;
  }
  return exactBits();
}

std::optional<std::int64_t> JSONValue::ifExactSigned() const {
  if (kind_ != Kind::number || integerForm_ != IntegerForm::exact) return std::nullopt;
  constexpr auto maxSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::uint64_t bits = exactBits();
  if (payload_.number >= 0 && bits > maxSigned) return std::nullopt;
  return static_cast<std::int64_t>(bits);
}

bool JSONValue::operator==(const JSONValue& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::boolean: return payload_.boolean == other.payload_.boolean;
    case Kind::number: return payload_.number == other.payload_.number;
    case Kind::null: return true;
    default: break;
  }
  // Shared subtrees are equal without looking inside.
  if (payload_.node == other.payload_.node) return true;
  switch (kind_) {
    case Kind::string: return *ifString() == *other.ifString();
    case Kind::array: return *ifArray() == *other.ifArray();
    default: return *ifObject() == *other.ifObject();
  }
}

std::size_t JSONValue::hash() const {
  std::uint64_t h = mix(static_cast<std::uint64_t>(kind_) + 1);
  switch (kind_) {
    case Kind::boolean: return combine(h, payload_.boolean ? 1 : 0);
    case Kind::number:
      // 0 and -0 are equal, so they must hash alike.
      return combine(h, std::bit_cast<std::uint64_t>(payload_.number == 0 ? 0.0 : payload_.number));
    case Kind::string: return combine(h, std::hash<std::string>{}(*ifString()));
    case Kind::array: {
      const Array& items = *ifArray();
      h = combine(h, items.size());
      for (const JSONValue& item : items) h = combine(h, item.hash());
      return h;
    }
    case Kind::object: {
      // A sum of per-member hashes does not depend on the order of visiting.
      std::uint64_t sum = 0;
      const Object& object = *ifObject();
      for (const auto& [key, value] : object) {
        sum += mix(combine(std::hash<std::string>{}(key), value.hash()));
      }
      return combine(combine(h, object.size()), sum);
    }
    case Kind::null: break;
  }
  return h;
}

JSONObject::JSONObject(std::vector<Member> members) : members_(std::move(members)) {
  std::stable_sort(members_.begin(), members_.end(), keyLess);
  // Of each run of equal keys keep the last, which came latest in the input.
  auto out = members_.begin();
  for (auto it = members_.begin(); it != members_.end();) {
    auto last = it;
    while (std::next(last) != members_.end() && std::next(last)->first == it->first) ++last;
    if (out != last) *out = std::move(*last);
    ++out;
    it = std::next(last);
  }
  members_.erase(out, members_.end());
}

const JSONValue* JSONObject::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const Member& member, std::string_view k) { return member.first < k; });
  if (it == members_.end() || it->first != key) return nullptr;
  return &it->second;
}

void JSONObject::set(std::string key, JSONValue value) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const Member& member, const std::string& k) { return member.first < k; });
  if (it != members_.end() && it->first == key) {
    it->second = std::move(value);
  } else {
    members_.emplace(it, std::move(key), std::move(value));
  }
}

bool JSONObject::operator==(const JSONObject& other) const { return members_ == other.members_; }

namespace {
std::string describe(std::int64_t line, std::int64_t column, std::string_view message) {
  std::string text = "line " + formatInteger(line) + ", column " + formatInteger(column) + ": ";
  text += message;
  return text;
}
}  // namespace

JSONParseError::JSONParseError(std::int64_t line, std::int64_t column, std::string message)
    : std::runtime_error(describe(line, column, message)),
      line(line),
      column(column),
      message(std::move(message)) {}

std::string JSONParseError::description() const { return describe(line, column, message); }

}  // namespace rivok
