#include "RivokCore/Settings/RiderProfile.hpp"

#include "RivokPlatform/Locale/IcuFormat.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "RivokPlatform/Time/Clock.hpp"

namespace rivok {

namespace {

constexpr int firstBirthYear = 1920;
constexpr int youngestAge = 10;

}  // namespace

RiderProfile::YearRange RiderProfile::birthYears(int year) {
  // An earlier year than 1930 would turn the range round; it stays empty.
  return {firstBirthYear, year - youngestAge};
}

int RiderProfile::currentYear() {
  return gregorianYear(Date::fromSecondsSince1970(systemClock().wallTime()));
}

std::optional<int> RiderProfile::racingAge(int year) const {
  if (!birthYear || !birthYears(year).contains(*birthYear)) return std::nullopt;
  return year - *birthYear;
}

std::optional<AgeBand> RiderProfile::ageBand(int year) const {
  const auto age = racingAge(year);
  if (!age) return std::nullopt;
  return ageBandOf(*age);
}

Json RiderProfile::toJson() const {
  RecordWriter writer("profile");
  writer.putText("name", name);
  writer.putNumber("ftp", ftp);
  writer.putNumber("weightKg", weightKg);
  writer.putNumber("maxHR", maxHR);
  if (birthYear) writer.putInteger("birthYear", *birthYear);
  if (gender) writer.putText("gender", rawValue(*gender));
  return std::move(writer).take();
}

RiderProfile RiderProfile::fromJson(const Json& value, int year) {
  const RecordReader reader(value, "profile");
  RiderProfile profile;
  profile.name = reader.get("name", profile.name, FieldMode::lenient);
  profile.ftp = reader.get("ftp", profile.ftp, FieldMode::lenient);
  profile.weightKg = reader.get("weightKg", profile.weightKg, FieldMode::lenient);
  profile.maxHR = reader.get("maxHR", profile.maxHR, FieldMode::lenient);
  if (const auto born = reader.optional<int>("birthYear", FieldMode::lenient)) {
    if (birthYears(year).contains(*born)) profile.birthYear = born;
  }
  profile.gender = reader.optionalCase<RiderGender>("gender", FieldMode::lenient);
  return profile;
}

}  // namespace rivok
