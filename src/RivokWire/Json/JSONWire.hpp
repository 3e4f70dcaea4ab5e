#pragma once

// Game messages as JSON: one object, keys in ascending byte order, no white
// space, optionals left out, integers exact over the whole 64-bit range,
// doubles in the shortest text that reads back exactly, byte fields as padded
// Base64. Every node writes the same form, so signed bodies are reproducible.

#include <concepts>
#include <cstddef>
#include <optional>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

/// A game message that says whether its values lie within the limits every
/// receiver holds it to. Receivers decode, then drop what is not plausible.
template <class T>
concept Plausible = requires(const T& message) {
  { message.isPlausible() } -> std::same_as<bool>;
};

struct JSONWire {
  JSONWire() = delete;

  /// Bodies longer than this are refused before parsing; callers that read
  /// saved files through JSONWire pass a larger limit.
  static constexpr std::size_t defaultMaxBytes = 64 * 1024;

  /// The JSON form; empty when a value has none (a double that is not
  /// finite, a text that is not valid UTF-8), which no receiver decodes.
  template <class T>
  static Data encode(const T& value);

  /// The message, or nothing when the bytes are longer than `maxBytes`, are
  /// not one strict JSON object (repeated keys, bad UTF-8 and deep nesting
  /// refused), lack a required field, or hold a value of the wrong type, out
  /// of its integer range or outside its enumeration. Missing or null
  /// optionals are absent; unknown keys are ignored. Plausibility is the
  /// caller's next step.
  template <class T>
  static std::optional<T> decode(ByteView data, std::size_t maxBytes = defaultMaxBytes);
};

// Both are defined in RivokWire/Json/WireCodec.hpp and instantiated in the
// file that declares a message's fields; each message header declares its
// instantiations `extern`, so no other file compiles them again.

}  // namespace rivok
