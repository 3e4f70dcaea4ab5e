// Fuzzes the theme file reader. Reading never throws; a theme it returns,
// resolved onto a lap for each route its zones name, answers every query at
// finite positions with finite numbers.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Maps/MapTheme.hpp"
#include "RivokCore/Maps/ThemeZones.hpp"
#include "RivokCore/Vocabulary/Atmosphere.hpp"

namespace {

bool finite3(rivok::Float3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finiteAtmosphere(const rivok::Atmosphere& a) {
  const rivok::Float3 colours[] = {a.zenith,    a.horizon,   a.ground, a.glow,      a.sunDir,
                                   a.sunColor,  a.disc,      a.ambSky, a.ambGround, a.cloudLit,
                                   a.cloudDark, a.lampColor, a.water,  a.disc2,     a.disc2Dir};
  const float reals[] = {a.discRadius, a.discStyle,      a.fogDensity,     a.fogFalloff, a.fogMax,
                         a.stars,      a.clouds,         a.aurora,         a.night,      a.wet,
                         a.rain,       a.bloomThreshold, a.bloomIntensity, a.headlight,  a.disc2Radius,
                         a.dust,       a.shadowBake,     a.waterGlow,      a.waterFlow,  a.fogNear};
  for (const rivok::Float3& c : colours) {
    if (!finite3(c)) return false;
  }
  for (float r : reals) {
    if (!std::isfinite(r)) return false;
  }
  return !a.fogColor || finite3(*a.fogColor);
}

void check(bool ok) {
  if (!ok) std::abort();
}

const std::set<std::string> fuzzTextures = {"grass.png", "rock.png", "sky.png", "dusk.png", "road.png"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rivok::ByteView bytes(data, size);
  // Routes unchecked, so that zones on any route come through.
  const rivok::MapTheme::ReadResult result =
      rivok::MapTheme::read(bytes, fuzzTextures, std::nullopt, "theme.json");
  check(result.theme.has_value() != (!result.issues.empty() && result.issues.back().isError()));
  if (!result.theme) return 0;
  const rivok::Atmosphere base =
      rivok::Atmosphere::make(rivok::TimeOfDay::sunset, rivok::Weather::rain, 1, true, false);
  rivok::Atmosphere themed = base;
  result.theme->apply(themed);
  check(finiteAtmosphere(themed));

  std::set<std::string> routes;
  for (const rivok::MapTheme::Zone& zone : result.theme->zones) routes.insert(zone.route);
  for (const std::string& route : routes) {
    for (double length : {1.0, 9'876.5}) {
      const auto zones = rivok::ThemeZones::make(result.theme, route, length);
      check(zones.has_value());
      for (double s : {-1e9, -0.25, 0.0, 0.1 * length, 0.5 * length, length, 3.7 * length, 1e12}) {
        const std::vector<double> weights = zones->weights(s);
        for (double w : weights) check(w >= 0 && w <= 1);
        check(finiteAtmosphere(zones->atmosphere(themed, weights)));
        const rivok::ThemeZones::Hall hall = zones->indoors(weights);
        check(std::isfinite(hall.weight) && std::isfinite(hall.ceiling) && std::isfinite(hall.width));
        for (const auto& [name, share] : zones->skyPictures(weights)) check(std::isfinite(share));
        for (float w : zones->placedWeights(s)) check(std::isfinite(w));
        const int slot = zones->roadSlot(s);
        check(slot >= 0 && slot <= 3);
        check(std::isfinite(zones->clear(s)));
        (void)zones->music(weights);
      }
      for (double edge : zones->roadEdges()) check(std::isfinite(edge));
      for (const auto& gate : zones->gates())
        check(std::isfinite(gate.s) && gate.zone < zones->zones().size());
      (void)zones->allSkyPictures();
    }
  }
  return 0;
}
