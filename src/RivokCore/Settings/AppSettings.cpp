#include "RivokCore/Settings/AppSettings.hpp"

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {

std::string title(ChatFrequency chat) {
  switch (chat) {
    case ChatFrequency::quiet:
      return tr("Quiet", "Settings › Banter: how often the riders talk: rarely. Short.");
    case ChatFrequency::normal:
      return tr("Normal", "Settings › Banter: how often the riders talk. Short.");
    case ChatFrequency::chatty:
      return tr("Chatty", "Settings › Banter: how often the riders talk: a lot. Short.");
  }
  return {};
}

std::string title(MusicSource music) {
  switch (music) {
    case MusicSource::soundtrack:
      return tr("Rivok soundtrack", "Settings › Music: Rivok's own music, made as you ride. Short.");
    case MusicSource::spotify:
      return "Spotify";
    case MusicSource::off:
      return tr("Off", "Settings › Music: no music. Short.");
  }
  return {};
}

Json AppSettings::toJson() const {
  RecordWriter writer("settings");
  writer.putText("units", rawValue(units));
  writer.putBool("voiceEnabled", voiceEnabled);
  writer.putNumber("voiceVolume", voiceVolume);
  writer.putBool("aiBanter", aiBanter);
  writer.putText("chat", rawValue(chat));
  writer.putNumber("biasStep", biasStep);
  writer.putBool("autoPause", autoPause);
  writer.putBool("demoBike", demoBike);
  writer.putNumber("demoPower", demoPower);
  writer.putBool("demoFollowsTargets", demoFollowsTargets);
  writer.putBool("soundtrack", soundtrack);
  writer.putNumber("musicVolume", musicVolume);
  writer.putBool("tempoFollowsCadence", tempoFollowsCadence);
  writer.putBool("stravaAutoUpload", stravaAutoUpload);
  writer.putBool("saveRideShots", saveRideShots);
  writer.putText("music", rawValue(music));
  writer.putText("graphics", rawValue(graphics));
  writer.putBool("graphicsAutomatic", graphicsAutomatic);
  writer.putBool("dayCycle", dayCycle);
  writer.putBool("mapKit", mapKit);
  writer.putBool("healthAutoSave", healthAutoSave);
  writer.putBool("intervalsAutoUpload", intervalsAutoUpload);
  writer.putBool("trainingPeaksAutoUpload", trainingPeaksAutoUpload);
  return std::move(writer).take();
}

AppSettings AppSettings::fromJson(const Json& value, GraphicsQuality recommended) {
  const RecordReader reader(value, "settings");
  AppSettings s;
  s.graphics = recommended;
  s.units = reader.optionalCase<Units>("units").value_or(s.units);
  // Older versions named the voice engine here; anything but the one that
  // shipped switches the voices off. Unreadable is the same as absent.
  const auto voiceProvider = reader.optional<std::string>("voiceProvider", FieldMode::lenient);
  s.voiceEnabled = reader.get("voiceEnabled", s.voiceEnabled);
  if (voiceProvider && *voiceProvider != "kokoro") s.voiceEnabled = false;
  s.voiceVolume = reader.get("voiceVolume", s.voiceVolume);
  s.aiBanter = reader.get("aiBanter", s.aiBanter);
  s.chat = reader.optionalCase<ChatFrequency>("chat").value_or(s.chat);
  s.biasStep = reader.get("biasStep", s.biasStep);
  s.autoPause = reader.get("autoPause", s.autoPause);
  s.demoBike = reader.get("demoBike", s.demoBike);
  s.demoPower = reader.get("demoPower", s.demoPower);
  s.demoFollowsTargets = reader.get("demoFollowsTargets", s.demoFollowsTargets);
  s.soundtrack = reader.get("soundtrack", s.soundtrack);
  s.musicVolume = reader.get("musicVolume", s.musicVolume);
  s.tempoFollowsCadence = reader.get("tempoFollowsCadence", s.tempoFollowsCadence);
  s.stravaAutoUpload = reader.get("stravaAutoUpload", s.stravaAutoUpload);
  s.saveRideShots = reader.get("saveRideShots", s.saveRideShots);
  s.music = reader.optionalCase<MusicSource>("music").value_or(s.soundtrack ? MusicSource::soundtrack
                                                                            : MusicSource::off);
  s.graphics = reader.lenientCase("graphics", recommended);
  s.graphicsAutomatic = reader.get("graphicsAutomatic", s.graphics == recommended);
  s.dayCycle = reader.get("dayCycle", s.dayCycle);
  s.mapKit = reader.get("mapKit", s.mapKit);
  s.healthAutoSave = reader.get("healthAutoSave", s.healthAutoSave);
  s.intervalsAutoUpload = reader.get("intervalsAutoUpload", s.intervalsAutoUpload);
  s.trainingPeaksAutoUpload = reader.get("trainingPeaksAutoUpload", s.trainingPeaksAutoUpload);
  return s;
}

}  // namespace rivok
