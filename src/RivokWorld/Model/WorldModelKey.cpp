#include <string>

#include "RivokPlatform/Text/EnumTable.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokWorld/Model/WorldModel.hpp"

namespace rivok {

std::string WorldModel::cacheKey(const Course& course, const SceneryChoice& choice, double relief) {
  std::string key = course.id().text();
  key += '|';
  key += rawValue(choice.world);
  key += '|';
  key += rawValue(choice.time);
  key += '|';
  key += rawValue(choice.weather);
  // The usual relief stays out of the key, so most keys have four parts; the
  // key never leaves the process, so the C-locale shortest text is enough.
  if (relief != RouteMap::launchRelief()) {
    key += "|relief ";
    key += formatShortest(relief);
  }
  return key;
}

}  // namespace rivok
