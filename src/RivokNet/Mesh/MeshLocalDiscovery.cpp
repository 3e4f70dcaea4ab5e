#include "RivokNet/Mesh/MeshNode.hpp"
#include "RivokPlatform/Time/SerialExecutor.hpp"

namespace rivok {

// Announces this node (unless it only observes) and greets what the local
// network announces; found endpoints become probes like any others.
void MeshNode::startLocalDiscovery() {
  if (lan_) return;
  const std::uint16_t port = transport_->port();
  const std::weak_ptr<MeshNode> weak = weak_from_this();
  lan_ = std::make_unique<LocalDiscovery>(
      config_.localService, *queue_, localServiceName(), port, config_.network,
      card_.role != NodeRole::observer, [lookup = lookup_, port] { return lookup.localEndpoints(port); },
      [weak](const std::vector<Endpoint>& found) {
        if (auto node = weak.lock()) node->connectBody(found, "lan");
      },
      localBackends_);
  lan_->start();
}

// A new network path: the old record lists addresses that may be gone.
void MeshNode::readvertiseLocalDiscovery() {
  if (!lan_ || !lan_->advertises()) return;
  lan_->cancelAdvertisement();
  lan_->advertise();
}

void MeshNode::stopLocalDiscovery() {
  if (!lan_) return;
  lan_->stop();
  lan_.reset();
}

}  // namespace rivok
