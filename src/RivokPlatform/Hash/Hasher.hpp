#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "RivokPlatform/Hash/RecordFields.hpp"
#include "RivokPlatform/Math/Double2.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

/// Feeds the fields of a record into one hash, in declaration order: an
/// optional feeds whether it is present and then its value, a list its length
/// and then its elements, and a negative zero hashes as zero.
class Hasher {
 public:
  void mix(std::size_t value) noexcept { state_ ^= value + 0x9e3779b97f4a7c15ULL + (state_ << 6) + (state_ >> 2); }
  void add(double value) noexcept { mix(std::hash<double>{}(value == 0 ? 0.0 : value)); }
  void add(std::int64_t value) noexcept { mix(std::hash<std::int64_t>{}(value)); }
  void add(bool value) noexcept { mix(value ? 1 : 2); }
  void add(std::string_view text) noexcept { mix(std::hash<std::string_view>{}(text)); }
  void add(const std::string& text) noexcept { add(std::string_view(text)); }
  void add(Double2 point) noexcept {
    add(point.x);
    add(point.y);
  }
  void add(Double3 point) noexcept {
    add(point.x);
    add(point.y);
    add(point.z);
  }
  template <class T>
  void add(const std::optional<T>& value) noexcept {
    add(value.has_value());
    if (value) add(*value);
  }
  template <class T, std::size_t N>
  void add(const std::array<T, N>& items) noexcept {
    for (const T& item : items) add(item);
  }
  template <class T>
  void add(const std::vector<T>& items) noexcept {
    mix(items.size());
    for (const T& item : items) add(item);
  }
  template <class K, class V>
  void add(const std::map<K, V>& items) noexcept {
    mix(items.size());
    for (const auto& [key, value] : items) {
      add(key);
      add(value);
    }
  }
  /// Enumerations with a table by their raw value (the stored text or
  /// number), other integers by value, records through their std::hash.
  template <class T>
  void add(const T& value) noexcept {
    if constexpr (TabledEnum<T>) {
      add(rawValue(value));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
      add(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
      mix(std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(value)));
    } else {
      mix(std::hash<T>{}(value));
    }
  }
  /// Every field of a record of `Count` fields, in declaration order (see
  /// tieFields: a wrong count does not compile).
  template <std::size_t Count, class T>
  void addFields(const T& record) noexcept {
    Hasher& self = *this;
    std::apply([&self](const auto&... field) { (self.add(field), ...); }, tieFields<Count>(record));
  }
  std::size_t value() const noexcept { return state_; }

 private:
  std::size_t state_ = 0;
};

/// The hash of a record from all of its `Count` fields: the same fields its
/// defaulted equality compares, so equal records hash alike and a field added
/// to the record without raising the count is a compile error.
template <std::size_t Count, class T>
std::size_t hashFields(const T& record) noexcept {
  Hasher hasher;
  hasher.addFields<Count>(record);
  return hasher.value();
}

}  // namespace rivok
