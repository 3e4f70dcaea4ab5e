#include "RivokCore/Models/MapProps.hpp"

#include "RivokCore/Text/Identifiers.hpp"

namespace rivok {

bool MapProps::validRef(std::string_view reference) {
  const std::size_t colon = reference.find(':');
  if (colon == std::string_view::npos) return isLowercaseSlug(reference);
  const std::string_view library = reference.substr(0, colon);
  const std::string_view name = reference.substr(colon + 1);
  // A second ":" makes three pieces, which no reference has; the name rule
  // refuses it, since ":" is no name byte.
  return isLowercaseSlug(library) && isLowercaseSlug(name);
}

}  // namespace rivok
