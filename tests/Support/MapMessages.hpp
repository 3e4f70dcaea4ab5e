#pragma once

#include <string>

namespace rivok::testing {

/// What map readers say of a key they don't know, and of a required key that
/// is absent.
inline const std::string unknownMessage = "isn't a field this version of Rivok knows; it's ignored";
inline const std::string missing = "is missing (it's required)";

}  // namespace rivok::testing
