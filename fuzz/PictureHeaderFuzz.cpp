// Fuzzes the picture size reader and the budget's admits. Sizes stay within
// the header readers' bounds, and a refused picture leaves the budget alone.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "RivokCore/Maps/MapTextureBudget.hpp"
#include "RivokCore/Maps/MapWad.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rivok::ByteView bytes(data, size);
  if (const auto picture = rivok::PictureHeader::size(bytes)) {
    check(picture->width >= 1 && picture->width <= 1'048'575);
    check(picture->height >= 1 && picture->height <= 1'048'575);
  }
  for (int kind = 0; kind < 4; ++kind) {
    rivok::MapTextureBudget budget(8 * 1'048'576);
    budget.used = 1'048'576;
    const rivok::MapTextureBudget before = budget;
    try {
      const auto admitted = kind == 3 ? budget.admitPicture(bytes, "board.jpg")
                                      : budget.admit(bytes, "t.png", kind == 1, kind == 2);
      check(budget.used == before.used + static_cast<std::int64_t>(admitted.width) * admitted.height * 4);
      check(budget.used <= budget.limit);
      budget.release(admitted.width, admitted.height);
      check(budget.used == before.used);
    } catch (const rivok::MapWadError&) {
      check(budget == before);
    }
  }
  return 0;
}
