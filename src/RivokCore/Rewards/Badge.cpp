#include "RivokCore/Rewards/Badge.hpp"

#include "RivokCore/Bots/BotProfile.hpp"
#include "RivokCore/Localization/Localizer.hpp"
#include "RivokCore/Localization/PortableLocalizationValue.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"

namespace rivok {

namespace {

constexpr const char* badgeNameComment = "A badge's name. Short.";

Badge fixedBadge(const char* id, const char* title, const char* titleComment, const char* blurb,
                 const char* symbol, const char* blurbComment = nullptr) {
  return Badge{id, tr(title, titleComment), tr(blurb, blurbComment), symbol};
}

}  // namespace

std::vector<Badge> Badge::all() {
  std::vector<Badge> badges{
      fixedBadge("first_ride", "First Pedal", badgeNameComment, "Finish your first ride", "bicycle"),
      fixedBadge("first_win", "Winner", badgeNameComment, "Win a race", "trophy.fill"),
      fixedBadge("podium", "On the Box", "A badge's name: 'the box' is the podium. Short.",
                 "Finish on the podium", "medal.fill"),
      fixedBadge("kom", "King of the Mountain", "A badge's name: the best climber's title. Short.",
                 "Set the fastest time on a climb", "mountain.2.fill"),
      fixedBadge("sprint_king", "Sprint King", badgeNameComment, "Win a sprint segment", "bolt.fill"),
      fixedBadge("road_less_travelled", "Road Less Travelled", badgeNameComment,
                 "Take the other road at a fork", "arrow.triangle.branch"),
      fixedBadge("night_owl", "Night Owl", badgeNameComment, "Ride at night", "moon.stars.fill"),
      fixedBadge("early_bird", "Early Bird", badgeNameComment, "Ride at sunrise", "sunrise.fill"),
      fixedBadge("rain_rider", "Rain Rider", badgeNameComment, "Finish a ride in the rain",
                 "cloud.rain.fill"),
      fixedBadge("martian", "Martian", badgeNameComment, "Ride on Mars", "circle.hexagonpath.fill"),
      fixedBadge("dust_devil", "Dust Devil", badgeNameComment, "Ride through a Martian dust storm", "wind"),
      fixedBadge("grand_tourist", "Grand Tourist", badgeNameComment, "Finish a Grand Tour", "map.fill"),
      fixedBadge("globetrotter", "Globetrotter", badgeNameComment, "Ride in every kind of country",
                 "globe.europe.africa.fill"),
      fixedBadge("century", "Century", "A badge's name: 100 km. Short.", "100 km in total",
                 "100.circle.fill"),
      fixedBadge("everester", "Everester", "A badge's name: climbing the height of Everest. Short.",
                 "8,848 m of climbing in total", "arrow.up.to.line"),
      fixedBadge("big_day", "Big Day Out", badgeNameComment, "1,000 m of climbing in one ride",
                 "figure.climbing"),
      fixedBadge("iron_legs", "Iron Legs", badgeNameComment, "A ride with 150+ TSS", "dumbbell.fill",
                 "A badge: TSS is Training Stress Score; keep TSS as it is."),
      fixedBadge("perfect_intervals", "Metronome", badgeNameComment,
                 "Three stars on every rep of an interval session", "star.fill"),
      fixedBadge("streak_7", "Week of Wheels", badgeNameComment, "Ride seven days in a row", "flame.fill"),
      fixedBadge("first_workout", "By the Book", badgeNameComment, "Finish a workout", "waveform.path.ecg"),
      fixedBadge("ramp_tester", "Know Your Number", "A badge's name: your number is your FTP. Short.",
                 "Finish a ramp test", "chart.line.uptrend.xyaxis"),
      fixedBadge("sprint_star", "Full Gas", "A badge's name: riding flat out. Short.",
                 "Three stars on a free sprint", "bolt.circle.fill"),
      fixedBadge("boost_junkie", "Boost Junkie", badgeNameComment, "Use ten power-ups", "sparkles"),
      fixedBadge("level_10", "Double Digits", "A badge's name: reaching level 10. Short.", "Reach level 10",
                 "10.circle.fill"),
  };
  for (const BotProfile& rival : BotProfile::roster()) {
    badges.push_back(Badge{
        "beat_" + rival.id,
        tr(PortableLocalizationValue::formatted("Beat %@", rival.short_),
           "A badge's name: %@ is a rival rider's name."),
        tr(PortableLocalizationValue::formatted("Finish ahead of %@", rival.short_),
           "A badge: %@ is a rival rider's name."),
        "flag.checkered",
    });
  }
  return badges;
}

std::optional<Badge> Badge::find(std::string_view id) {
  for (Badge& badge : all()) {
    if (badge.id == id) return std::move(badge);
  }
  return std::nullopt;
}

}  // namespace rivok

std::size_t std::hash<rivok::Badge>::operator()(const rivok::Badge& badge) const noexcept {
  rivok::Hasher hasher;
  hasher.add(badge.id);
  hasher.add(badge.title);
  hasher.add(badge.blurb);
  hasher.add(badge.symbol);
  return hasher.value();
}
