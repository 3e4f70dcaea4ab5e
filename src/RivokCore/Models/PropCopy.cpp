#include "RivokCore/Models/PropCopy.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <variant>
#include <vector>

#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokPlatform/Math/PortableSine.hpp"

namespace rivok {

namespace {

// Single-precision turns, written as the dressing has always written them so
// that yaws wrap and scatter angles fall exactly where they always did.
constexpr float copyFullTurn = 6.283185f;
constexpr float copyHalfTurn = 3.1415925f;

float copyRadians(double degrees) {
  return static_cast<float>(-degrees * std::numbers::pi / 180);
}

/// The placement's road, or null when the route is unknown or too short to follow.
const PropRoad* copyRoad(const std::map<std::string, const PropRoad*>& routes, const std::string& route) {
  const auto it = routes.find(route);
  if (it == routes.end() || it->second == nullptr) return nullptr;
  return it->second->length() > 1 ? it->second : nullptr;
}

std::vector<float> copySides(MapProps::Side side) {
  switch (side) {
    case MapProps::Side::left:
      return {-1};
    case MapProps::Side::right:
      return {1};
    case MapProps::Side::both:
      break;
  }
  return {1, -1};  // the whole right-hand row first
}

/// Where a row starts and ends along a lap of length L; a `to` at or before
/// `from` runs on over the lap's end.
std::pair<double, double> copyStretch(const MapProps::Along& along, double L) {
  if (along.from == 0 && along.to == 1) return {0, L};
  const double start = L * along.from;
  const double end = L * along.to;
  return {start, end <= start ? L + end : end};
}

}  // namespace

float MapProps::facing(Float2 direction) {
  return std::atan2(-direction.x, -direction.y);
}

std::vector<PropCopy> MapProps::copies(const std::function<Float2(Double2)>& world,
                                       const std::map<std::string, const PropRoad*>& routes,
                                       const std::function<bool(Float2)>& onRoad,
                                       const std::function<std::optional<float>(const std::string&)>& segment,
                                       std::size_t limit) const {
  std::vector<PropCopy> out;
  const Float2 w0 = world({0, 0});
  const Float2 w1 = world({1000, 0});
  const float dx = w1.x - w0.x;
  const float dy = w1.y - w0.y;
  const float metre = std::fmax(std::sqrt(dx * dx + dy * dy) / 1000, 0.000001f);

  for (std::size_t i = 0; i < props.size(); ++i) {
    if (out.size() >= limit) break;
    const Placement& placement = props[i];
    PropCopy common;
    common.thing = placement.thing;
    common.lift = static_cast<float>(placement.lift);
    common.clear = metre * static_cast<float>(placement.clear);
    common.placement = i;
    const auto scale = static_cast<float>(placement.scale);

    if (const Double2* point = std::get_if<Double2>(&placement.place)) {
      PropCopy copy = common;
      copy.at = world(*point);
      copy.yaw = copyRadians(placement.yaw);
      copy.scale = scale;
      out.push_back(std::move(copy));
      continue;
    }

    if (const Along* along = std::get_if<Along>(&placement.place)) {
      const PropRoad* road = copyRoad(routes, along->route);
      if (road == nullptr) continue;
      const double L = road->length();
      const auto [start, end] = copyStretch(*along, L);

      if (!along->bend) {
        const double step = std::fmax(along->every.value_or(1), 1.0) * static_cast<double>(metre);
        const auto yawR = static_cast<float>(placement.yaw * std::numbers::pi / 180);
        const double widened = end + 0.000001;
        // One generator for the whole placement, drawn only for a vary, once per copy.
        SeededRNG rng(std::uint64_t{i} * 0x9E3779B9u + 17);
        for (const float sigma : copySides(along->side)) {
          if (start > widened) continue;
          double s = start;
          while (out.size() < limit) {
            const double u = std::fmod(s, L);
            const Float2 d = road->direction(u);
            const Float2 p = road->position(u);
            PropCopy copy = common;
            float a = facing(sigma > 0 ? d : Float2{-d.x, -d.y}) - yawR;
            if (a > copyHalfTurn) a -= copyFullTurn;
            copy.yaw = a;
            copy.scale = scale;
            if (placement.vary) {
              ModelVary::Draw drawn = placement.vary->draw(rng);
              copy.scale *= drawn.scale;
              copy.tints = std::move(drawn.tints);
            }
            const float across = sigma * static_cast<float>(along->offset) * metre;
            copy.at = {p.x + -d.y * across, p.y + d.x * across};
            out.push_back(std::move(copy));
            s += step;
            if (!(s <= widened)) break;
          }
        }
        continue;
      }

      // A bent segment: only a model bends, stepping by its own length
      // unless told otherwise, in route units.
      const std::string* model = placement.thing.model();
      if (model == nullptr) continue;
      const std::optional<float> length = segment ? segment(*model) : std::nullopt;
      if (!length || !(*length > 0.1f)) continue;
      double step = along->every ? *along->every : static_cast<double>(*length * scale);
      if (step <= 0.5) step = 0.5;
      for (const float sigma : copySides(along->side)) {
        if (!(start + 0.01 < end)) continue;
        double s = start;
        while (out.size() < limit) {
          PropCopy copy = common;
          copy.at = road->position(std::fmod(s, L));
          copy.yaw = copyRadians(placement.yaw);
          copy.scale = scale;
          copy.bend = PropCopy::Bend{along->route, s, sigma, metre * static_cast<float>(along->offset)};
          out.push_back(std::move(copy));
          s += step;
          if (!(s + 0.01 < end)) break;
        }
      }
      continue;
    }

    const Scatter& scatter = std::get<Scatter>(placement.place);
    SeededRNG rng(scatter.seed);
    const Float2 c = world(scatter.centre);
    const float R = metre * static_cast<float>(scatter.radius);
    const std::int64_t tries = 8 * scatter.count;
    std::int64_t added = 0;
    // The limit is not looked at here: a scatter once begun is finished.
    for (std::int64_t t = 0; t < tries && added < scatter.count; ++t) {
      // Every try makes all its draws, in this order, even when thrown away.
      const float theta = rng.halfOpenFloat(0, copyFullTurn);
      const std::uint32_t r = rng.closedFloatStep();
      const float yaw = rng.halfOpenFloat(0, copyFullTurn);
      float k = scatter.scale ? rng.closedFloat(scatter.scale->smallest, scatter.scale->largest) : 1.0f;
      k *= scale;
      ModelVary::Draw drawn;
      if (placement.vary) {
        drawn = placement.vary->draw(rng);
        k *= drawn.scale;
      }
      const float rho = R * std::sqrt(static_cast<float>(r) * 0x1p-24f);
      // The portable sine gives the same bits on every machine, where libm's may not.
      const auto cosTheta =
          static_cast<float>(portableSin(static_cast<double>(theta) + std::numbers::pi / 2));
      const auto sinTheta = static_cast<float>(portableSin(static_cast<double>(theta)));
      const Float2 p{c.x + cosTheta * rho, c.y + sinTheta * rho};
      if (onRoad && onRoad(p)) continue;
      PropCopy copy = common;
      copy.at = p;
      copy.yaw = yaw;
      copy.scale = k;
      copy.tints = std::move(drawn.tints);
      out.push_back(std::move(copy));
      ++added;
    }
  }
  return out;
}

Float3 bentPoint(Float3 point, const PropRoad& road, const PropCopy::Bend& bend, ModelMaterials::FloatRange z,
                 float scale, float lift) {
  // On the right the model's highest z lies at the copy's start, on the left its lowest.
  const float t = bend.side > 0 ? scale * (z.upper - point.z) : scale * (point.z - z.lower);
  const double L = road.length();
  double u = std::fmod(bend.s + static_cast<double>(t), L);
  if (u < 0) u += L;
  const Float2 d = road.direction(u);
  const Float2 q = road.position(u);
  const float w = bend.side * (scale * point.x + bend.offset);
  return {q.x - w * d.y, lift + (scale * point.y + road.height(u)), q.y + w * d.x};
}

}  // namespace rivok
