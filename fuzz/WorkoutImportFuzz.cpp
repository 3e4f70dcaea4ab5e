// Fuzzes the import of other applications' workout files: every input is
// read once as a ZWO file and once as a course file. It is either refused with
// a Failure, or gives a workout of at most six hours whose steps are at least
// a second long with finite targets between 0.3 and 2.5. A workout read from
// ZWO must write a ZWO file that reads back.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "RivokCore/Workout/WorkoutImport.hpp"
#include "RivokCore/Workout/WorkoutZWO.hpp"
#include "RivokCore/Workout/ZWOReader.hpp"

namespace {

void checkImported(const rivok::Workout& workout) {
  if (workout.steps().empty() || workout.steps().size() > 21'600) std::abort();
  if (!(workout.duration() <= rivok::WorkoutImport::longest)) std::abort();
  if (workout.id().rfind("import-", 0) != 0) std::abort();
  for (const rivok::WorkoutStep& step : workout.steps()) {
    if (!(step.seconds >= 1) || !std::isfinite(step.seconds)) std::abort();
    for (double target : {step.from, step.to}) {
      if (!(target >= 0.3 && target <= 2.5)) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rivok::ByteView bytes(data, size);
  for (const std::string_view name : {"fuzz.zwo", "fuzz.erg"}) {
    try {
      const rivok::Workout workout = rivok::WorkoutImport::read(bytes, name, 250);
      checkImported(workout);
      if (name.ends_with(".zwo")) {
        const rivok::Data written = rivok::WorkoutZWO::encode(workout, "Rivok");
        if (!rivok::ZWOReader::read(written)) std::abort();
      }
    } catch (const rivok::WorkoutImport::Failure&) {
    }
  }
  return 0;
}
