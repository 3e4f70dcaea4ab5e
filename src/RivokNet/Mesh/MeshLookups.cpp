#include <string>

#include "RivokNet/Mesh/MeshNode.hpp"

// Lookups in the public DHT under info-hashes every node derives alike from
// the network's name: the whole network, the channel the node rides on, and
// an observer's crawl over every channel.

namespace rivok {

namespace {

constexpr double lookupsAfterStart = 1.5;
constexpr double neverLooked = -1e9;
constexpr std::int64_t wellLinked = 4;
constexpr double networkGapFew = 25;
constexpr double networkGapMany = 120;
constexpr std::int64_t channelWellLinked = 3;
constexpr double channelGapFew = 20;
constexpr double channelGapMany = 90;
constexpr std::uint8_t crawledChannels = 48;
constexpr double crawlGap = 180;

Data infoHashOf(const std::string& text) {
  return sha1(ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

Data MeshNode::networkInfoHash(const std::string& network) {
  return infoHashOf("rivoknet/" + network + "/net");
}

Data MeshNode::channelInfoHash(const std::string& network, std::uint8_t channel) {
  return infoHashOf("rivoknet/" + network + "/channel/" + std::to_string(channel));
}

void MeshNode::discoveryTick(double now) {
  if (now - startedAt_ <= lookupsAfterStart) return;
  std::int64_t active = 0;
  std::int64_t sameChannel = 0;
  for (const Peer* peer : activePeers()) {
    ++active;
    if (channel_ != 0 && peer->channel == channel_) ++sameChannel;
  }
  if (dht4_) startLookups(*dht4_, now, active, sameChannel);
  if (dht6_) startLookups(*dht6_, now, active, sameChannel);
}

void MeshNode::startLookups(MainlineDHT& dht, double now, std::int64_t active, std::int64_t sameChannel) {
  // A client with nothing to start from is left alone.
  if (routers_.empty() && !dht.stats().bootstrapped && dht.stats().nodes <= 0) return;
  // One family byte before the hash: each client keeps its own times.
  const auto keyOf = [&dht](const Data& hash) {
    Data key{static_cast<std::uint8_t>(dht.family())};
    key.insert(key.end(), hash.begin(), hash.end());
    return key;
  };
  const auto lastOf = [this](const Data& key) {
    const auto found = lastLookup_.find(key);
    return found == lastLookup_.end() ? neverLooked : found->second;
  };
  // Starts the lookup when its interval has passed and none runs for it.
  const auto startIfDue = [&](const Data& hash, double gap, bool announce) {
    const Data key = keyOf(hash);
    if (now - lastOf(key) <= gap || dht.isLooking(hash)) return false;
    lastLookup_[key] = now;
    dht.lookup(hash, announce);
    return true;
  };

  const bool observer = card_.role == NodeRole::observer;
  startIfDue(networkInfoHash(config_.network), active < wellLinked ? networkGapFew : networkGapMany,
             !observer);
  if (channel_ != 0) {
    startIfDue(channelInfoHash(config_.network, channel_),
               sameChannel < channelWellLinked ? channelGapFew : channelGapMany, true);
  }
  if (observer) {
    for (std::uint8_t channel = 1; channel <= crawledChannels; ++channel) {
      if (startIfDue(channelInfoHash(config_.network, channel), crawlGap, false)) break;
    }
  }
}

}  // namespace rivok
