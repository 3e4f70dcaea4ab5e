#include "RivokCore/Validation/WadCheck.hpp"

namespace rivok {

void WadCheck::pictures() {}
void WadCheck::jerseysAndPreview() {}

}  // namespace rivok
