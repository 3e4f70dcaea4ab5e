#include "RivokTrainers/TrainerTypes.hpp"

#include "RivokTrainers/TrainerControl.hpp"

namespace rivok {

bool TrainerSource::trainerReady() const { return trainerLink() == LinkState::ready; }
TrainerControlState TrainerSource::control() const { return trainerControl().control(); }
bool TrainerSource::ergReady() const { return trainerControl().ergReady(); }
bool TrainerSource::simulationUnsupported() const { return trainerControl().simulationUnsupported(); }
bool TrainerSource::hasOwnGears() const { return trainerControl().hasOwnGears(); }
std::optional<PowerRange> TrainerSource::powerRange() const { return trainerControl().powerRange(); }
std::optional<int> TrainerSource::lastSentTarget() const { return trainerControl().lastSentTarget(); }
std::optional<std::string> TrainerSource::makerName() const { return trainerControl().makerName(); }

void TrainerSource::setTargetPower(int watts) { trainerControl().setTargetPower(watts); }
bool TrainerSource::setSimulation(double grade) { return trainerControl().setSimulation(grade); }
void TrainerSource::rideOwnGears(int gear) { trainerControl().rideOwnGears(gear); }
void TrainerSource::setOwnGear(int gear) { trainerControl().setOwnGear(gear); }
void TrainerSource::releaseControl() { trainerControl().releaseControl(); }

}  // namespace rivok
