#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// A bencoded value (the DHT's message encoding): an integer, a byte string,
/// a list or a dictionary with text keys. Values are immutable and copying
/// one shares its payload.
class BValue {
 public:
  /// `int` is a keyword, so the integer case is `integer`.
  enum class Kind : std::uint8_t { integer, bytes, list, dict };

  using List = std::vector<BValue>;
  /// Ordered by the keys' UTF-8 bytes as unsigned values (std::string's own
  /// order), which is the order the encoder writes.
  using Dict = std::map<std::string, BValue, std::less<>>;

  /// The deepest nesting the decoder reads: a value at depth 0 may hold
  /// containers up to this many deep, counting itself.
  static constexpr int maxDepth = 32;
  /// Byte strings must be shorter than this (2^20).
  static constexpr std::uint64_t maxStringLength = 1u << 20;

  /// The integer 0.
  BValue();
  static BValue integer(std::int64_t value);
  static BValue bytes(Data value);
  static BValue bytes(std::string_view value) { return bytes(toData(value)); }
  static BValue list(List value);
  static BValue dict(Dict value);

  Kind kind() const;
  /// The payload when the value is of that case, else nothing (null).
  std::optional<std::int64_t> asInteger() const;
  const Data* asBytes() const;
  const List* asList() const;
  const Dict* asDict() const;

  /// The value under `key` in a dictionary; nothing for a missing key and
  /// for every value that is not a dictionary.
  std::optional<BValue> operator[](std::string_view key) const;

  /// Appends the bencoding (dictionary keys sorted by their bytes).
  void encode(Data& out) const;
  Data encoded() const;

  /// Reads one value starting at `position` and leaves `position` after it;
  /// nothing when the input is refused (malformed, truncated, nested
  /// `maxDepth` deep, a string of 2^20 bytes or more). Bytes after the value
  /// are not looked at.
  static std::optional<BValue> decode(ByteView bytes, std::size_t& position, int depth = 0);
  /// A whole datagram from position 0.
  static std::optional<BValue> decode(ByteView bytes);

  friend bool operator==(const BValue& a, const BValue& b);

 private:
  struct Payload;
  explicit BValue(std::shared_ptr<const Payload> payload) : payload_(std::move(payload)) {}
  std::shared_ptr<const Payload> payload_;
};

}  // namespace rivok
