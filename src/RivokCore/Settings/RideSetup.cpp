#include "RivokCore/Settings/RideSetup.hpp"

#include "RivokCore/Bots/BotProfile.hpp"
#include "RivokCore/Localization/Localizer.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {

std::string title(Difficulty difficulty) {
  switch (difficulty) {
    case Difficulty::chill:
      return tr("Chill", "How strong the computer riders are: the easiest. Short.");
    case Difficulty::matched:
      return tr("Matched", "How strong the computer riders are: your match. Short.");
    case Difficulty::spicy:
      return tr("Spicy", "How strong the computer riders are: harder than you. Short.");
    case Difficulty::brutal:
      return tr("Brutal", "How strong the computer riders are: the hardest. Short.");
  }
  return {};
}

std::string blurb(Difficulty difficulty) {
  constexpr const char* harderComment =
      "How strong the computer riders are. Harder is the ride screen's button that raises your effort.";
  switch (difficulty) {
    case Difficulty::chill:
      return tr("They'll let you win if you ride the plan",
                "How strong the computer riders are: the easiest. 'They' are the rivals.");
    case Difficulty::matched:
      return tr("Ride your targets for mid-pack; use Harder to win", harderComment);
    case Difficulty::spicy:
      return tr("You'll need a few taps of Harder", harderComment);
    case Difficulty::brutal:
      return tr("No mercy, and they don't wait for you", "How strong the computer riders are: the hardest.");
  }
  return {};
}

std::vector<std::string> RideSetup::everyone() {
  std::vector<std::string> ids;
  for (const BotProfile& profile : BotProfile::roster()) ids.push_back(profile.id);
  return ids;
}

CourseRequest RideSetup::defaultRequest() {
  CourseRequest request;
  request.solo = SoloPlan();
  return request;
}

Json RideSetup::toJson() const {
  RecordWriter writer("setup");
  writer.putJson("request", request.toJson())
      .putTextList("opponentIDs", opponentIDs)
      .putText("difficulty", rawValue(difficulty))
      .putJson("scenery", scenery.toJson());
  return std::move(writer).take();
}

RideSetup RideSetup::fromJson(const Json& value) {
  const RecordReader reader(value, "setup");
  RideSetup setup;
  if (auto request = reader.optionalObject("request")) {
    setup.request = CourseRequest::fromJson(*request);
    if (!setup.request.solo) setup.request.solo = SoloPlan();
  }
  if (auto ids = reader.optional<std::vector<std::string>>("opponentIDs")) {
    // The four opponents an earlier version stored by default mean "everyone".
    static const std::vector<std::string> oldDefault{"viri", "sven", "varav", "camille"};
    setup.opponentIDs = *ids == oldDefault ? everyone() : std::move(*ids);
  }
  if (auto difficulty = reader.optionalCase<Difficulty>("difficulty")) setup.difficulty = *difficulty;
  if (const Json* scenery = reader.find("scenery")) {
    try {
      setup.scenery = SceneryChoice::fromJson(*scenery, reader.pathOf("scenery"));
    } catch (const RecordError&) {
      setup.scenery = SceneryChoice();
    }
  }
  return setup;
}

}  // namespace rivok
