#include "RivokCore/Vocabulary/Difficulty.hpp"

namespace rivok {

double scale(Difficulty difficulty) {
  switch (difficulty) {
    case Difficulty::chill:
      return 0.92;
    case Difficulty::matched:
      return 0.98;
    case Difficulty::spicy:
      return 1.03;
    case Difficulty::brutal:
      return 1.08;
  }
  return 1;
}

}  // namespace rivok
