#include "RivokCore/Kit/PowerUp.hpp"

#include "RivokCore/Localization/Localizer.hpp"

namespace rivok {

std::string title(PowerUp powerUp) {
  switch (powerUp) {
    case PowerUp::feather:
      return tr("Featherweight", "A power-up: lighter for 30 s. Short.");
    case PowerUp::aero:
      return tr("Aero Tuck", "A power-up: less drag for 30 s. Short.");
    case PowerUp::slipstream:
      return tr("Slipstream", "A power-up: double draft for 30 s. Short.");
    case PowerUp::nitro:
      return tr("Nitro", "A power-up: more power for 15 s. Short.");
  }
  return {};
}

std::string blurb(PowerUp powerUp) {
  switch (powerUp) {
    case PowerUp::feather:
      return tr("15 kg lighter for 30 s: fly up the climb", "A power-up's effect. Short.");
    case PowerUp::aero:
      return tr("25% less drag for 30 s", "A power-up's effect. Short.");
    case PowerUp::slipstream:
      return tr("Double draft for 30 s",
                "A power-up's effect: twice the shelter behind other riders. Short.");
    case PowerUp::nitro:
      return tr("12% more virtual power for 15 s", "A power-up's effect. Short.");
  }
  return {};
}

std::string_view symbol(PowerUp powerUp) {
  switch (powerUp) {
    case PowerUp::feather:
      return "leaf.fill";
    case PowerUp::aero:
      return "wind";
    case PowerUp::slipstream:
      return "arrow.right.to.line";
    case PowerUp::nitro:
      return "flame.fill";
  }
  return {};
}

std::uint32_t colorHex(PowerUp powerUp) {
  switch (powerUp) {
    case PowerUp::feather:
      return 0x3DFF9A;
    case PowerUp::aero:
      return 0x22E4FF;
    case PowerUp::slipstream:
      return 0x8B5CFF;
    case PowerUp::nitro:
      return 0xFF8A3D;
  }
  return 0;
}

double duration(PowerUp powerUp) {
  return powerUp == PowerUp::nitro ? 15 : 30;
}

}  // namespace rivok
