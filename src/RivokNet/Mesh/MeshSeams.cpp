#include "RivokNet/Mesh/MeshNode.hpp"

// The node's spine calls these at their places in intake, the tick, start,
// stop and the public operations. A link kind without a handler is dropped,
// and the archive's upkeep does nothing yet.

namespace rivok {

// Every link kind without a handler of its own in dispatchFrame (ping, pong,
// bye, relays, presence, gossip, reconciliation, peer exchange and
// introductions have theirs); ledger frames never get here.
void MeshNode::handleFrameKind(Wire::LinkKind, const Wire::LinkFrame&, const Data&, const Endpoint&,
                               const std::optional<Data>&) {}

// The signed-record archive.

void MeshNode::archiveUpkeep(double) {}

}  // namespace rivok
