#include "RivokNet/Mesh/MeshNode.hpp"

// Introductions: a node linked directly to two others tells each about the
// other, so both greet at about the same time and their routers let the
// greetings through.

namespace rivok {

namespace {

constexpr std::size_t introducedKeySize = 32;
constexpr double introducedRetry = 1;

}  // namespace

void MeshNode::handleIntroduce(const Data& from, ByteView payload) {
  if (payload.size() < introducedKeySize) return;
  const auto asker = peers_.find(from);
  if (asker == peers_.end() || !asker->second.isDirect()) return;
  const Data target(payload.begin(), payload.begin() + introducedKeySize);
  const auto wanted = peers_.find(target);
  if (wanted == peers_.end() || !wanted->second.isDirect()) return;
  const auto askerEntry = peerEntry(asker->second);
  const auto targetEntry = peerEntry(wanted->second);
  if (!askerEntry || !targetEntry) return;
  sendEntries(Wire::LinkKind::introduced, std::span(&*askerEntry, 1), target);
  sendEntries(Wire::LinkKind::peers, std::span(&*targetEntry, 1), from);
}

void MeshNode::handleIntroduced(ByteView payload, const Data& from) {
  const double now = clock_();
  const Data& own = identity_.publicKey();
  const auto introducer = peers_.find(from);
  const bool allowPrivate = introducer != peers_.end() && introducer->second.lan;
  for (const PeerEntry& entry : PeerEntry::decode(payload)) {
    if (entry.key.size() != introducedKeySize || entry.key == own || isBanned(entry.key, now)) continue;
    Peer* peer = learnPeer(entry.key, from, "introduced", now);
    if (!peer) continue;
    noteRecentKey(from, peer->via);
    mergeEndpoints(entry.endpoints, *peer, allowPrivate);
    if (!peer->linked) {
      peer->wanted = true;
      peer->nextTry = now + introducedRetry;
      peer->channel = entry.channel;
      peer->position = entry.position;
    }
    sendHello(entry.key);
  }
}

}  // namespace rivok
