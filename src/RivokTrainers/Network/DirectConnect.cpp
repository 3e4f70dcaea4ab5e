#include "RivokTrainers/Network/DirectConnect.hpp"

#include <cstddef>

namespace rivok::DirectConnect {

namespace {

constexpr std::string_view kBaseSuffix = "-0000-1000-8000-00805F9B34FB";
constexpr std::size_t kUUIDSize = 16;

int dcHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::uint8_t> dcHexPair(char high, char low) {
  const int h = dcHexDigit(high);
  const int l = dcHexDigit(low);
  if (h < 0 || l < 0) return std::nullopt;
  return static_cast<std::uint8_t>(h * 16 + l);
}

std::string dcUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

std::vector<Frame> Framer::append(ByteView bytes) {
  pending.insert(pending.end(), bytes.begin(), bytes.end());
  std::vector<Frame> frames;
  std::size_t start = 0;
  while (pending.size() - start >= 6) {
    const std::size_t length = (static_cast<std::size_t>(pending[start + 4]) << 8) | pending[start + 5];
    if (pending.size() - start < 6 + length) break;
    Frame frame;
    frame.message = pending[start + 1];
    frame.sequence = pending[start + 2];
    frame.response = pending[start + 3];
    const auto bodyStart = pending.begin() + static_cast<std::ptrdiff_t>(start + 6);
    frame.body.assign(bodyStart, bodyStart + static_cast<std::ptrdiff_t>(length));
    frames.push_back(std::move(frame));
    start += 6 + length;
  }
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(start));
  return frames;
}

Data frame(std::uint8_t message, std::uint8_t sequence, ByteView body) {
  // Bodies the system sends are a UUID plus a characteristic value; a longer
  // one could not be described by the length field, so it is cut there.
  const std::size_t length = body.size() > 0xFFFF ? 0xFFFF : body.size();
  Data out{0x01, message, sequence, 0x00};
  appendBE(out, static_cast<std::uint16_t>(length));
  out.insert(out.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(length));
  return out;
}

Data writeFrame(ByteView value, std::string_view characteristic, std::uint8_t sequence) {
  Data body = uuidBytes(characteristic);
  body.insert(body.end(), value.begin(), value.end());
  return frame(MessageID::writeCharacteristic, sequence, body);
}

Data notifyFrame(std::string_view characteristic, std::uint8_t sequence) {
  Data body = uuidBytes(characteristic);
  body.push_back(0x01);
  return frame(MessageID::enableNotifications, sequence, body);
}

Data uuidBytes(std::string_view text) {
  std::string full;
  if (text.size() == 4) {
    full = "0000" + std::string(text) + std::string(kBaseSuffix);
  } else if (text.size() == 8) {
    full = std::string(text) + std::string(kBaseSuffix);
  } else {
    full = std::string(text);
  }
  std::string digits;
  digits.reserve(full.size());
  for (char c : full)
    if (c != '-') digits.push_back(c);
  Data out;
  if (digits.size() < 2) return out;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(dcHexPair(digits[i], digits[i + 1]).value_or(0));
  return out;
}

std::vector<std::string> hex(ByteView bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::vector<std::string> out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) out.push_back({kDigits[b >> 4], kDigits[b & 0x0F]});
  return out;
}

std::optional<std::string> uuidText(ByteView bytes) {
  if (bytes.size() != kUUIDSize) return std::nullopt;
  std::string digits;
  for (const auto& pair : hex(bytes)) digits += pair;
  std::string text = digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
                     digits.substr(16, 4) + "-" + digits.substr(20, 12);
  if (text.starts_with("0000") && text.ends_with(kBaseSuffix)) text = text.substr(4, 4);
  return text;
}

std::optional<Data> bytes(std::string_view hexText) {
  if (hexText.size() % 2 != 0) return std::nullopt;
  Data out;
  out.reserve(hexText.size() / 2);
  for (std::size_t i = 0; i < hexText.size(); i += 2) {
    const auto byte = dcHexPair(hexText[i], hexText[i + 1]);
    if (!byte) return std::nullopt;
    out.push_back(*byte);
  }
  return out;
}

std::vector<std::string> uuids(ByteView body) {
  std::vector<std::string> out;
  for (std::size_t at = 0; body.size() - at >= kUUIDSize; at += kUUIDSize)
    out.push_back(*uuidText(body.subspan(at, kUUIDSize)));
  return out;
}

std::optional<CharacteristicList> characteristics(ByteView body) {
  if (body.size() < kUUIDSize) return std::nullopt;
  CharacteristicList list;
  list.service = *uuidText(body.first(kUUIDSize));
  constexpr std::size_t kEntry = kUUIDSize + 1;
  for (std::size_t at = kUUIDSize; body.size() - at >= kEntry; at += kEntry)
    list.characteristics.emplace_back(*uuidText(body.subspan(at, kUUIDSize)),
                                      Properties{body[at + kUUIDSize]});
  return list;
}

std::optional<CharacteristicValue> value(ByteView body) {
  if (body.size() < kUUIDSize) return std::nullopt;
  return CharacteristicValue{*uuidText(body.first(kUUIDSize)), Data(body.begin() + kUUIDSize, body.end())};
}

std::vector<std::string> serviceUUIDs(const std::optional<std::string>& txt) {
  std::vector<std::string> out;
  if (!txt) return out;
  std::string_view rest = *txt;
  while (true) {
    const auto comma = rest.find(',');
    const std::string_view piece = rest.substr(0, comma);
    if (!piece.empty())
      if (auto text = normalizedUUID(piece)) out.push_back(std::move(*text));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

std::optional<std::string> normalizedUUID(std::string_view item) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!item.empty() && isBlank(item.front())) item.remove_prefix(1);
  while (!item.empty() && isBlank(item.back())) item.remove_suffix(1);
  std::string text = dcUpper(item);
  if (text.starts_with("0X")) text.erase(0, 2);
  if (text.empty()) return std::nullopt;
  if (text.size() == 32) {
    const auto wire = bytes(text);
    if (!wire) return std::nullopt;
    return uuidText(*wire);
  }
  if (text.size() == 36) return uuidText(uuidBytes(text));
  return text;
}

}  // namespace rivok::DirectConnect
