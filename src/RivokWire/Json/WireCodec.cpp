#include "RivokWire/Json/WireCodec.hpp"

#include <algorithm>
#include <cmath>

#include "RivokPlatform/Encoding/Base64.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok::wire_detail {

namespace {

void appendText(Data& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

void WireWriter::key(std::string_view key, bool& first) {
  if (!first) raw(',');
  first = false;
  // Keys are plain ASCII names (checked where the fields are declared).
  raw('"');
  appendText(out_, key);
  raw('"');
  raw(':');
}

void WireWriter::text(std::string_view text) {
  if (!isValidUtf8(text)) {
    ok_ = false;
    return;
  }
  // The canonical writer's string form: JSON's escapes, nothing more.
  JSONValue::fromString(std::string(text)).writeCanonical(out_);
}

void WireWriter::unsignedInteger(std::uint64_t value) {
  appendText(out_, formatInteger(value));
}

void WireWriter::signedInteger(std::int64_t value) {
  appendText(out_, formatInteger(value));
}

void WireWriter::real(double value) {
  if (!std::isfinite(value)) {
    ok_ = false;
    return;
  }
  // Shortest text that reads back to the same double, "-0" included.
  appendText(out_, formatShortest(value));
}

void WireWriter::boolean(bool value) {
  appendText(out_, value ? "true" : "false");
}

void WireWriter::bytes(ByteView bytes) {
  raw('"');
  appendText(out_, base64(bytes));
  raw('"');
}

std::optional<JSONValue> parseWireBody(ByteView data, std::size_t maxBytes) {
  if (data.size() > maxBytes) return std::nullopt;
  JSONParseLimits limits;
  // No string can be longer than the body that holds it.
  limits.stringBytes =
      std::max(limits.stringBytes,
               narrowCast<std::int64_t>(maxBytes).value_or(std::numeric_limits<std::int64_t>::max()));
  try {
    return JSONValue::parse(data, limits);
  } catch (const JSONParseError&) {
    return std::nullopt;
  }
}

bool readWireUnsigned(const JSONValue& value, std::uint64_t max, std::uint64_t& out) {
  std::optional<std::uint64_t> whole = value.ifExactUnsigned();
  if (!whole) {
    // A plain integer without an exact unsigned value is negative or too big.
    if (value.isWrittenAsInteger()) return false;
    const auto number = value.ifNumber();
    if (!number) return false;
    whole = checkedCast<std::uint64_t>(*number);
  }
  if (!whole || *whole > max) return false;
  out = *whole;
  return true;
}

bool readWireSigned(const JSONValue& value, std::int64_t min, std::int64_t max, std::int64_t& out) {
  std::optional<std::int64_t> whole = value.ifExactSigned();
  if (!whole) {
    if (value.isWrittenAsInteger()) return false;
    const auto number = value.ifNumber();
    if (!number) return false;
    whole = checkedCast<std::int64_t>(*number);
  }
  if (!whole || *whole < min || *whole > max) return false;
  out = *whole;
  return true;
}

bool readWireReal(const JSONValue& value, double& out) {
  const auto number = value.ifNumber();
  if (number) out = *number;
  return number.has_value();
}

bool readWireText(const JSONValue& value, std::string& out) {
  const std::string* text = value.ifString();
  if (text != nullptr) out = *text;
  return text != nullptr;
}

bool readWireBytes(const JSONValue& value, Data& out) {
  const std::string* text = value.ifString();
  if (text == nullptr) return false;
  auto bytes = dataFromBase64(*text);
  if (!bytes) return false;
  out = std::move(*bytes);
  return true;
}

}  // namespace rivok::wire_detail
