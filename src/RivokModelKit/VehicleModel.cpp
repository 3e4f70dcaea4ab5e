#include "RivokModelKit/VehicleModel.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <vector>

#include "RivokCore/Models/BaseFolder.hpp"
#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokModelKit/ModelSink.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Files/ResourceLocator.hpp"
#include "RivokPlatform/Math/PortableSine.hpp"

namespace rivok {

namespace {

using Level = ModelLibrary::Level;
using Sink = ModelLibrary::Sink;

// The same bits on every machine, as the placement matrix takes them.
float herdSin(float a) {
  return static_cast<float>(portableSin(static_cast<double>(a)));
}
float herdCos(float a) {
  return static_cast<float>(portableSin(static_cast<double>(a) + std::numbers::pi / 2));
}

// A book's model name is a library name: a bare one is a base model.
std::string herdModelKey(const std::string& model) {
  return model.find(':') != std::string::npos ? model : "base:" + model;
}

// An angle in [0, 6.283185) from the low 24 bits of one output.
float herdAngle(SeededRNG& rng) {
  return rng.halfOpenFloat(0, 6.283185f);
}

// The book "<name>.json" in the resources' Base folder, else at their top;
// empty when it is missing or does not read.
template <class Book>
Book baseBook(std::string_view fileName) {
  try {
    const ResourceLocator resources = ResourceLocator::standard();
    std::optional<std::filesystem::path> file =
        resources.locate(std::string(BaseFolder::name) + "/" + std::string(fileName));
    if (!file) file = resources.locate(fileName);
    if (!file) return Book{};
    return Book::read(readFileBounded(*file, 1 << 20));
  } catch (const std::exception&) {
    return Book{};
  }
}

}  // namespace

std::optional<VehicleModel> VehicleModel::file(std::string_view name, ModelLibrary::Level level) {
  ModelLibrary::ModelRef model = ModelLibrary::model(name, level);
  if (!model) model = ModelLibrary::model(name, Level::near);
  if (!model) return std::nullopt;
  Sink sink;
  model->add(sink, Float4x4::identity(), {}, std::nullopt, {}, {}, false);
  VehicleModel out;
  out.props.append(sink.props);
  for (const MeshData* coded : {&sink.windows, &sink.water, &sink.falls, &sink.boards, &sink.screens}) {
    Sink::appendWithoutUVs(out.props, *coded);
  }
  out.glow.append(sink.glow);
  for (const auto& [key, mesh] : sink.textured) {
    if (key.starts_with("proj:")) {
      out.textured[key].append(mesh);
    } else {
      Sink::appendWithoutUVs(Sink::glows(key) ? out.glow : out.props, mesh);
    }
  }
  return out;
}

Float4x4 VehicleModel::transform(Float3 position, float yaw) {
  return Float4x4::place(position, yaw, 1.0f);
}

const HerdBook& Herds::base() {
  static const HerdBook book = baseBook<HerdBook>(HerdBook::fileName);
  return book;
}

void Herds::place(const HerdBook::Herd& herd, MeshData& mesh, const Ground& ground, std::uint64_t seed) {
  const ModelLibrary::ModelRef model = ModelLibrary::model(herdModelKey(herd.model), Level::near);
  if (!model) return;
  SeededRNG rng(seed);
  const std::int64_t count = std::max<std::int64_t>(herd.count, 0);
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  std::int64_t attempts = count > most / 12 ? most : 12 * count;
  std::vector<Float2> standing;
  while (static_cast<std::int64_t>(standing.size()) < count && attempts > 0) {
    --attempts;
    const float a = herdAngle(rng);
    const float r = herd.spread * std::sqrt(rng.closedFloat(0, 1));
    const Float2 point{r * herdCos(a), r * herdSin(a)};
    bool crowded = false;
    for (const Float2& other : standing) {
      const float dx = other.x - point.x;
      const float dz = other.y - point.y;
      if (std::sqrt(dx * dx + dz * dz) < herd.spacing) {
        crowded = true;
        break;
      }
    }
    if (crowded) continue;
    standing.push_back(point);

    const ModelVary::Draw vary = herd.vary.draw(rng);
    const float y = ground(point.x, point.y) - herd.sink;
    const float yaw = herdAngle(rng);
    Sink sink;
    model->add(sink, Float4x4::place({point.x, y, point.y}, yaw, vary.scale), vary.tints, std::nullopt, {},
               {}, false);
    mesh.append(sink.props);
    for (const MeshData* coded : {&sink.windows, &sink.water, &sink.falls, &sink.boards, &sink.screens}) {
      Sink::appendWithoutUVs(mesh, *coded);
    }
    for (const auto& [key, textured] : sink.textured) {
      if (!Sink::glows(key)) Sink::appendWithoutUVs(mesh, textured);
    }
  }
}

const FlockBook& Flocks::base() {
  static const FlockBook book = baseBook<FlockBook>(FlockBook::fileName);
  return book;
}

MeshData Flocks::ring(const FlockBook::Flock& flock, std::size_t ring, float radius, std::uint64_t seed) {
  if (ring >= flock.rings.size()) return {};
  const ModelLibrary::ModelRef model = ModelLibrary::model(herdModelKey(flock.model), Level::near);
  if (!model) return {};
  SeededRNG rng(seed + 77);  // wraps
  const FlockBook::Ring& birds = flock.rings[ring];
  const float n = static_cast<float>(birds.count);
  const float ringRadius = radius * birds.radius;
  Sink sink;
  for (std::int64_t i = 0; i < birds.count; ++i) {
    const float j = rng.closedFloat(-0.3f, 0.3f);
    const float k = rng.closedFloat(flock.spread.least, flock.spread.most);
    const float h = rng.closedFloat(flock.height.least, flock.height.most);
    const float p = rng.closedFloat(0, 1);
    const float s = rng.closedFloat(flock.size.least, flock.size.most);
    const float theta = ((j + static_cast<float>(i)) / n) * 2 * 3.1415925f;
    const float d = ringRadius * k;
    const float c = herdCos(theta);
    const float sn = herdSin(theta);
    // On the circle of radius d at height h, facing along the ring, its x axis
    // raised by the bank on the outside.
    const Float4x4 transform = Float4x4::fromColumns({s * c, flock.bank * s, s * sn, 0}, {0, s, 0, 0},
                                                     {s * sn, 0, -s * c, 0}, {d * c, h, d * sn, 1});
    model->add(sink, transform, {}, p, {}, {}, false);
  }
  MeshData out;
  out.append(sink.props);
  out.append(sink.animated);
  for (const auto& [key, textured] : sink.textured) Sink::appendWithoutUVs(out, textured);
  return out;
}

}  // namespace rivok
