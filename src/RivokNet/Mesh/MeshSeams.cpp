#include "RivokNet/Mesh/MeshNode.hpp"

// Dispatch hands a link kind here when nothing on the node handles it.

namespace rivok {

// Every link kind without a handler of its own in dispatchFrame (ping, pong,
// bye, relays, presence, gossip, reconciliation, peer exchange and
// introductions have theirs); ledger frames never get here.
void MeshNode::handleFrameKind(Wire::LinkKind, const Wire::LinkFrame&, const Data&, const Endpoint&,
                               const std::optional<Data>&) {}

}  // namespace rivok
