#include "RivokTrainers/TrainerEnvironment.hpp"

#include <cstdio>

namespace rivok {

void TrainerEnvironment::print(const std::string& line) const {
  if (printLine) {
    printLine(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace rivok
