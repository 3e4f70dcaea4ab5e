// Fuzzes the scenery book readers. The first byte picks the reader (forests,
// crowds, herds, flocks, life, prop scene, landmarks); the rest is the book.
// Reading gives a book or throws MapDecodeError; a life or landmark book that
// reads is also checked, each grazing group's walk is asked for a few moments,
// and each landmark turn for its periods and phases.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "RivokCore/Books/CrowdBooks.hpp"
#include "RivokCore/Books/ForestBook.hpp"
#include "RivokCore/Books/LandmarkBook.hpp"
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
        sceneryLandmarks(bytes);
        break;
    }
  } catch (const rivok::MapDecodeError&) {
  }
  return 0;
}
