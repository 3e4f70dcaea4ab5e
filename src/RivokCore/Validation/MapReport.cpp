#include "RivokCore/Validation/MapReport.hpp"

#include <algorithm>

namespace rivok {

MapReport MapReport::failure(MapIssue issue) {
  MapReport report;
  report.issues.push_back(std::move(issue));
  return report;
}

bool MapReport::ok() const {
  return std::none_of(issues.begin(), issues.end(), [](const MapIssue& issue) { return issue.isError(); });
}

std::vector<MapIssue> MapReport::errors() const {
  std::vector<MapIssue> out;
  std::copy_if(issues.begin(), issues.end(), std::back_inserter(out),
               [](const MapIssue& issue) { return issue.isError(); });
  return out;
}

std::vector<MapIssue> MapReport::warnings() const {
  std::vector<MapIssue> out;
  std::copy_if(issues.begin(), issues.end(), std::back_inserter(out),
               [](const MapIssue& issue) { return !issue.isError(); });
  return out;
}

}  // namespace rivok
