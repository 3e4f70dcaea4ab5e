#include "RivokCore/Validation/WadCheck.hpp"

namespace rivok {

void WadCheck::heights() {}

}  // namespace rivok
