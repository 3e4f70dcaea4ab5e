#pragma once

// How the application behaves: twenty-three switches and levels, stored
// whole as JSON and read key by key.

#include <array>
#include <string>
#include <string_view>

#include "RivokCore/Localization/Units.hpp"
#include "RivokCore/Settings/GraphicsQuality.hpp"
#include "RivokPlatform/Storage/JsonRecordFwd.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

/// How often the computer riders talk.
enum class ChatFrequency { quiet, normal, chatty };

template <>
struct EnumTraits<ChatFrequency> {
  static constexpr auto table = std::to_array<EnumEntry<ChatFrequency>>({
      {ChatFrequency::quiet, "quiet"},
      {ChatFrequency::normal, "normal"},
      {ChatFrequency::chatty, "chatty"},
  });
};
static_assert(enumTableIsValid<ChatFrequency>());

constexpr std::string_view id(ChatFrequency chat) {
  return rawValue(chat);
}
std::string title(ChatFrequency chat);

/// What plays during a ride.
enum class MusicSource { soundtrack, spotify, off };

template <>
struct EnumTraits<MusicSource> {
  static constexpr auto table = std::to_array<EnumEntry<MusicSource>>({
      {MusicSource::soundtrack, "soundtrack"},
      {MusicSource::spotify, "spotify"},
      {MusicSource::off, "off"},
  });
};
static_assert(enumTableIsValid<MusicSource>());

constexpr std::string_view id(MusicSource music) {
  return rawValue(music);
}
/// Looked up, except the service's own name, the same in every language.
std::string title(MusicSource music);

struct AppSettings {
  Units units = Units::metric;
  bool voiceEnabled = false;
  double voiceVolume = 0.9;
  bool aiBanter = true;
  ChatFrequency chat = ChatFrequency::normal;
  /// Each tap of Harder or Easier changes the ride's effort bias by this much.
  double biasStep = 0.02;
  bool autoPause = true;
  bool demoBike = false;
  double demoPower = 180;
  bool demoFollowsTargets = true;
  bool soundtrack = true;
  double musicVolume = 0.55;
  bool tempoFollowsCadence = true;
  bool stravaAutoUpload = false;
  bool saveRideShots = true;
  MusicSource music = MusicSource::soundtrack;
  /// The recommended level of this computer (probed once per process).
  GraphicsQuality graphics = GraphicsRecommendation::recommended();
  bool graphicsAutomatic = true;
  bool dayCycle = true;
  bool mapKit = true;
  bool healthAutoSave = true;
  bool intervalsAutoUpload = true;
  bool trainingPeaksAutoUpload = true;

  bool operator==(const AppSettings&) const = default;

  /// Every field, under its own name, in declaration order. The key older
  /// versions kept beside voiceEnabled ("voiceProvider") is never written.
  Json toJson() const;
  /// Reads key by key in declaration order: a missing or null key takes its
  /// default; a wrong type or a text that names no case fails the whole value
  /// (RecordError), except "graphics", which falls back to `recommended`.
  /// "music" defaults by the soundtrack switch and "graphicsAutomatic" to
  /// whether the level read is the recommended one. A readable
  /// "voiceProvider" other than "kokoro" switches the voices off.
  static AppSettings fromJson(const Json& value,
                              GraphicsQuality recommended = GraphicsRecommendation::recommended());
};

}  // namespace rivok
