#include <algorithm>

#include "RivokNet/Mesh/MeshNode.hpp"

// Putting hellos on the wire: to a known peer at its addresses and through
// its relay, to one endpoint on trial, and the card re-sent on a link.

namespace rivok {

namespace {

constexpr std::size_t directGreetings = 4;
constexpr std::size_t maxCandidates = 6;
constexpr double cardResendGap = 2;
// The signed time sits big-endian after the magic, version, kind and key.
constexpr std::ptrdiff_t helloTimeOffset = 36;

}  // namespace

void MeshNode::sendHello(const Data& to) {
  const auto found = peers_.find(to);
  if (found == peers_.end()) return;
  const Peer peer = found->second;
  std::vector<Endpoint> direct;
  for (const Endpoint& candidate : peer.candidates) {
    if (direct.size() == directGreetings) break;
    if (isReachable(candidate)) direct.push_back(candidate);
  }
  if (peer.endpoint) {
    if (std::find(direct.begin(), direct.end(), *peer.endpoint) == direct.end()) {
      direct.insert(direct.begin(), *peer.endpoint);
    }
  } else if (direct.empty() && !peer.relay) {
    return;
  }
  const LinkExchange exchange = exchangeKey(to);
  // At most one hello without a cookie per profile flag, the same bytes for
  // every endpoint.
  std::optional<Data> plain[2];
  for (const Endpoint& endpoint : direct) {
    const bool exempt = peer.linked && peer.endpoint == endpoint;
    if (!exempt && !greetingAllowed(endpoint, false)) continue;
    const bool profile = sendsProfile(to, exempt);
    std::optional<Data> hello;
    if (const auto cookie = heldCookie(endpoint)) {
      hello = makeHello(true, cookie, exchange, profile);
    } else {
      auto& built = plain[profile ? 1 : 0];
      if (!built) built = makeHello(true, std::nullopt, exchange, profile);
      hello = built;
    }
    if (!hello) continue;
    noteHelloSent(*hello, endpoint, exchange, to, profile);
    transmit(*hello, endpoint);
  }
  if (peer.relay) {
    const auto hello = makeHello(false, std::nullopt, exchange, peer.linked);
    if (hello && sendViaRelay(*hello, to, *peer.relay)) {
      noteHelloSent(*hello, std::nullopt, exchange, to, peer.linked);
    }
  }
}

bool MeshNode::greet(const Endpoint& endpoint, const std::optional<Data>& key) {
  if (!isReachable(endpoint)) return true;
  bool exempt = false;
  if (key) {
    const auto found = peers_.find(*key);
    exempt = found != peers_.end() && found->second.linked && found->second.endpoint == endpoint;
  }
  if (!greetingAllowed(endpoint, exempt)) return false;
  const LinkExchange exchange = key ? exchangeKey(*key) : *exchange_;
  const bool profile = key ? sendsProfile(*key, exempt) : false;
  const auto hello = makeHello(true, heldCookie(endpoint), exchange, profile);
  if (!hello) return true;
  noteHelloSent(*hello, endpoint, exchange, key, profile);
  transmit(*hello, endpoint);
  return true;
}

void MeshNode::sendCard(const Data& to, bool force) {
  const auto found = peers_.find(to);
  if (found == peers_.end() || !found->second.linked) return;
  const double now = clock_();
  if (!force && now - found->second.lastCardSent <= cardResendGap) return;
  found->second.lastCardSent = now;
  const Peer peer = found->second;
  const LinkExchange exchange = exchangeKey(to);
  if (!peer.relay && peer.endpoint) {
    const auto hello = makeHello(true, heldCookie(*peer.endpoint), exchange, true);
    if (!hello) return;
    noteHelloSent(*hello, peer.endpoint, exchange, to, true);
    transmit(*hello, *peer.endpoint);
  } else if (peer.relay) {
    const auto hello = makeHello(false, std::nullopt, exchange, true);
    if (hello && sendViaRelay(*hello, to, *peer.relay))
      noteHelloSent(*hello, std::nullopt, exchange, to, true);
  }
}

void MeshNode::noteHelloSent(const Data& hello, const std::optional<Endpoint>& to,
                             const LinkExchange& exchange, const std::optional<Data>& key, bool profile) {
  const auto time = readBE<std::uint64_t>(hello, helloTimeOffset);
  hellos_.record(time, to, HelloLog::Sent{clock_(), exchange, key});
  if (!key) return;
  const auto found = peers_.find(*key);
  if (found == peers_.end()) return;
  Peer& peer = found->second;
  if (peer.exchange && peer.exchange->publicKey() == exchange.publicKey()) peer.exchangeSent = true;
  if (profile) {
    peer.cardSent = true;
  } else if (!peer.withholds) {
    peer.cardSent = false;
  }
}

void MeshNode::mergeEndpoints(const std::vector<Endpoint>& endpoints, Peer& peer, bool allowPrivate) {
  for (auto it = endpoints.rbegin(); it != endpoints.rend(); ++it) {
    const Endpoint& endpoint = *it;
    if (!endpoint.isUsable() || isOwnEndpoint(endpoint)) continue;
    if (!allowPrivate && endpoint.isPrivate()) continue;
    std::erase(peer.candidates, endpoint);
    peer.candidates.insert(peer.candidates.begin(), endpoint);
  }
  if (peer.candidates.size() > maxCandidates) peer.candidates.resize(maxCandidates);
}

void MeshNode::pruneHellos(double now) {
  hellos_.prune(now);
}

}  // namespace rivok
