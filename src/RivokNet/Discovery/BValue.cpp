#include "RivokNet/Discovery/BValue.hpp"

#include <utility>
#include <variant>

namespace rivok {

struct BValue::Payload {
  std::variant<std::int64_t, Data, List, Dict> value;
};

namespace {

// Keys are text: each ill-formed UTF-8 sequence (its maximal subpart, as the
// Unicode standard recommends) becomes one U+FFFD, so a key is never refused.
std::string bencodeKeyText(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    std::size_t need = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    std::size_t length = 1;
    while (length <= need && i + length < bytes.size()) {
      const std::uint8_t next = bytes[i + length];
      const bool fits = length == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
      if (!fits) break;
      ++length;
    }
    if (need > 0 && length == need + 1) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), length);
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i += length;
  }
  return out;
}

void appendDecimal(Data& out, std::uint64_t magnitude) {
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) out.push_back(static_cast<std::uint8_t>(digits[--count]));
}

void appendString(Data& out, ByteView bytes) {
  appendDecimal(out, bytes.size());
  out.push_back(':');
  out.insert(out.end(), bytes.begin(), bytes.end());
}

bool isDigit(std::uint8_t byte) {
  return byte >= '0' && byte <= '9';
}

}  // namespace

BValue::BValue() : BValue(integer(0)) {}

BValue BValue::integer(std::int64_t value) {
  return BValue(std::make_shared<const Payload>(Payload{value}));
}
BValue BValue::bytes(Data value) {
  return BValue(std::make_shared<const Payload>(Payload{std::move(value)}));
}
BValue BValue::list(List value) {
  return BValue(std::make_shared<const Payload>(Payload{std::move(value)}));
}
BValue BValue::dict(Dict value) {
  return BValue(std::make_shared<const Payload>(Payload{std::move(value)}));
}

BValue::Kind BValue::kind() const {
  return static_cast<Kind>(payload_->value.index());
}

std::optional<std::int64_t> BValue::asInteger() const {
  if (const auto* value = std::get_if<std::int64_t>(&payload_->value)) return *value;
  return std::nullopt;
}
const Data* BValue::asBytes() const {
  return std::get_if<Data>(&payload_->value);
}
const BValue::List* BValue::asList() const {
  return std::get_if<List>(&payload_->value);
}
const BValue::Dict* BValue::asDict() const {
  return std::get_if<Dict>(&payload_->value);
}

std::optional<BValue> BValue::operator[](std::string_view key) const {
  const Dict* dict = asDict();
  if (dict == nullptr) return std::nullopt;
  auto found = dict->find(key);
  if (found == dict->end()) return std::nullopt;
  return found->second;
}

bool operator==(const BValue& a, const BValue& b) {
  return a.payload_ == b.payload_ || a.payload_->value == b.payload_->value;
}

void BValue::encode(Data& out) const {
  switch (kind()) {
    case Kind::integer: {
      const std::int64_t value = *asInteger();
      out.push_back('i');
      // The magnitude in unsigned arithmetic: -2^63 has no signed negation.
      if (value < 0) {
        out.push_back('-');
        appendDecimal(out, 0 - static_cast<std::uint64_t>(value));
      } else {
        appendDecimal(out, static_cast<std::uint64_t>(value));
      }
      out.push_back('e');
      return;
    }
    case Kind::bytes:
      appendString(out, *asBytes());
      return;
    case Kind::list:
      out.push_back('l');
      for (const BValue& element : *asList()) element.encode(out);
      out.push_back('e');
      return;
    case Kind::dict:
      out.push_back('d');
      for (const auto& [key, value] : *asDict()) {
        appendString(out, rivok::asBytes(key));
        value.encode(out);
      }
      out.push_back('e');
      return;
  }
}

Data BValue::encoded() const {
  Data out;
  encode(out);
  return out;
}

std::optional<BValue> BValue::decode(ByteView bytes) {
  std::size_t position = 0;
  return decode(bytes, position, 0);
}

std::optional<BValue> BValue::decode(ByteView bytes, std::size_t& p, int depth) {
  const std::size_t n = bytes.size();
  if (p >= n || depth >= maxDepth) return std::nullopt;
  const std::uint8_t first = bytes[p];
  if (first == 'i') {
    ++p;
    bool negative = false;
    if (p < n && bytes[p] == '-') {
      negative = true;
      ++p;
    }
    // Unsigned so that an over-long run wraps modulo 2^64 instead of
    // overflowing a signed integer.
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (p < n && isDigit(bytes[p])) {
      value = value * 10 + static_cast<std::uint64_t>(bytes[p] - '0');
      ++digits;
      ++p;
    }
    if (p >= n || bytes[p] != 'e' || digits == 0) return std::nullopt;
    ++p;
    if (negative) value = 0 - value;
    return integer(static_cast<std::int64_t>(value));
  }
  if (isDigit(first)) {
    std::uint64_t length = 0;
    while (p < n && isDigit(bytes[p])) {
      length = length * 10 + static_cast<std::uint64_t>(bytes[p] - '0');
      if (length >= maxStringLength) return std::nullopt;
      ++p;
    }
    if (p >= n || bytes[p] != ':') return std::nullopt;
    ++p;
    if (n - p < length) return std::nullopt;
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(p);
    Data value(start, start + static_cast<std::ptrdiff_t>(length));
    p += static_cast<std::size_t>(length);
    return BValue::bytes(std::move(value));
  }
  if (first == 'l') {
    ++p;
    List elements;
    while (true) {
      if (p >= n) return std::nullopt;
      if (bytes[p] == 'e') {
        ++p;
        return list(std::move(elements));
      }
      auto element = decode(bytes, p, depth + 1);
      if (!element) return std::nullopt;
      elements.push_back(std::move(*element));
    }
  }
  if (first == 'd') {
    ++p;
    Dict entries;
    while (true) {
      if (p >= n) return std::nullopt;
      if (bytes[p] == 'e') {
        ++p;
        return dict(std::move(entries));
      }
      auto key = decode(bytes, p, depth + 1);
      if (!key || key->kind() != Kind::bytes) return std::nullopt;
      auto value = decode(bytes, p, depth + 1);
      if (!value) return std::nullopt;
      entries.insert_or_assign(bencodeKeyText(*key->asBytes()), std::move(*value));
    }
  }
  return std::nullopt;
}

}  // namespace rivok
