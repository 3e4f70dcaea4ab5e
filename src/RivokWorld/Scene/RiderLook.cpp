#include "RivokWorld/Scene/RiderLook.hpp"

#include <type_traits>
#include <utility>

#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Vocabulary/Kit.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"

namespace rivok {

RiderLook::Source::Source(std::string map, std::optional<std::string> dataFile)
    : map(std::move(map)), dataFile(std::move(dataFile)) {}

RiderLook::Source::Source(const RouteDesign& design) : map(design.id), dataFile(design.dataFile) {}

RiderLook::RiderLook(std::uint32_t jersey, std::uint32_t skin, std::optional<std::uint32_t> helmet,
                     bool robot, JerseyPattern pattern, std::uint32_t accent)
    : jersey(jersey), skin(skin), helmet(helmet), robot(robot), pattern(std::move(pattern)), accent(accent) {}

RiderLook::RiderLook(const Kit& kit)
    : jersey(kit.colorHex),
      skin(kit.skinHex),
      helmet(kit.helmetHex),
      robot(false),
      pattern(kit.pattern),
      accent(kit.accentHex),
      shorts(kit.shortsHex),
      socks(kit.socksHex),
      shoes(kit.shoesHex),
      bike(kit.bikeHex) {}

}  // namespace rivok

std::size_t std::hash<rivok::RiderLook::Source>::operator()(
    const rivok::RiderLook::Source& source) const noexcept {
  return rivok::hashFields<2>(source);
}

std::size_t std::hash<rivok::RiderLook>::operator()(const rivok::RiderLook& look) const noexcept {
  using Armour = std::map<rivok::MapSkin::Part, std::string>;
  rivok::Hasher hasher;
  std::apply(
      [&hasher](const auto&... field) {
        const auto addField = [&hasher](const auto& value) {
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Armour>) {
            // A wrapping sum of each entry's own hash does not depend on the
            // order the entries are visited in.
            std::size_t sum = 0;
            for (const auto& [part, model] : value) {
              rivok::Hasher entry;
              entry.add(part);
              entry.add(model);
              sum += entry.value();
            }
            hasher.mix(value.size());
            hasher.mix(sum);
          } else {
            hasher.add(value);
          }
        };
        (addField(field), ...);
      },
      rivok::tieFields<19>(look));
  return hasher.value();
}

std::size_t std::hash<rivok::RiderTag>::operator()(const rivok::RiderTag& tag) const noexcept {
  return rivok::hashFields<3>(tag);
}
