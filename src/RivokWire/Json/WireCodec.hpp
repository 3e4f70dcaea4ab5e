#pragma once

// The field layer behind JSONWire. A message type declares its fields once,
// in declaration order, in the .cpp that instantiates its coding:
//
//   template <>
//   struct WireSchema<StartMsg> {
//     static constexpr auto fields =
//         std::make_tuple(wireField("race", &StartMsg::race), wireField("at", &StartMsg::at));
//   };
//   template Data JSONWire::encode(const StartMsg&);
//   template std::optional<StartMsg> JSONWire::decode(ByteView, std::size_t);
//
// and its header declares the same two instantiations `extern`. The member's
// C++ type says how it travels: std::optional (left out when absent; missing
// or null reads as absent), bool, integers (exact, range-checked), double,
// std::string (UTF-8), an enumeration with text raw values (exact match),
// Data (padded Base64), std::vector of any of these (a JSON array) and any
// type with a WireSchema of its own (a nested object).

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"
#include "RivokWire/Json/JSONWire.hpp"

namespace rivok {

/// Specialised by each message type with `static constexpr auto fields`, a
/// tuple of wireField entries in declaration order.
template <class T>
struct WireSchema;

template <class T, class M>
struct WireField {
  std::string_view key;
  M T::*member;
};

template <class T, class M>
constexpr WireField<T, M> wireField(std::string_view key, M T::*member) {
  return {key, member};
}

template <class T>
concept HasWireSchema = requires {
  WireSchema<T>::fields;
};

namespace wire_detail {

template <class T>
inline constexpr bool isOptional = false;
template <class T>
inline constexpr bool isOptional<std::optional<T>> = true;

template <class T>
inline constexpr bool isVector = false;
template <class T>
inline constexpr bool isVector<std::vector<T>> = true;

template <class T>
concept TextEnum = TabledEnum<T> && std::same_as<EnumRaw<T>, std::string_view>;

template <class>
inline constexpr bool unsupported = false;

/// Appends the JSON text; any value without one spoils the whole body.
class WireWriter {
 public:
  void raw(char c) { out_.push_back(static_cast<std::uint8_t>(c)); }
  /// A comma unless first, then the key and its colon.
  void key(std::string_view key, bool& first);
  /// Refuses text that is not valid UTF-8.
  void text(std::string_view text);
  void unsignedInteger(std::uint64_t value);
  void signedInteger(std::int64_t value);
  /// Refuses NaN and infinities.
  void real(double value);
  void boolean(bool value);
  void bytes(ByteView bytes);

  bool ok() const { return ok_; }
  Data take() { return ok_ ? std::move(out_) : Data{}; }

 private:
  Data out_;
  bool ok_ = true;
};

/// The strict reader behind every decode, after the size check.
std::optional<JSONValue> parseWireBody(ByteView data, std::size_t maxBytes);

// Field readers: false for the wrong JSON type or a value out of range.
bool readWireUnsigned(const JSONValue& value, std::uint64_t max, std::uint64_t& out);
bool readWireSigned(const JSONValue& value, std::int64_t min, std::int64_t max, std::int64_t& out);
bool readWireReal(const JSONValue& value, double& out);
bool readWireText(const JSONValue& value, std::string& out);
bool readWireBytes(const JSONValue& value, Data& out);

/// Keys are plain ASCII names, one per field, so they need no escaping and
/// byte order is their order.
template <class T>
consteval bool wireSchemaIsValid() {
  const auto keys = std::apply(
      [](const auto&... field) { return std::array<std::string_view, sizeof...(field)>{field.key...}; },
      WireSchema<T>::fields);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].empty()) return false;
    for (char c : keys[i]) {
      const bool plain =
          (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      if (!plain) return false;
    }
    for (std::size_t j = i + 1; j < keys.size(); ++j) {
      if (keys[i] == keys[j]) return false;
    }
  }
  return true;
}

/// Field positions in ascending key order.
template <class T>
consteval auto makeWireKeyOrder() {
  static_assert(wireSchemaIsValid<T>(), "wire keys must be unique plain ASCII names");
  const auto keys = std::apply(
      [](const auto&... field) { return std::array<std::string_view, sizeof...(field)>{field.key...}; },
      WireSchema<T>::fields);
  std::array<std::size_t, keys.size()> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  return order;
}

template <class T>
inline constexpr auto wireKeyOrder = makeWireKeyOrder<T>();

template <class T>
void writeWireObject(WireWriter& writer, const T& value);

template <class M>
void writeWireValue(WireWriter& writer, const M& value) {
  if constexpr (std::same_as<M, bool>) {
    writer.boolean(value);
  } else if constexpr (std::same_as<M, Data>) {
    writer.bytes(value);
  } else if constexpr (std::same_as<M, std::string>) {
    writer.text(value);
  } else if constexpr (TextEnum<M>) {
    writer.text(rawValue(value));
  } else if constexpr (std::unsigned_integral<M>) {
    writer.unsignedInteger(value);
  } else if constexpr (std::signed_integral<M>) {
    writer.signedInteger(value);
  } else if constexpr (std::same_as<M, double>) {
    writer.real(value);
  } else if constexpr (isVector<M>) {
    writer.raw('[');
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i != 0) writer.raw(',');
      writeWireValue(writer, value[i]);
    }
    writer.raw(']');
  } else if constexpr (HasWireSchema<M>) {
    writeWireObject(writer, value);
  } else {
    static_assert(unsupported<M>, "this field type has no wire form");
  }
}

template <class T, class M>
void writeWireMember(WireWriter& writer, const T& value, const WireField<T, M>& field, bool& first) {
  const M& member = value.*field.member;
  if constexpr (isOptional<M>) {
    if (!member) return;
    writer.key(field.key, first);
    writeWireValue(writer, *member);
  } else {
    writer.key(field.key, first);
    writeWireValue(writer, member);
  }
}

template <class T>
void writeWireObject(WireWriter& writer, const T& value) {
  writer.raw('{');
  bool first = true;
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    (writeWireMember(writer, value, std::get<wireKeyOrder<T>[K]>(WireSchema<T>::fields), first), ...);
  }
  (std::make_index_sequence<wireKeyOrder<T>.size()>{});
  writer.raw('}');
}

template <class T>
bool readWireObject(const JSONValue& json, T& out);

template <class M>
bool readWireValue(const JSONValue& json, M& out) {
  if constexpr (std::same_as<M, bool>) {
    const auto flag = json.ifBool();
    if (flag) out = *flag;
    return flag.has_value();
  } else if constexpr (std::same_as<M, Data>) {
    return readWireBytes(json, out);
  } else if constexpr (std::same_as<M, std::string>) {
    return readWireText(json, out);
  } else if constexpr (TextEnum<M>) {
    const std::string* text = json.ifString();
    if (text == nullptr) return false;
    const auto value = enumFromRaw<M>(std::string_view(*text));
    if (value) out = *value;
    return value.has_value();
  } else if constexpr (std::unsigned_integral<M>) {
    std::uint64_t value = 0;
    if (!readWireUnsigned(json, std::numeric_limits<M>::max(), value)) return false;
    out = static_cast<M>(value);
    return true;
  } else if constexpr (std::signed_integral<M>) {
    std::int64_t value = 0;
    if (!readWireSigned(json, std::numeric_limits<M>::min(), std::numeric_limits<M>::max(), value)) {
      return false;
    }
    out = static_cast<M>(value);
    return true;
  } else if constexpr (std::same_as<M, double>) {
    return readWireReal(json, out);
  } else if constexpr (isVector<M>) {
    const JSONValue::Array* items = json.ifArray();
    if (items == nullptr) return false;
    M values;
    values.reserve(items->size());
    for (const JSONValue& item : *items) {
      typename M::value_type value{};
      if (!readWireValue(item, value)) return false;
      values.push_back(std::move(value));
    }
    out = std::move(values);
    return true;
  } else if constexpr (HasWireSchema<M>) {
    return readWireObject(json, out);
  } else {
    static_assert(unsupported<M>, "this field type has no wire form");
  }
}

template <class T, class M>
bool readWireMember(const JSONObject& object, T& out, const WireField<T, M>& field) {
  const JSONValue* found = object.find(field.key);
  if constexpr (isOptional<M>) {
    if (found == nullptr || found->isNull()) {
      (out.*field.member).reset();
      return true;
    }
    typename M::value_type value{};
    if (!readWireValue(*found, value)) return false;
    out.*field.member = std::move(value);
    return true;
  } else {
    return found != nullptr && readWireValue(*found, out.*field.member);
  }
}

template <class T>
bool readWireObject(const JSONValue& json, T& out) {
  const JSONObject* object = json.ifObject();
  if (object == nullptr) return false;
  return std::apply([&](const auto&... field) { return (readWireMember(*object, out, field) && ...); },
                    WireSchema<T>::fields);
}

template <class M>
void hashWireValue(Hasher& hasher, const M& value) {
  if constexpr (isOptional<M>) {
    hasher.add(value.has_value());
    if (value) hashWireValue(hasher, *value);
  } else if constexpr (std::same_as<M, bool>) {
    hasher.add(value);
  } else if constexpr (std::same_as<M, Data>) {
    hasher.add(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
  } else if constexpr (std::same_as<M, std::string>) {
    hasher.add(std::string_view(value));
  } else if constexpr (std::is_enum_v<M>) {
    hasher.mix(static_cast<std::size_t>(value));
  } else if constexpr (std::integral<M>) {
    hasher.mix(std::hash<M>{}(value));
  } else if constexpr (std::same_as<M, double>) {
    hasher.add(value);  // -0 as 0, as equality has it
  } else if constexpr (isVector<M>) {
    hasher.mix(value.size());
    for (const auto& item : value) hashWireValue(hasher, item);
  } else if constexpr (HasWireSchema<M>) {
    std::apply([&](const auto&... field) { (hashWireValue(hasher, value.*field.member), ...); },
               WireSchema<M>::fields);
  } else {
    static_assert(unsupported<M>, "this field type has no wire form");
  }
}

}  // namespace wire_detail

/// Every field, in declaration order, for the message's std::hash.
template <class T>
std::size_t wireHash(const T& value) {
  Hasher hasher;
  wire_detail::hashWireValue(hasher, value);
  return hasher.value();
}

// Not inline: a message header's `extern` declaration then keeps other files
// from compiling them for that message.
template <class T>
Data JSONWire::encode(const T& value) {
  wire_detail::WireWriter writer;
  wire_detail::writeWireObject(writer, value);
  return writer.take();
}

template <class T>
std::optional<T> JSONWire::decode(ByteView data, std::size_t maxBytes) {
  const auto root = wire_detail::parseWireBody(data, maxBytes);
  if (!root) return std::nullopt;
  T value{};
  if (!wire_detail::readWireObject(*root, value)) return std::nullopt;
  return value;
}

}  // namespace rivok
