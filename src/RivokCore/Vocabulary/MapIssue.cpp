#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokCore/Vocabulary/MapIssue.hpp"

#include <utility>

#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok {

MapIssue MapIssue::error(std::string path, std::string message) {
  return {Severity::error, std::move(path), std::move(message)};
}

MapIssue MapIssue::warning(std::string path, std::string message) {
  return {Severity::warning, std::move(path), std::move(message)};
}

MapIssue MapIssue::fromDecodeError(const MapDecodeError& error) { return MapIssue::error(error.path, error.message); }

std::string MapIssue::description() const {
  std::string out(rawValue(severity));
  if (!path.empty()) {
    out.append(" at ").append(path);
  }
  out.append(": ").append(message);
  return out;
}

}  // namespace rivok

std::size_t std::hash<rivok::MapIssue>::operator()(const rivok::MapIssue& issue) const noexcept {
  rivok::Hasher hasher;
  hasher.add(rivok::rawValue(issue.severity));
  hasher.add(issue.path);
  hasher.add(issue.message);
  return hasher.value();
}
