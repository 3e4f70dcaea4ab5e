#pragma once

#include <nlohmann/json.hpp>

#include "RivokPlatform/Storage/JsonRecordFwd.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"
#include "RivokPlatform/Text/Utf8.hpp"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rivok {

/// Typed reads of one JSON object. Rules:
/// - integers are exact over the whole int64 and uint64 ranges; a number
///   written with a fraction or exponent is accepted for an integer only when
///   its value is integral and fits the asked type (so 3.0 reads as 3, 3.5 and
///   1e30 are errors); an integer that does not fit the asked type is an error;
/// - a real accepts any JSON number (integers are widened);
/// - Booleans, text and lists of text accept only their own JSON type.
/// The reader keeps a reference to `object`, which must outlive it.
class RecordReader {
 public:
  /// `context` prefixes field names in messages ("profile" -> "profile.ftp").
  /// Throws RecordError when `object` is not a JSON object.
  RecordReader(const Json& object, std::string context);
  // The reader only refers to its object, so a temporary would dangle.
  RecordReader(Json&& object, std::string context) = delete;

  const std::string& context() const noexcept { return context_; }
  const Json& json() const noexcept { return object_; }
  /// The name used for `key` in messages.
  std::string pathOf(std::string_view key) const;

  /// Present and not null.
  bool has(std::string_view key) const;
  /// The raw value, or nullptr when missing or null.
  const Json* find(std::string_view key) const;

  /// Supported T: bool, std::string, double, float, any other integral type,
  /// std::vector<std::string>.
  template <class T>
  T get(std::string_view key, T fallback, FieldMode mode = FieldMode::strict) const {
    auto value = optional<T>(key, mode);
    return value ? std::move(*value) : std::move(fallback);
  }

  /// Nothing when missing or null (or, leniently, of the wrong type).
  template <class T>
  std::optional<T> optional(std::string_view key, FieldMode mode = FieldMode::strict) const {
    const Json* value = find(key);
    if (value == nullptr) return std::nullopt;
    return convert<T>(*value, key, mode);
  }

  /// Throws RecordError when the field is missing, null or of the wrong type.
  template <class T>
  T require(std::string_view key) const {
    auto value = optional<T>(key, FieldMode::strict);
    if (!value) fail(key, "missing");
    return std::move(*value);
  }

  /// A stored enumeration, by its raw text: nothing when the field is missing
  /// or null; when it is not text or names no case, throws RecordError
  /// ("unknown value \"x\"") or, leniently, gives nothing. The one way records
  /// read their enumerations.
  template <TabledEnum E>
    requires std::same_as<EnumRaw<E>, std::string_view>
  std::optional<E> optionalCase(std::string_view key, FieldMode mode = FieldMode::strict) const {
    const auto raw = optional<std::string>(key, mode);
    if (!raw) return std::nullopt;
    if (auto value = enumFromRaw<E>(std::string_view(*raw))) return *value;
    if (mode == FieldMode::lenient) return std::nullopt;
    fail(key, "unknown value \"" + *raw + "\"");
  }

  /// A stored enumeration coded as its number: as above, with a number that
  /// names no case reported as "unknown value 11".
  template <TabledEnum E>
    requires std::integral<EnumRaw<E>>
  std::optional<E> optionalCase(std::string_view key, FieldMode mode = FieldMode::strict) const {
    const auto raw = optional<EnumRaw<E>>(key, mode);
    if (!raw) return std::nullopt;
    if (auto value = enumFromRaw<E>(*raw)) return *value;
    if (mode == FieldMode::lenient) return std::nullopt;
    fail(key, "unknown value " + std::to_string(+*raw));
  }

  /// As optionalCase, and a missing or null field throws too.
  template <TabledEnum E>
  E requireCase(std::string_view key) const {
    if (auto value = optionalCase<E>(key)) return *value;
    fail(key, "missing");
  }

  /// The case the field names, or `fallback` when it is missing, null, not
  /// text or names no case: for fields whose record survives without them.
  template <TabledEnum E>
  E lenientCase(std::string_view key, E fallback) const {
    return optionalCase<E>(key, FieldMode::lenient).value_or(fallback);
  }

  /// A nested object as a reader whose context is this field's path. Throws
  /// when missing, null or not an object.
  RecordReader object(std::string_view key) const;
  /// Nothing when missing or null; strict/lenient as for other fields.
  std::optional<RecordReader> optionalObject(std::string_view key,
                                             FieldMode mode = FieldMode::strict) const;

  [[noreturn]] void fail(std::string_view key, std::string_view problem) const;

 private:
  template <class T>
  std::optional<T> convert(const Json& value, std::string_view key, FieldMode mode) const {
    if constexpr (std::is_same_v<T, bool>) {
      return readBool(value, key, mode);
    } else if constexpr (std::is_same_v<T, std::string>) {
      return readText(value, key, mode);
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
      return readTextList(value, key, mode);
    } else if constexpr (std::is_same_v<T, double>) {
      return readReal(value, key, mode);
    } else if constexpr (std::is_same_v<T, float>) {
      auto real = readReal(value, key, mode);
      if (!real) return std::nullopt;
      return static_cast<float>(*real);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
      auto wide = readInt64(value, key, mode);
      if (!wide) return std::nullopt;
      if (*wide < std::numeric_limits<T>::min() || *wide > std::numeric_limits<T>::max()) {
        return outOfRange<T>(key, mode);
      }
      return static_cast<T>(*wide);
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
      auto wide = readUInt64(value, key, mode);
      if (!wide) return std::nullopt;
      if (*wide > std::numeric_limits<T>::max()) return outOfRange<T>(key, mode);
      return static_cast<T>(*wide);
    } else {
      static_assert(sizeof(T) == 0, "RecordReader cannot read this type");
    }
  }

  template <class T>
  std::optional<T> outOfRange(std::string_view key, FieldMode mode) const {
    if (mode == FieldMode::lenient) return std::nullopt;
    fail(key, "integer out of range");
  }

  std::optional<bool> readBool(const Json& value, std::string_view key, FieldMode mode) const;
  std::optional<std::string> readText(const Json& value, std::string_view key,
                                      FieldMode mode) const;
  std::optional<std::vector<std::string>> readTextList(const Json& value, std::string_view key,
                                                       FieldMode mode) const;
  std::optional<double> readReal(const Json& value, std::string_view key, FieldMode mode) const;
  std::optional<std::int64_t> readInt64(const Json& value, std::string_view key,
                                        FieldMode mode) const;
  std::optional<std::uint64_t> readUInt64(const Json& value, std::string_view key,
                                          FieldMode mode) const;

  const Json& object_;
  std::string context_;
};

/// Builds one JSON object. Numbers that are NaN or infinite are refused with
/// RecordError: they have no JSON form and must never reach a file.
class RecordWriter {
 public:
  explicit RecordWriter(std::string context = {});

  template <std::integral T>
    requires(!std::same_as<T, bool>)
  RecordWriter& putInteger(std::string_view key, T value) {
    if constexpr (std::is_signed_v<T>) {
      object_[std::string(key)] = static_cast<std::int64_t>(value);
    } else {
      object_[std::string(key)] = static_cast<std::uint64_t>(value);
    }
    return *this;
  }
  RecordWriter& putNumber(std::string_view key, double value);
  RecordWriter& putBool(std::string_view key, bool value);
  RecordWriter& putText(std::string_view key, std::string_view value);
  RecordWriter& putTextList(std::string_view key, const std::vector<std::string>& value);
  /// Any JSON value, checked for NaN and infinity throughout.
  RecordWriter& putJson(std::string_view key, Json value);

  const Json& json() const& noexcept { return object_; }
  Json take() && { return std::move(object_); }

 private:
  std::string context_;
  Json object_ = Json::object();
};

/// Stores a finite number under `key`; throws RecordError naming the key otherwise.
void putNumber(Json& object, std::string_view key, double value);

/// Throws RecordError when any number inside `value` is NaN or infinite.
void requireFiniteNumbers(const Json& value, std::string_view context = {});

/// JSON text for `value`: compact when `indent` is negative. Throws
/// RecordError for NaN or infinity anywhere in the value and for text that is
/// not valid UTF-8, instead of writing null or replacement characters.
std::string dumpJson(const Json& value, int indent = -1);

/// Parses one JSON text. Throws RecordError for any syntax error, invalid
/// UTF-8, numbers too large to be finite, and nesting deeper than `maxDepth`.
Json parseJson(std::string_view text, std::size_t maxDepth = 256);

}  // namespace rivok
