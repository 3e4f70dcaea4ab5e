#include "RivokCore/Localization/Units.hpp"

#include "RivokCore/Localization/Localizer.hpp"

namespace rivok {

std::string title(Units units) {
  switch (units) {
    case Units::metric:
      return tr("Kilometres", "Settings › Units: distances in kilometres. Short.");
    case Units::imperial:
      return tr("Miles", "Settings › Units: distances in miles. Short.");
  }
  return {};
}

}  // namespace rivok
