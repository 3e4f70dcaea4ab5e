#include "RivokPlatform/Json/JSONParser.hpp"

#include "RivokPlatform/Json/JSONNode.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokPlatform/Text/Utf8.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>

namespace rivok {

namespace {

using Byte = std::uint8_t;

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

/// Marks (in bit 7 of its byte) the first byte of the word that is a quote, a
/// backslash or below 20 hexadecimal; bytes above the first mark may carry
/// false marks, so only the lowest one counts.
inline std::uint64_t stringStopMask(std::uint64_t word) {
  const std::uint64_t quote = word ^ (kOnes * '"');
  const std::uint64_t backslash = word ^ (kOnes * '\\');
  const std::uint64_t quoteHits = (quote - kOnes) & ~quote;
  const std::uint64_t backslashHits = (backslash - kOnes) & ~backslash;
  const std::uint64_t controlHits = (word - kOnes * 0x20) & ~word;
  return (quoteHits | backslashHits | controlHits) & kHighs;
}

inline bool isStringStop(Byte c) { return c == '"' || c == '\\' || c < 0x20; }

/// Moves `at` to the first quote, backslash or control byte at or after it
/// (or to `end`), and returns whether any byte passed over is 80 or above.
inline bool scanPlain(const Byte*& at, const Byte* end) {
  const Byte* q = at;
  std::uint64_t high = 0;
  if constexpr (std::endian::native == std::endian::little) {
    while (end - q >= 8) {
      std::uint64_t word;
      std::memcpy(&word, q, 8);
      const std::uint64_t mask = stringStopMask(word);
      if (mask != 0) {
        // High bits of the bytes before the stop only.
        high |= word & kHighs & ((mask & (~mask + 1)) - 1);
        q += std::countr_zero(mask) >> 3;
        at = q;
        return high != 0;
      }
      high |= word & kHighs;
      q += 8;
    }
  }
  while (q != end && !isStringStop(*q)) {
    high |= *q & 0x80;
    ++q;
  }
  at = q;
  return high != 0;
}

inline bool isDigit(Byte c) { return static_cast<Byte>(c - '0') < 10; }

/// Moves `at` past a run of digits, adding them to `sum` (which wraps when
/// the run is long; the caller only trusts it for 19 digits or fewer).
inline void readDigits(const Byte*& at, const Byte* end, std::uint64_t& sum) {
  const Byte* q = at;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight digits at a time while eight digits follow.
    while (end - q >= 8) {
      std::uint64_t word;
      std::memcpy(&word, q, 8);
      const std::uint64_t high = word & 0xF0F0F0F0F0F0F0F0ULL;
      const std::uint64_t carried = ((word + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) >> 4;
      if ((high | carried) != 0x3333333333333333ULL) break;
      word = ((word & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
      word = ((word & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
      word = ((word & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
      sum = sum * 100000000 + word;
      q += 8;
    }
  }
  while (q != end && isDigit(*q)) {
    sum = sum * 10 + static_cast<std::uint64_t>(*q - '0');
    ++q;
  }
  at = q;
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;

struct HexTable {
  std::int8_t value[256];
  constexpr HexTable() : value() {
    for (int i = 0; i < 256; ++i) value[i] = -1;
    for (int i = 0; i < 10; ++i) value['0' + i] = static_cast<std::int8_t>(i);
    for (int i = 0; i < 6; ++i) {
      value['a' + i] = static_cast<std::int8_t>(10 + i);
      value['A' + i] = static_cast<std::int8_t>(10 + i);
    }
  }
};
constexpr HexTable kHex;


/// The character whose code point is the byte's value, as UTF-8.
std::string byteAsCharacter(Byte c) {
  std::string out;
  appendUtf8(out, static_cast<char32_t>(c));
  return out;
}

inline std::string_view view(const Byte* from, const Byte* to) {
  return {reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from)};
}

// Keys are mostly short: comparing them in place beats a call to memcmp.
inline bool sameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() > 16) return std::memcmp(a.data(), b.data(), a.size()) == 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

inline bool bytesLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<Byte>(a[i]), y = static_cast<Byte>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

/// Sorts positions [0, n) of `members` by key bytes into `order`.
void sortMemberOrder(const JSONObject::Member* members, std::uint32_t* order, std::size_t n) {
  for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
  auto less = [members](std::uint32_t a, std::uint32_t b) {
    return bytesLess(members[a].first, members[b].first);
  };
  if (n <= 16) {
    // Insertion sort: small objects dominate, and they often arrive sorted.
    for (std::size_t i = 1; i < n; ++i) {
      const std::uint32_t item = order[i];
      std::size_t j = i;
      while (j > 0 && less(item, order[j - 1])) {
        order[j] = order[j - 1];
        --j;
      }
      order[j] = item;
    }
  } else {
    std::sort(order, order + n, less);
  }
}

constexpr std::size_t kLinearKeySearch = 16;
// Objects of up to this many keys, none longer than this, have their key
// order remembered per depth, for this many depths at most between parses.
constexpr std::size_t kShapeKeys = 32;
constexpr std::size_t kShapeKeyBytes = 64;
constexpr std::size_t kShapeDepthsKept = 64;

}  // namespace

template <class T, class... Args>
JSONValue JSONParser::makeNode(JSONValue::Kind kind, Args&&... args) {
  using Node = JSONValue::NodeOf<T>;
  static_assert(alignof(Node) <= 8);
  if (arena_ == nullptr) arena_ = new JSONNodeArena;
  void* memory = arena_->allocate(sizeof(Node));
  Node* node = new (memory) Node(arena_, std::forward<Args>(args)...);
  arena_->retainWhileParsing();
  JSONValue out(kind);
  out.payload_.node = node;
  return out;
}

JSONValue JSONValue::parse(ByteView bytes, const ParseLimits& limits) {
  JSONParser parser(bytes, limits);
  return parser.parseDocument();
}

JSONParser::JSONParser(ByteView bytes, const JSONParseLimits& limits)
    : begin_(bytes.data()),
      pos_(bytes.data()),
      end_(bytes.data() + bytes.size()),
      depthLimit_(std::min(limits.depth, kDepthCap)),
      valuesLimit_(limits.values),
      stringLimit_(limits.stringBytes),
      lastKeyWins_(limits.lastRepeatedKeyWins),
      scratch_(threadScratch().inUse ? ownScratch_ : threadScratch()),
      elements_(scratch_.elements),
      members_(scratch_.members),
      order_(scratch_.order),
      shapes_(scratch_.shapes),
      buffer_(scratch_.buffer) {
  scratch_.inUse = true;
}

JSONParser::~JSONParser() {
  // After a failure the stacks still hold parts of the tree.
  elements_.clear();
  members_.clear();
  // Memory kept for the next parse stays modest.
  constexpr std::size_t kKeptBytes = std::size_t{1} << 20;
  if (elements_.capacity() * sizeof(JSONValue) > kKeptBytes) std::vector<JSONValue>().swap(elements_);
  if (members_.capacity() * sizeof(JSONObject::Member) > kKeptBytes) {
    std::vector<JSONObject::Member>().swap(members_);
  }
  if (order_.capacity() * sizeof(std::uint32_t) > kKeptBytes) std::vector<std::uint32_t>().swap(order_);
  if (buffer_.capacity() > kKeptBytes) std::string().swap(buffer_);
  if (shapes_.size() > kShapeDepthsKept) shapes_.resize(kShapeDepthsKept);
  scratch_.inUse = false;
  // Nodes hold counts of their own, so the arena outlives this when the tree does.
  if (arena_ != nullptr) arena_->release();
}

JSONParser::Scratch& JSONParser::threadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

JSONValue JSONParser::parseDocument() {
  if (end_ - begin_ >= 3 && begin_[0] == 0xEF && begin_[1] == 0xBB && begin_[2] == 0xBF) {
    fail(begin_, "the file starts with a byte order mark; save it as UTF-8 without one");
  }
  JSONValue value = readValue();
  skipWhitespace();
  if (pos_ != end_) fail(pos_, "unexpected text after the end of the JSON");
  return value;
}

JSONValue JSONParser::readValue() {
  skipWhitespace();
  if (pos_ == end_) fail(pos_, "the JSON ends too soon");
  if (++values_ > valuesLimit_) failTooManyValues(pos_);
  switch (*pos_) {
    case '"': {
      const std::string_view text = readString();
      return makeNode<std::string>(JSONValue::Kind::string, text);
    }
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
      JSONValue value(JSONValue::Kind::number);
      IntegerText integer;
      value.payload_.number = readNumber(integer);
      if (integer.plain) value.setIntegerText(integer.inRange, integer.negative, integer.magnitude);
      return value;
    }
    case '[': return readArray();
    case '{': return readObject();
    case 't':
    case 'f':
    case 'n': return readLiteral();
    default: failUnexpected(pos_);
  }
}

JSONValue JSONParser::readLiteral() {
  // What follows the literal is left for the caller ("truex" reads as true).
  const Byte c = *pos_;
  const std::string_view literal = c == 't' ? "true" : c == 'f' ? "false" : "null";
  if (static_cast<std::size_t>(end_ - pos_) < literal.size() ||
      std::memcmp(pos_, literal.data(), literal.size()) != 0) {
    fail(pos_, "expected " + std::string(literal));
  }
  pos_ += literal.size();
  if (c == 'n') return JSONValue(JSONValue::Kind::null);
  JSONValue value(JSONValue::Kind::boolean);
  value.payload_.boolean = c == 't';
  return value;
}

double JSONParser::readNumber(IntegerText& integer) {
  const Byte* const start = pos_;
  const Byte* q = pos_;
  const bool negative = *q == '-';
  if (negative) ++q;
  if (q == end_ || !isDigit(*q)) fail(q, "a number needs a digit");

  // Digits are gathered as they pass; the sum only counts while it stays exact.
  std::uint64_t mantissa = 0;
  const Byte* const integerStart = q;
  if (*q == '0') {
    ++q;
    if (q != end_ && isDigit(*q)) fail(q, "a number with a leading zero");
  } else {
    readDigits(q, end_, mantissa);
  }
  const std::int64_t integerDigits = q - integerStart;
  std::int64_t fractionDigits = 0;
  const Byte* fractionStart = q;
  if (q != end_ && *q == '.') {
    ++q;
    fractionStart = q;
    readDigits(q, end_, mantissa);
    if (q == fractionStart) fail(q, "a number needs digits after the decimal point");
    fractionDigits = q - fractionStart;
  }
  std::int64_t exponent = 0;
  const bool hasExponent = q != end_ && (*q | 0x20) == 'e';
  if (hasExponent) {
    ++q;
    bool negativeExponent = false;
    if (q != end_ && (*q == '+' || *q == '-')) {
      negativeExponent = *q == '-';
      ++q;
    }
    const Byte* const exponentStart = q;
    while (q != end_ && isDigit(*q)) {
      // Held far beyond any finite double's range, and far from overflow.
      if (exponent < 100'000'000) exponent = exponent * 10 + (*q - '0');
      ++q;
    }
    if (q == exponentStart) fail(q, "a number needs digits in its exponent");
    if (negativeExponent) exponent = -exponent;
  }
  if (q - start > 64) fail(q, "a number written with more than 64 characters");
  pos_ = q;

  if (fractionDigits == 0 && !hasExponent) {
    integer.plain = true;
    integer.negative = negative;
    if (integerDigits <= 19) {
      integer.magnitude = mantissa;  // exact: 19 digits stay below 2^64
      integer.inRange = true;
    } else if (integerDigits == 20) {
      const auto* digits = reinterpret_cast<const char*>(integerStart);
      integer.inRange = std::from_chars(digits, digits + 20, integer.magnitude).ec == std::errc{};
    }
    if (negative && integer.magnitude > (std::uint64_t{1} << 63)) integer.inRange = false;
  }

  if (integerDigits + fractionDigits <= 19) {
    if (mantissa == 0) return negative ? -0.0 : 0.0;
    // Both the digits and the power of ten are exact doubles here, so one
    // correctly rounded operation gives the correctly rounded result.
    const std::int64_t scale = exponent - fractionDigits;
    if (mantissa <= kExactMantissa && scale >= -22 && scale <= 22) {
      const double digits = static_cast<double>(mantissa);
      const double magnitude =
          scale < 0 ? digits / kPowersOfTen[-scale] : digits * kPowersOfTen[scale];
      return negative ? -magnitude : magnitude;
    }
  }

  double value = 0;
  const auto result = std::from_chars(reinterpret_cast<const char*>(start),
                                      reinterpret_cast<const char*>(q), value);
  // The grammar above is a subset of what from_chars reads, so it reads the
  // whole text; a range error is the only failure left.
  if (result.ec == std::errc{}) return value;
  // Out of range: the nearest double is either infinite or zero. Tell the two
  // apart by the decimal exponent of the first significant digit.
  std::int64_t leading;
  if (*integerStart != '0') {
    leading = integerDigits - 1;
  } else {
    const Byte* d = fractionStart;
    while (d != q && *d == '0') ++d;
    if (d == q || !isDigit(*d)) return negative ? -0.0 : 0.0;
    leading = -(d - fractionStart) - 1;
  }
  if (leading + exponent > 0) fail(q, "a number too big to hold");
  return negative ? -0.0 : 0.0;
}

std::string_view JSONParser::readString() {
  const Byte* const content = pos_ + 1;
  const Byte* q = content;
  const bool nonAscii = scanPlain(q, end_);
  if (q == end_) fail(end_, "a string that never ends");
  const Byte c = *q;
  if (c == '"') {
    if (q - content > stringLimit_) failStringTooLong(q);
    if (nonAscii && !isValidUtf8(ByteView(content, static_cast<std::size_t>(q - content)))) {
      fail(q, "a string that isn't valid UTF-8");
    }
    pos_ = q + 1;
    return view(content, q);
  }
  if (c == '\\') return readEscapedString(content, q, nonAscii);
  fail(q, "a control character (such as a line break) inside a string; write it as an escape");
}

std::string_view JSONParser::readEscapedString(const Byte* content, const Byte* at,
                                               bool nonAscii) {
  // The length is checked before every byte, so the check for the backslash
  // comes first; a long prefix need not be copied to fail.
  if (at - content > stringLimit_) failStringTooLong(at);
  buffer_.assign(reinterpret_cast<const char*>(content), static_cast<std::size_t>(at - content));
  const Byte* q = at;
  for (;;) {
    if (q == end_) fail(end_, "a string that never ends");
    if (static_cast<std::int64_t>(buffer_.size()) > stringLimit_) failStringTooLong(q);
    const Byte c = *q;
    if (c == '"') {
      if (nonAscii && !isValidUtf8(buffer_)) fail(q, "a string that isn't valid UTF-8");
      pos_ = q + 1;
      return buffer_;
    }
    if (c == '\\') {
      ++q;
      if (q == end_) fail(end_, "a string that never ends");
      switch (*q) {
        case '"': buffer_.push_back('"'); break;
        case '\\': buffer_.push_back('\\'); break;
        case '/': buffer_.push_back('/'); break;
        case 'b': buffer_.push_back('\b'); break;
        case 'f': buffer_.push_back('\f'); break;
        case 'n': buffer_.push_back('\n'); break;
        case 'r': buffer_.push_back('\r'); break;
        case 't': buffer_.push_back('\t'); break;
        case 'u': {
          ++q;
          std::uint32_t v = readHex4(q);
          q += 4;
          if (v >= 0xDC00 && v <= 0xDFFF) fail(q, "a lone surrogate in a \\u escape");
          if (v >= 0xD800 && v <= 0xDBFF) {
            if (end_ - q < 6 || q[0] != '\\' || q[1] != 'u') {
              fail(q, "a lone surrogate in a \\u escape");
            }
            const std::uint32_t w = readHex4(q + 2);
            if (w < 0xDC00 || w > 0xDFFF) fail(q, "a lone surrogate in a \\u escape");
            v = 0x10000 + ((v - 0xD800) << 10) + (w - 0xDC00);
            q += 6;
          }
          appendUtf8(buffer_, static_cast<char32_t>(v));
          continue;
        }
        default: failUnknownEscape(q);
      }
      ++q;
      continue;
    }
    if (c < 0x20) {
      fail(q, "a control character (such as a line break) inside a string; write it as an escape");
    }
    // A run of plain bytes. Were it to take the buffer past the limit, the
    // check before the first byte beyond the limit is the one that fails.
    const Byte* runEnd = q;
    nonAscii |= scanPlain(runEnd, end_);
    const std::int64_t room = stringLimit_ - static_cast<std::int64_t>(buffer_.size());
    if (runEnd - q > room) {
      const Byte* const beyond = q + room + 1;
      if (beyond == end_) fail(end_, "a string that never ends");
      failStringTooLong(beyond);
    }
    buffer_.append(reinterpret_cast<const char*>(q), static_cast<std::size_t>(runEnd - q));
    q = runEnd;
  }
}

std::uint32_t JSONParser::readHex4(const Byte* at) const {
  if (end_ - at < 4) fail(end_, "a \\u escape needs four hex digits");
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const std::int8_t digit = kHex.value[at[i]];
    if (digit < 0) fail(at + i, "a \\u escape needs four hex digits");
    v = (v << 4) | static_cast<std::uint32_t>(digit);
  }
  return v;
}

JSONValue JSONParser::readArray() {
  if (++depth_ > depthLimit_) failTooDeep(pos_);
  ++pos_;
  skipWhitespace();
  if (pos_ != end_ && *pos_ == ']') {
    ++pos_;
    --depth_;
    return makeNode<JSONValue::Array>(JSONValue::Kind::array);
  }
  const std::size_t base = elements_.size();
  for (;;) {
    elements_.push_back(readValue());
    skipWhitespace();
    if (pos_ == end_) fail(pos_, "the JSON ends inside a list");
    const Byte c = *pos_;
    ++pos_;
    if (c == ',') continue;
    if (c == ']') break;
    fail(pos_ - 1, "expected ',' or ']' in a list");
  }
  --depth_;
  const auto first = elements_.begin() + static_cast<std::ptrdiff_t>(base);
  JSONValue out = makeNode<JSONValue::Array>(JSONValue::Kind::array, std::make_move_iterator(first),
                                             std::make_move_iterator(elements_.end()));
  elements_.erase(first, elements_.end());
  return out;
}

std::size_t JSONParser::earlierKey(std::size_t base, std::vector<std::uint32_t>& index) {
  const std::size_t count = members_.size() - base;  // the new key included
  const JSONObject::Member* const members = members_.data() + base;
  const std::string& key = members[count - 1].first;
  if (count <= kLinearKeySearch) {
    for (std::size_t i = 0; i + 1 < count; ++i) {
      if (sameBytes(members[i].first, key)) return i;
    }
    return noKey;
  }
  // Larger objects: an open-addressing table of member positions (plus one;
  // zero is a free slot). Positions survive the scratch vector moving.
  const std::hash<std::string_view> hasher;
  auto insert = [&](std::uint32_t position) -> std::size_t {
    const std::size_t mask = index.size() - 1;
    const std::string& k = members[position].first;
    for (std::size_t slot = hasher(k) & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t entry = index[slot];
      if (entry == 0) {
        index[slot] = position + 1;
        return noKey;
      }
      if (sameBytes(members[entry - 1].first, k)) return entry - 1;
    }
  };
  if (index.size() < 2 * count) {
    index.assign(std::bit_ceil(4 * count), 0);
    for (std::uint32_t i = 0; i + 1 < count; ++i) insert(i);
  }
  return insert(static_cast<std::uint32_t>(count - 1));
}

JSONValue JSONParser::readObject() {
  if (++depth_ > depthLimit_) failTooDeep(pos_);
  ++pos_;
  skipWhitespace();
  if (pos_ != end_ && *pos_ == '}') {
    ++pos_;
    --depth_;
    return makeNode<JSONObject>(JSONValue::Kind::object);
  }
  const std::size_t base = members_.size();
  std::vector<std::uint32_t> index;  // only for objects with many keys
  // Records in a list tend to repeat their keys in the same order. While this
  // object's keys match the last one's at this depth, they are known to be
  // unique and the sorted order is known too.
  const auto level = static_cast<std::size_t>(depth_);
  if (shapes_.size() <= level) shapes_.resize(level + 1);
  bool sameShape = true;
  for (;;) {
    skipWhitespace();
    if (pos_ == end_ || *pos_ != '"') fail(pos_, "expected a key in double quotes");
    const std::string_view key = readString();
    members_.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                          std::forward_as_tuple());
    const std::size_t count = members_.size() - base;
    if (sameShape) {
      const std::vector<std::string>& keys = shapes_[level].keys;
      sameShape = count <= keys.size() && sameBytes(keys[count - 1], key);
    }
    std::size_t slot = members_.size() - 1;
    if (!sameShape && count > 1) {
      if (const std::size_t earlier = earlierKey(base, index); earlier != noKey) {
        if (!lastKeyWins_) {
          fail(pos_, "the key \"" + std::string(key) + "\" appears twice in one object");
        }
        // The value read next replaces the earlier one; the new entry goes
        // before anything nested is stacked above it.
        members_.pop_back();
        slot = base + earlier;
      }
    }
    skipWhitespace();
    if (pos_ == end_ || *pos_ != ':') {
      fail(pos_, "expected ':' after the key \"" + std::string(key) + "\"");
    }
    ++pos_;
    JSONValue value = readValue();
    members_[slot].second = std::move(value);
    skipWhitespace();
    if (pos_ == end_) fail(pos_, "the JSON ends inside an object");
    const Byte c = *pos_;
    ++pos_;
    if (c == ',') continue;
    if (c == '}') break;
    fail(pos_ - 1, "expected ',' or '}' in an object");
  }
  --depth_;
  const std::size_t count = members_.size() - base;
  JSONObject::Member* const gathered = members_.data() + base;
  std::vector<JSONObject::Member> sorted;
  sorted.reserve(count);
  if (count == 1) {
    sorted.push_back(std::move(gathered[0]));
  } else {
    Shape& shape = shapes_[level];
    const std::uint32_t* order;
    std::uint32_t small[16];
    if (sameShape && count == shape.keys.size()) {
      order = shape.order.data();
    } else {
      if (count > 16) order_.resize(count);
      std::uint32_t* const sortedOrder = count > 16 ? order_.data() : small;
      sortMemberOrder(gathered, sortedOrder, count);
      bool remember = count <= kShapeKeys;
      for (std::size_t i = 0; remember && i < count; ++i) {
        remember = gathered[i].first.size() <= kShapeKeyBytes;
      }
      if (remember) {
        shape.keys.resize(count);
        for (std::size_t i = 0; i < count; ++i) shape.keys[i].assign(gathered[i].first);
        shape.order.assign(sortedOrder, sortedOrder + count);
      } else {
        shape.keys.clear();
      }
      order = sortedOrder;
    }
    for (std::size_t i = 0; i < count; ++i) sorted.push_back(std::move(gathered[order[i]]));
  }
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(base), members_.end());
  JSONValue out = makeNode<JSONObject>(JSONValue::Kind::object);
  static_cast<JSONValue::NodeOf<JSONObject>*>(out.payload_.node)->payload.members_ = std::move(sorted);
  return out;
}

void JSONParser::fail(const Byte* at, std::string message) const {
  // Lines count line feeds; columns count characters, so continuation bytes
  // of UTF-8 sequences are skipped.
  std::int64_t line = 1;
  std::int64_t column = 1;
  for (const Byte* b = begin_; b < at; ++b) {
    if (*b == '\n') {
      ++line;
      column = 1;
    } else if ((*b & 0xC0) != 0x80) {
      ++column;
    }
  }
  throw JSONParseError(line, column, std::move(message));
}

void JSONParser::failTooDeep(const Byte* at) const {
  fail(at, "nested more than " + formatInteger(depthLimit_) + " deep");
}

void JSONParser::failTooManyValues(const Byte* at) const {
  fail(at, "too many values (more than " + formatInteger(valuesLimit_) + ")");
}

void JSONParser::failUnexpected(const Byte* at) const {
  fail(at, "unexpected character '" + byteAsCharacter(*at) + "'");
}

void JSONParser::failStringTooLong(const Byte* at) const {
  fail(at, "a string longer than " + formatInteger(stringLimit_) + " bytes");
}

void JSONParser::failUnknownEscape(const Byte* at) const {
  fail(at, "an unknown escape '\\" + byteAsCharacter(*at) + "' in a string");
}

}  // namespace rivok
