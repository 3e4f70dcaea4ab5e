#include "RivokCore/Events/AgeBand.hpp"

#include <algorithm>
#include <limits>

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokPlatform/Text/Replace.hpp"

namespace rivok {

AgeBand ageBandOf(int age) {
  if (age < 30) return AgeBand::under30;
  if (age < 40) return AgeBand::thirties;
  if (age < 50) return AgeBand::forties;
  if (age < 60) return AgeBand::fifties;
  if (age < 70) return AgeBand::sixties;
  return AgeBand::over70;
}

int racingAge(int birthYear, int year) {
  // Worked out wide and held to int's range: a difference of two extreme
  // years must not overflow.
  const long long age = static_cast<long long>(year) - birthYear;
  return static_cast<int>(
      std::clamp<long long>(age, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

AgeBand ageBandOf(int birthYear, int year) {
  return ageBandOf(racingAge(birthYear, year));
}

std::string title(AgeBand band) {
  if (band == AgeBand::under30) return tr("U30", "Age band: riders under 30. Very short.");
  return replacingAll(rawValue(band), "-", "\u2013");
}

std::string title(RiderGender gender) {
  switch (gender) {
    case RiderGender::woman:
      return tr("Woman", "Profile: gender choice. Short.");
    case RiderGender::man:
      return tr("Man", "Profile: gender choice. Short.");
  }
  return {};
}

}  // namespace rivok
