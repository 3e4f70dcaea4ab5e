#include "RivokCore/Bots/RacePlan.hpp"

#include "RivokCore/Localization/Localizer.hpp"

namespace rivok {

std::string title(RaceTactic tactic) {
  switch (tactic) {
    case RaceTactic::sitIn:
      return tr("Sitting in");
    case RaceTactic::pull:
      return tr("On the front");
    case RaceTactic::swingOff:
      return tr("Swinging off");
    case RaceTactic::attack:
      return tr("Attacking");
    case RaceTactic::breakaway:
      return tr("In the break");
    case RaceTactic::cover:
      return tr("Covering");
    case RaceTactic::chase:
      return tr("Chasing");
    case RaceTactic::bridge:
      return tr("Bridging");
    case RaceTactic::sitUp:
      return tr("Sitting up");
    case RaceTactic::cracked:
      return tr("Cracked");
    case RaceTactic::sprint:
      return tr("Sprinting");
    case RaceTactic::defend:
      return tr("Fighting to stay in");
    case RaceTactic::tempo:
      return tr("Riding tempo");
  }
  return {};
}

}  // namespace rivok
