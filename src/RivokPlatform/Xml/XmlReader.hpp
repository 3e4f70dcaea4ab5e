#pragma once

// An event-driven XML reader over expat, for documents handed in from outside
// (workout files of other applications). It tells a handler of element starts,
// element ends and character data in document order and keeps nothing itself.
//
// Safety: no entity is ever fetched. A document that declares a parameter
// entity or an external entity is refused; the external DTD subset is not
// read; internal entities expand under expat's amplification guard, so a
// small document of nested entities fails quickly instead of filling memory.
// Only this folder includes expat.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

struct XmlAttribute {
  std::string_view name;
  std::string_view value;

  bool operator==(const XmlAttribute&) const = default;
};

/// Receives a document's events. Names, values and text are UTF-8 whatever
/// the document's own encoding; the views are valid only during the call.
/// Names are exactly as written (no namespace processing).
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  /// Attributes in document order.
  virtual void elementStart(std::string_view name, std::span<const XmlAttribute> attributes) = 0;
  virtual void elementEnd(std::string_view name) = 0;
  /// Character data; one run of text may come in several pieces.
  virtual void characters(std::string_view text) = 0;
};

/// Why a document was not read: expat's message, or the refusal of an entity,
/// and where the reader stood (line from 1, column from 0).
struct XmlError {
  std::string message;
  std::uint64_t line = 0;
  std::uint64_t column = 0;

  bool operator==(const XmlError&) const = default;
};

/// Reads the whole document, telling `handler` as it goes. Nothing when the
/// document is well formed and complete; otherwise the first error, after
/// which no more events come (those before it were already told). An
/// exception thrown by the handler stops the reading and is rethrown.
std::optional<XmlError> readXml(ByteView document, XmlHandler& handler);

}  // namespace rivok
