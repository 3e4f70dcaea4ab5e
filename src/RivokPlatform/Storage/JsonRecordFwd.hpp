#pragma once

// The names a stored record's header needs to declare its toJson/fromJson,
// without nlohmann/json.hpp: value headers include this one, and only the
// files that read or build JSON include JsonRecord.hpp.

#include <nlohmann/json_fwd.hpp>

#include <stdexcept>

namespace rivok {

/// Stored records keep their keys in the order they were written.
using Json = nlohmann::ordered_json;

/// A stored record that cannot be read or written. The message names the
/// field, e.g. "profile.ftp: expected an integer".
class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// How a present field of the wrong type is treated. A missing or null field
/// always takes its default.
enum class FieldMode {
  /// Wrong type throws RecordError naming the field.
  strict,
  /// Wrong type takes the default, for fields whose record survives without them.
  lenient,
};

class RecordReader;
class RecordWriter;

}  // namespace rivok
