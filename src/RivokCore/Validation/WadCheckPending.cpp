// Steps of the folder check that aren't built yet: each leaves the report as
// it is, so the steps around them run and stay testable.

#include "RivokCore/Validation/WadCheck.hpp"

namespace rivok {

void WadCheck::scenesAndBooks() {}

}  // namespace rivok
