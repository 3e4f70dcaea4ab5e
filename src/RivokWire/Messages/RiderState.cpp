#include "RivokWire/Messages/RiderState.hpp"

#include <algorithm>
#include <cmath>

#include "RivokPlatform/Bytes/ByteReader.hpp"
#include "RivokPlatform/Bytes/ByteWriter.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

namespace {

constexpr std::size_t kStampedSize = RiderState::size + 4;

bool magnitudeBelow(float value, float limit) {
  return std::isfinite(value) && std::fabs(value) < limit;
}

}  // namespace

Data RiderState::encoded() const {
  ByteWriter writer(kStampedSize);
  writer.u32(seq);
  writer.u8(map);
  writer.u8(static_cast<std::uint8_t>((ready ? 0x80 : 0) | (mode & 0x7F)));
  writer.u64(race);
  writer.u16(lap);
  writer.u8(static_cast<std::uint8_t>(line));
  writer.f32(s);
  writer.f32(progress);
  writer.f32(speed);
  writer.u16(power);
  writer.u8(cadence);
  writer.u8(static_cast<std::uint8_t>(lane));
  writer.u8(flags.rawValue);
  writer.u8(matches);
  writer.f32(raceTime);
  if (sentAt) writer.u32(*sentAt);
  return std::move(writer.data);
}

std::optional<RiderState> RiderState::decode(ByteView bytes) {
  if (bytes.size() < size) return std::nullopt;
  ByteReader reader(bytes.first(bytes.size() >= kStampedSize ? kStampedSize : size));
  RiderState state;
  state.seq = *reader.u32();
  state.map = *reader.u8();
  const std::uint8_t modeByte = *reader.u8();
  state.mode = modeByte & 0x7F;
  state.ready = (modeByte & 0x80) != 0;
  state.race = *reader.u64();
  state.lap = *reader.u16();
  state.line = static_cast<std::int8_t>(*reader.u8());
  // The reader gives nothing for a float that is not finite.
  const auto s = reader.f32();
  const auto progress = reader.f32();
  const auto speed = reader.f32();
  state.power = *reader.u16();
  state.cadence = *reader.u8();
  state.lane = static_cast<std::int8_t>(*reader.u8());
  state.flags = Flags{*reader.u8()};
  state.matches = *reader.u8();
  const auto raceTime = reader.f32();
  if (!reader.isAtEnd()) state.sentAt = *reader.u32();

  if (!s || !progress || !speed || !raceTime) return std::nullopt;
  if (!magnitudeBelow(*s, 1e8f) || !magnitudeBelow(*progress, 1e8f) || !(*speed > -1.0f && *speed < 200.0f) ||
      !magnitudeBelow(*raceTime, 1e7f)) {
    return std::nullopt;
  }
  state.s = *s;
  state.progress = *progress;
  state.speed = *speed;
  state.raceTime = *raceTime;
  return state;
}

float RiderState::across() const {
  return static_cast<float>(lane) / 10.0f;
}

void RiderState::setAcross(float metres) {
  lane = saturatingCast<std::int8_t>(std::round(metres * 10.0f));
}

int RiderState::laneIndex() const {
  return std::clamp(static_cast<int>(std::round(across() / laneWidth)), -2, 2);
}

std::uint32_t RiderState::stamp(double t) {
  const double millis = std::round(t * 1000.0);
  // Range first: converting a value beyond 64 bits is undefined.
  if (!std::isfinite(millis) || std::fabs(millis) >= 9e18) return 0;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(millis)));
}

std::optional<double> RiderState::age(std::uint32_t sentAt, double now) {
  const auto difference = static_cast<std::int32_t>(stamp(now) - sentAt);
  if (difference < -150 || difference > 5000) return std::nullopt;
  return std::max(difference, 0) / 1000.0;
}

}  // namespace rivok
