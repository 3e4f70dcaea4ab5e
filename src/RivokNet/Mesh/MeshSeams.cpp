#include "RivokNet/Mesh/MeshNode.hpp"

// The node's spine calls these at their places in intake, the tick, start,
// stop and the public operations. Until gossip, presence, relays, peer
// exchange and the archive fill them in, each does nothing: nothing is
// relayed, other link kinds are dropped, and the archive reports itself off.

namespace rivok {

// Relays, peer exchange and introductions on links.

std::optional<Data> MeshNode::chooseRelay(const Data&, const std::vector<Data>&) {
  return std::nullopt;
}

bool MeshNode::admitsRelayedLink(const Data&, const std::vector<Data>&) const {
  return false;
}

void MeshNode::abandonRelay(const Data&, const Data&) {}

void MeshNode::sendPeers(const Data&) {}

void MeshNode::rebuildLearned() {}

// Every link kind but ping, pong and bye; ledger frames never get here.
void MeshNode::handleFrameKind(Wire::LinkKind, const Wire::LinkFrame&, const Data&, const Endpoint&,
                               const std::optional<Data>&) {}

// Presence, gossip and reconciliation, discovery beyond the bootstrap, relays.

void MeshNode::sendPresence(double) {}

void MeshNode::publishItem(const GossipItem&) {}

void MeshNode::publishSigned(const Data&) {}

void MeshNode::forwardItem(const Data&, const std::optional<Data>&, std::uint8_t) {}

void MeshNode::sendSummaries() {}

void MeshNode::discoveryTick(double) {}

void MeshNode::exchangePeers(double) {}

void MeshNode::askForPeers(double) {}

void MeshNode::startLocalDiscovery() {}

void MeshNode::readvertiseLocalDiscovery() {}

void MeshNode::stopLocalDiscovery() {}

void MeshNode::updateCache(double) {}

void MeshNode::relayUpkeep(double) {}

bool MeshNode::sendViaRelay(const Data&, const Data&, const Data&) {
  return false;
}

void MeshNode::forgetLeases() {}

bool MeshNode::leasesLeaveNoRelayFree(double) const {
  return false;
}

// The signed-record archive.

void MeshNode::openArchive() {}

void MeshNode::closeArchive() {}

void MeshNode::archiveUpkeep(double) {}

ArchiveStatus MeshNode::archiveStatusSnapshot() const {
  return ArchiveStatus();
}

}  // namespace rivok
