#include "RivokTrainers/Hub/NetworkTrainerSource.hpp"

#include <algorithm>

#include "RivokTrainers/TrainerDrivers.hpp"

namespace rivok {

bool NetworkTrainerDevice::hasFTMS() const {
  return std::find(services.begin(), services.end(), FTMS::service()) != services.end();
}

}  // namespace rivok

std::size_t std::hash<rivok::NetworkTrainerDevice>::operator()(
    const rivok::NetworkTrainerDevice& device) const noexcept {
  // Boost's combining step, over every field in order.
  std::size_t h = std::hash<std::string>{}(device.name);
  auto mix = [&h](std::size_t value) { h ^= value + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  for (const auto& service : device.services) mix(std::hash<rivok::BluetoothUUID>{}(service));
  mix(std::hash<rivok::ServiceEndpoint>{}(device.endpoint));
  return h;
}
