#include "RivokNet/Mesh/MeshNode.hpp"

// The node's spine calls these at their places in intake, the tick, start,
// stop and the public operations. Until the link handshake and defences,
// gossip, presence, relays, peer exchange and the archive fill them in, each
// does nothing: greetings are refused, nothing is relayed, and the archive
// reports itself off.

namespace rivok {

// Link handshake, link upkeep and greeting defences.

bool MeshNode::admitGreeting(const Wire::Signed&, const Handshake&, const Endpoint&,
                             const std::optional<Data>&, std::size_t) {
  return false;
}

void MeshNode::handleCookie(const Data&, const Endpoint&) {}

void MeshNode::handleHello(const Wire::Signed&, const Handshake&, const Endpoint&,
                           const std::optional<Data>&) {}

void MeshNode::handleWelcome(const Wire::Signed&, const Handshake&, const Endpoint&,
                             const std::optional<Data>&) {}

void MeshNode::handleLinkFrame(const Wire::LinkFrame&, const Endpoint&, const std::optional<Data>&) {}

void MeshNode::sendHello(const Data&) {}

void MeshNode::sendCard(const Data&, bool) {}

void MeshNode::runProbes(double) {}

void MeshNode::manageLinks(double) {}

void MeshNode::keepLinks(double) {}

void MeshNode::resetDefenceBudgets() {}

void MeshNode::tidyDefences(double) {}

void MeshNode::pruneHellos(double) {}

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

void MeshNode::fillSeatStats(RelayStats&) const {}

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
