// Fuzzes the scenery book readers. The first byte picks the reader (forests,
// crowds, herds, flocks, life, prop scene, props, city kit, chart, a chart's
// JPEG, landmarks, structures, villages, sign kit, viewpoints, roadside); the
// rest is the book. Reading gives a book or throws MapDecodeError; a life book
// that reads is also checked, and each grazing group's walk is asked for a few
// moments; props that read are turned into copies along a straight road, and
// bent copies bent. The chart is checked with its own bytes as both pictures.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "RivokCore/Books/ChartBook.hpp"
#include "RivokCore/Books/CityKit.hpp"
#include "RivokCore/Books/CrowdBooks.hpp"
#include "RivokCore/Books/ForestBook.hpp"
#include "RivokCore/Books/LandmarkBook.hpp"
#include "RivokCore/Books/LifeBook.hpp"
#include "RivokCore/Maps/JPEGHeader.hpp"
#include "RivokCore/Models/MapProps.hpp"
#include "RivokCore/Models/PropCopy.hpp"
#include "RivokCore/Models/PropScene.hpp"
#include "RivokCore/Roadside/RoadsideBoards.hpp"
#include "RivokCore/Roadside/RoadsideBook.hpp"
#include "RivokCore/Roadside/SignKit.hpp"
#include "RivokCore/Roadside/StructureBook.hpp"
#include "RivokCore/Roadside/VillageBook.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace {

void sceneryLife(rivok::ByteView bytes) {
  const rivok::LifeBook book = rivok::LifeBook::read(bytes);
  (void)rivok::LifeBook::check(bytes, {"ferry"}, {"main"});
  for (const rivok::LifeBook::Moving& moving : book.moving) {
    if (const auto* graze = std::get_if<rivok::LifeBook::Graze>(&moving.way)) {
      for (double t : {0.0, 1.5, -1e6, 1e18, std::numeric_limits<double>::infinity()})
        (void)graze->pose(t, 42);
    }
  }
  for (const rivok::LifeBook::Timeline& timeline : book.timelines) {
    for (const rivok::LifeBook::Timeline::Part& part : timeline.parts) {
      (void)rivok::LifeBook::Timeline::lift(part.keys, timeline.period / 2);
      (void)rivok::LifeBook::Timeline::within(part.shown, timeline.period / 2);
    }
  }
}

void sceneryChart(rivok::ByteView bytes) {
  const rivok::Data copy(bytes.begin(), bytes.end());
  (void)rivok::ChartBook::check(bytes, {{"chart.png", copy}, {"chart.jpg", copy}}, false,
                                std::set<std::string>{"tower"}, std::nullopt);
  (void)rivok::ChartBook::read(bytes).subtitleFor("Col de la Croix");
}

void sceneryJpeg(rivok::ByteView bytes) {
  if (const auto size = rivok::JPEGHeader::size(bytes)) {
    if (size->width < 1 || size->width > 65'535 || size->height < 1 || size->height > 65'535) std::abort();
  }
  (void)rivok::ChartBook::pictureProblem(bytes, "chart.jpg");
  (void)rivok::ChartBook::pictureProblem(bytes, "chart.png");
}

class SceneryRoad : public rivok::PropRoad {
 public:
  double length() const override { return 1000; }
  rivok::Float2 position(double s) const override { return {static_cast<float>(s), 0}; }
  rivok::Float2 direction(double) const override { return {1, 0}; }
  float height(double s) const override { return static_cast<float>(s) / 100; }
};

void sceneryProps(rivok::ByteView bytes) {
  const rivok::MapProps props = rivok::MapProps::read(bytes);
  (void)rivok::MapProps::check(bytes, {"gate"}, {"inn"}, {"main"}, {"ad.png"});
  const SceneryRoad road;
  const auto copies = props.copies(
      [](rivok::Double2 p) {
        return rivok::Float2{static_cast<float>(p.x), static_cast<float>(p.y)};
      },
      {{"main", &road}}, [](rivok::Float2 p) { return p.x > 0 && p.y > 0; },
      [](const std::string& model) { return model.size() > 3 ? std::optional<float>(2.5f) : std::nullopt; },
      static_cast<std::size_t>(rivok::MapProps::Limits::standard.copies));
  for (const rivok::PropCopy& copy : copies) {
    if (copy.bend) (void)rivok::bentPoint({1, 2, 3}, road, *copy.bend, {-1, 4}, copy.scale, copy.lift);
  }
}

void sceneryLandmarks(rivok::ByteView bytes) {
  const rivok::LandmarkBook book = rivok::LandmarkBook::read(bytes);
  (void)rivok::LandmarkBook::check(bytes, {"tower"}, {"a.png"}, {"main"}, std::nullopt);
  (void)rivok::LandmarkBook::check(bytes, {}, {}, {}, std::set<std::string>{"plate"});
  for (const auto& [kind, landmark] : book.landmarks) {
    for (const auto& [part, turn] : landmark.turn) {
      for (std::size_t i : {std::size_t{0}, std::size_t{63}, std::numeric_limits<std::size_t>::max()}) {
        (void)turn.period(i);
        (void)turn.phase(i);
      }
    }
    if (landmark.board) (void)landmark.board->pictures();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const rivok::ByteView bytes(data + 1, size - 1);
  try {
    switch (data[0] % 16) {
      case 0:
        (void)rivok::ForestBook::read(bytes);
        break;
      case 1:
        (void)rivok::CrowdBook::read(bytes);
        break;
      case 2:
        (void)rivok::HerdBook::read(bytes);
        break;
      case 3:
        (void)rivok::FlockBook::read(bytes);
        break;
      case 4:
        sceneryLife(bytes);
        break;
      case 5:
        (void)rivok::PropScene::read(bytes);
        (void)rivok::PropScene::check(bytes, "inn", {"inn"});
        break;
      case 6:
        sceneryProps(bytes);
        break;
      case 7:
        (void)rivok::CityKit::read(bytes);
        (void)rivok::CityKit::check(bytes, {"bench"});
        break;
      case 8:
        sceneryChart(bytes);
        break;
      case 9:
        sceneryJpeg(bytes);
        break;
      case 10:
        sceneryLandmarks(bytes);
        break;
      case 11:
        (void)rivok::StructureBook::read(bytes);
        (void)rivok::StructureBook::check(bytes);
        break;
      case 12: {
        const rivok::VillageBook book = rivok::VillageBook::read(bytes);
        (void)book.style("a", "r");
        (void)rivok::VillageBook::check(bytes, {"plaza"});
        break;
      }
      case 13: {
        const auto [kit, issues] = rivok::SignKit::check(bytes, {{"blue.png", 256}});
        if (kit) {
          // A step far below the size's precision must still end.
          for (const auto& [name, style] : kit->styles) {
            rivok::SignKit::Text text = style.text;
            text.step = text.font * 1e-20;
            (void)rivok::SignKit::layout(text, name, [](std::string_view wording, double size) {
              return rivok::SignKit::Extent{static_cast<double>(wording.size()) * size, size};
            });
          }
        }
        break;
      }
      case 14:
        (void)rivok::RoadsideBoards::check(bytes, {"board"});
        break;
      default: {
        const auto [book, issues] = rivok::RoadsideBook::check(bytes, {"bench"});
        if (book) {
          (void)book->deck(rivok::Biome::coast, "other", false);
          for (const auto& [kind, scene] : book->scenes)
            (void)scene.variant("alpine", rivok::Biome::snow, true);
        }
        break;
      }
    }
  } catch (const rivok::MapDecodeError&) {
  }
  return 0;
}
