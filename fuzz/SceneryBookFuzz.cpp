// Fuzzes the scenery book readers. The first byte picks the reader (forests,
// crowds, herds, flocks, life, prop scene, city kit); the rest is the book.
// Reading gives a book or throws MapDecodeError; a life book that reads is
// also checked, and each grazing group's walk is asked for a few moments.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <variant>

#include "RivokCore/Books/CityKit.hpp"
#include "RivokCore/Books/CrowdBooks.hpp"
#include "RivokCore/Books/ForestBook.hpp"
#include "RivokCore/Books/LifeBook.hpp"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const rivok::ByteView bytes(data + 1, size - 1);
  try {
    switch (data[0] % 7) {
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
      default:
        (void)rivok::CityKit::read(bytes);
        (void)rivok::CityKit::check(bytes, {"bench"});
        break;
    }
  } catch (const rivok::MapDecodeError&) {
  }
  return 0;
}
