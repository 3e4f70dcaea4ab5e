// Fuzzes the scenery book readers. The first byte picks the reader (forests,
// crowds, herds, flocks, life, prop scene, city kit, chart, a chart's JPEG);
// the rest is the book. Reading gives a book or throws MapDecodeError; a life
// book that reads is also checked, and each grazing group's walk is asked for
// a few moments. The chart is checked with its own bytes as both pictures.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "RivokCore/Books/ChartBook.hpp"
#include "RivokCore/Books/CityKit.hpp"
#include "RivokCore/Books/CrowdBooks.hpp"
#include "RivokCore/Books/ForestBook.hpp"
#include "RivokCore/Books/LifeBook.hpp"
#include "RivokCore/Maps/JPEGHeader.hpp"
#include "RivokCore/Models/PropScene.hpp"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const rivok::ByteView bytes(data + 1, size - 1);
  try {
    switch (data[0] % 9) {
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
        (void)rivok::CityKit::read(bytes);
        (void)rivok::CityKit::check(bytes, {"bench"});
        break;
      case 7:
        sceneryChart(bytes);
        break;
      default:
        sceneryJpeg(bytes);
        break;
    }
  } catch (const rivok::MapDecodeError&) {
  }
  return 0;
}
