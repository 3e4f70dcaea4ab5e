#include "RivokNet/Discovery/ServicePublisher.hpp"

#include <utility>

namespace rivok {

std::size_t txtEntryBytes(const std::string& key, const std::optional<std::string>& value) {
  return key.size() + (value ? 1 + value->size() : 0);
}

void ScriptedServicePublisher::publish(ServicePublication publication, StateHandler onState) {
  if (publication_ || cancelled_) return;
  publication_ = std::move(publication);
  onState_ = std::move(onState);
}

void ScriptedServicePublisher::cancel() {
  cancelled_ = true;
  onState_ = nullptr;
}

void ScriptedServicePublisher::reportState(const ServicePublisherState& state) {
  if (!isLive() || !onState_) return;
  auto handler = onState_;
  handler(state);
}

}  // namespace rivok
