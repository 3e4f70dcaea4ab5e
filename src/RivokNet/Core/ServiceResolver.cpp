#include "RivokNet/Core/ServiceResolver.hpp"

namespace rivok {

ServiceResolve ScriptedServiceResolver::seam() {
  return [this](const ServiceEndpoint::Service& service, std::function<void(ServiceResolution)> done) {
    ++count_;
    const auto found = places_.find(service.name);
    if (found == places_.end()) {
      done(ServiceResolution{std::nullopt, "No such service"});
    } else {
      done(ServiceResolution{found->second, {}});
    }
  };
}

}  // namespace rivok
