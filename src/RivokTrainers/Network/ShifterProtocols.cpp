#include "RivokTrainers/Network/ShifterProtocols.hpp"

namespace rivok {

namespace {

// A varint of at most ten bytes, the tenth with its top bit clear.
std::optional<std::uint64_t> shifterVarint(ByteView bytes, std::size_t& at) {
  std::uint64_t value = 0;
  for (int i = 0; i < 10; ++i) {
    if (at >= bytes.size()) return std::nullopt;
    const std::uint8_t byte = bytes[at++];
    value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) return value;
  }
  return std::nullopt;
}

// The magnitude of a zigzag-encoded value. Taken straight from the encoding,
// so the most negative value (which has no positive counterpart in signed
// form) still yields its magnitude without overflow.
std::uint64_t zigzagMagnitude(std::uint64_t v) {
  return (v & 1) != 0 ? (v >> 1) + 1 : v >> 1;
}

constexpr std::uint64_t kPaddleThreshold = 50;

}  // namespace

namespace ZwiftShifters {

const BluetoothUUID& service() {
  static const BluetoothUUID uuid("00000001-19CA-4651-86E5-FA29DCDD09D1");
  return uuid;
}
const BluetoothUUID& shortService() {
  static const BluetoothUUID uuid("FC82");
  return uuid;
}
const BluetoothUUID& buttons() {
  static const BluetoothUUID uuid("00000002-19CA-4651-86E5-FA29DCDD09D1");
  return uuid;
}
const BluetoothUUID& commands() {
  static const BluetoothUUID uuid("00000003-19CA-4651-86E5-FA29DCDD09D1");
  return uuid;
}
const BluetoothUUID& answers() {
  static const BluetoothUUID uuid("00000004-19CA-4651-86E5-FA29DCDD09D1");
  return uuid;
}

std::optional<ShifterKind> kind(const std::optional<Data>& manufacturerData) {
  if (!manufacturerData || manufacturerData->size() < 3) return std::nullopt;
  if (readLE<std::uint16_t>(*manufacturerData, 0) != companyID) return std::nullopt;
  switch ((*manufacturerData)[2]) {
    case 2:
    case 3:
    case 14:
      return ShifterKind::zwiftPlay;
    case 7:
    case 8:
      return ShifterKind::zwiftRide;
    case 9:
      return ShifterKind::zwiftClick;
    case 10:
    case 11:
      return ShifterKind::zwiftClickV2;
    default:
      return std::nullopt;
  }
}

Fields fields(ByteView bytes) {
  Fields out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto key = shifterVarint(bytes, at);
    if (!key) break;
    const std::uint64_t field = *key >> 3;
    const auto wireType = *key & 7;
    if (wireType == 0) {
      const auto value = shifterVarint(bytes, at);
      if (!value) break;
      out.varints[field] = *value;
    } else if (wireType == 1 || wireType == 5) {
      const std::size_t skip = wireType == 1 ? 8 : 4;
      if (bytes.size() - at < skip) break;
      at += skip;
    } else if (wireType == 2) {
      const auto length = shifterVarint(bytes, at);
      if (!length || *length > bytes.size() - at) break;
      const auto size = static_cast<std::size_t>(*length);
      const auto payload = bytes.subspan(at, size);
      out.payloads[field].emplace_back(payload.begin(), payload.end());
      at += size;
    } else {
      break;
    }
  }
  return out;
}

}  // namespace ZwiftShifters

namespace OpenBikeControl {

const BluetoothUUID& service() {
  static const BluetoothUUID uuid("D273F680-D548-419D-B9D1-FA0472345229");
  return uuid;
}
const BluetoothUUID& buttons() {
  static const BluetoothUUID uuid("D273F681-D548-419D-B9D1-FA0472345229");
  return uuid;
}

std::vector<ByteView> cutReports(ByteView chunk) {
  std::vector<ByteView> reports;
  const std::size_t size = chunk.size();
  std::size_t at = 0;
  while (at < size) {
    if (chunk[at] == 0x01) {
      std::size_t end = at + 1;
      for (std::size_t pair = at + 1; pair + 1 < size; pair += 2) {
        // A type-2 message filling the chunk's last three bytes is not a pair.
        if (chunk[pair] == 0x02 && size - pair == 3) break;
        end = pair + 2;
      }
      reports.push_back(chunk.subspan(at, end - at));
      at = end;
    } else if (chunk[at] == 0x02) {
      at += 3;
    } else {
      break;
    }
  }
  return reports;
}

}  // namespace OpenBikeControl

int ShiftReader::press(std::string_view name, int step) {
  return held.emplace(name).second ? step : 0;
}

void ShiftReader::release(std::string_view name) {
  if (const auto it = held.find(name); it != held.end()) held.erase(it);
}

int ShiftReader::readZwift(ByteView report) {
  if (report.empty()) return 0;
  const std::uint8_t type = report[0];
  if (type != 0x37 && type != 0x23 && type != 0x07) return 0;
  const auto message = ZwiftShifters::fields(report.subspan(1));
  const auto varint = [&](std::uint64_t field) -> std::optional<std::uint64_t> {
    const auto it = message.varints.find(field);
    if (it == message.varints.end()) return std::nullopt;
    return it->second;
  };
  int steps = 0;
  const auto set = [&](bool down, std::string_view name, int step) {
    if (down)
      steps += press(name, step);
    else
      release(name);
  };

  if (type == 0x37) {
    set(varint(1) == 0u, "plus", +1);
    set(varint(2) == 0u, "minus", -1);
  } else if (type == 0x23) {
    const std::uint64_t map = varint(1).value_or(~std::uint64_t{0});
    set((map & 0x100) == 0, "Lup", -1);
    set((map & 0x200) == 0, "Ldown", -1);
    set((map & 0x1000) == 0, "Rup", +1);
    set((map & 0x2000) == 0, "Rdown", +1);
    std::map<std::uint64_t, std::uint64_t> paddles;  // location -> magnitude
    if (const auto it = message.payloads.find(3); it != message.payloads.end()) {
      for (const Data& payload : it->second) {
        const auto paddle = ZwiftShifters::fields(payload);
        const auto location = paddle.varints.find(1);
        const auto value = paddle.varints.find(2);
        paddles[location == paddle.varints.end() ? 9 : location->second] =
            value == paddle.varints.end() ? 0 : zigzagMagnitude(value->second);
      }
    }
    const auto strong = [&](std::uint64_t location) {
      const auto it = paddles.find(location);
      return it != paddles.end() && it->second >= kPaddleThreshold;
    };
    set(strong(0), "paddleL", -1);
    set(strong(1), "paddleR", +1);
  } else {
    const bool left = varint(1) == 1u;
    const int step = left ? -1 : +1;
    const std::string letter = left ? "L" : "R";
    set(varint(7) == 0u, "side" + letter, step);
    const std::uint64_t magnitude = zigzagMagnitude(varint(8).value_or(0));
    set(magnitude >= kPaddleThreshold, "paddle" + letter, step);
  }
  return steps;
}

int ShiftReader::readOpenBikeControl(ByteView report) {
  if (report.size() < 3 || report[0] != 0x01) return 0;
  int steps = 0;
  for (std::size_t at = 1; at + 1 < report.size(); at += 2) {
    const std::uint8_t button = report[at];
    const std::uint8_t state = report[at + 1];
    const bool pressed = state == 1 || state >= 0x80;
    const char* name = button == 1 ? "obcUp" : button == 2 ? "obcDown" : nullptr;
    if (name == nullptr) continue;
    if (pressed)
      steps += press(name, button == 1 ? +1 : -1);
    else
      release(name);
  }
  return steps;
}

}  // namespace rivok
