// Fuzzes the skin and cast readers with the same bytes. Neither throws; a
// skin comes back exactly when no issue is an error, riders only when none
// is, every issue points into its own file, and the cast's bots can be made.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "RivokCore/Bots/BotProfile.hpp"
#include "RivokCore/Maps/MapCastRider.hpp"
#include "RivokCore/Maps/MapSkin.hpp"
#include "RivokCore/Maps/MapWad.hpp"
#include "RivokCore/Maps/RouteDesign.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool anyError(const std::vector<rivok::MapIssue>& issues) {
  return std::any_of(issues.begin(), issues.end(),
                     [](const rivok::MapIssue& issue) { return issue.isError(); });
}

bool allUnder(const std::vector<rivok::MapIssue>& issues, const std::string& file) {
  return std::all_of(issues.begin(), issues.end(), [&](const rivok::MapIssue& issue) {
    return issue.path == file || issue.path.rfind(file + " ", 0) == 0;
  });
}

const std::set<std::string> fuzzSkinTextures = {"kit.png", "tint.png"};
const std::set<std::string> fuzzSkinNames = {"team", "rival"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rivok::ByteView bytes(data, size);
  const rivok::MapWadLimits& limits = rivok::MapWadLimits::standard;

  const rivok::MapSkin::ReadResult skin = rivok::MapSkin::read(bytes, "team", fuzzSkinTextures, limits);
  check(skin.skin.has_value() == !anyError(skin.issues));
  check(allUnder(skin.issues, "skins/team.json"));

  const rivok::MapCastRider::ReadResult cast = rivok::MapCastRider::read(bytes, fuzzSkinNames, limits);
  check(!anyError(cast.issues) || cast.riders.empty());
  check(allUnder(cast.issues, "cast.json"));
  check(static_cast<std::int64_t>(cast.riders.size()) <= limits.castRiders);

  rivok::RouteDesign design;
  design.cast = cast.riders;
  if (skin.skin) design.skins.push_back(*skin.skin);
  const auto bots = design.castBots(static_cast<int>(cast.riders.size()) + 1);
  check(bots.size() == cast.riders.size());
  return 0;
}
