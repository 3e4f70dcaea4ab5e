#include "RivokNet/Core/NetSimulation.hpp"

#include <algorithm>
#include <iterator>

namespace rivok {

namespace {

constexpr std::uint64_t twoPow53 = 1ULL << 53;

}  // namespace

// MARK: MemorySwitch

std::shared_ptr<MemorySwitch> MemorySwitch::create(double latency, double jitter, double loss,
                                                   std::uint64_t seed) {
  return std::shared_ptr<MemorySwitch>(new MemorySwitch(latency, jitter, loss, seed));
}

MemorySwitch::MemorySwitch(double latency, double jitter, double loss, std::uint64_t seed)
    : latency(latency), jitter(jitter), loss(loss), rng_(seed) {}

std::uint64_t MemorySwitch::below(std::uint64_t n) {
  // Multiply-high with rejection: unbiased, and the number of draws per
  // packet stays fixed unless a rejection happens, as the seed dictates.
  const std::uint64_t threshold = (0 - n) % n;
  while (true) {
    const unsigned __int128 m = static_cast<unsigned __int128>(rng_.next()) * n;
    if (static_cast<std::uint64_t>(m) >= threshold) return static_cast<std::uint64_t>(m >> 64);
  }
}

double MemorySwitch::uniform() {
  return static_cast<double>(below(twoPow53 + 1)) / static_cast<double>(twoPow53);
}

std::shared_ptr<MemoryTransport> MemorySwitch::makeTransport(std::optional<NAT> v4, bool v6,
                                                             bool nat64) {
  const std::int64_t id = nextHost_++;
  std::shared_ptr<MemoryTransport> transport(
      new MemoryTransport(id, weak_from_this(), nat64 ? std::nullopt : v4, v6, nat64));
  hosts_[id] = transport;
  registerHost(*transport);
  return transport;
}

void MemorySwitch::registerHost(const MemoryTransport& transport) {
  if (transport.public4_) owners_[*transport.public4_] = transport.id_;
  if (transport.address6_) owners_[*transport.address6_] = transport.id_;
}

void MemorySwitch::forgetOwners(std::int64_t host) {
  std::erase_if(owners_, [host](const auto& entry) { return entry.second == host; });
}

void MemorySwitch::detach(std::int64_t host) {
  // Keep the transport alive until the tables are clean: close() may have
  // been called on the last reference.
  std::shared_ptr<MemoryTransport> keep;
  if (auto found = hosts_.find(host); found != hosts_.end()) {
    keep = std::move(found->second);
    hosts_.erase(found);
  }
  forgetOwners(host);
}

void MemorySwitch::move(MemoryTransport& transport) {
  forgetOwners(transport.id_);
  const std::int64_t slot = nextHost_++;
  transport.relocate(slot);
  registerHost(transport);
}

bool MemorySwitch::claim(const Endpoint& mapping, std::int64_t host) {
  auto [entry, added] = owners_.try_emplace(mapping, host);
  return added || entry->second == host;
}

void MemorySwitch::forge(Data data, const Endpoint& from, const Endpoint& to, double now) {
  const auto owner = owners_.find(to);
  if (owner == owners_.end()) return;
  inFlight_.push_back(InFlight{now + latency, std::move(data), from, to, owner->second});
}

void MemorySwitch::route(Data data, MemoryTransport& sender, const Endpoint& to, double now) {
  const auto source = sender.mapSource(to, now, mappingTimeout);
  if (!source) {
    ++stats_.filtered;
    return;
  }
  if (loss > 0 && uniform() < loss) {
    ++stats_.dropped;
    return;
  }
  const std::uint64_t r = below(twoPow53 + 1);
  const double offset = r == twoPow53
                            ? jitter
                            : 2 * jitter * static_cast<double>(r) / static_cast<double>(twoPow53) -
                                  jitter;
  double delay = latency + offset;
  if (delay < 0) delay = 0;
  const auto owner = owners_.find(to);
  if (owner == owners_.end()) {
    ++stats_.dropped;
    return;
  }
  inFlight_.push_back(InFlight{now + delay, std::move(data), *source, to, owner->second});
}

void MemorySwitch::deliver(double time) {
  auto self = shared_from_this();  // a handler may drop the owner's reference
  std::vector<InFlight> due;
  std::vector<InFlight> rest;
  for (InFlight& packet : inFlight_) {
    (packet.at <= time ? due : rest).push_back(std::move(packet));
  }
  inFlight_ = std::move(rest);
  std::stable_sort(due.begin(), due.end(),
                   [](const InFlight& a, const InFlight& b) { return a.at < b.at; });

  for (InFlight& packet : due) {
    const auto found = hosts_.find(packet.host);
    if (found == hosts_.end()) {
      ++stats_.dropped;
      continue;
    }
    const std::shared_ptr<MemoryTransport> receiver = found->second;
    const auto sent = receiver->sentTo_.find(packet.from);
    const bool recent = sent != receiver->sentTo_.end() && time - sent->second < mappingTimeout;

    bool admitted = false;
    if (!packet.to.isV4()) {
      admitted = packet.to == receiver->address6_ && recent;
    } else if (receiver->nat64_) {
      admitted = packet.to == receiver->public4_ && recent;
    } else if (receiver->nat_) {
      switch (*receiver->nat_) {
        case NAT::open:
        case NAT::fullCone:
          admitted = packet.to == receiver->public4_;
          break;
        case NAT::restricted:
          admitted = packet.to == receiver->public4_ && recent;
          break;
        case NAT::symmetric: {
          const auto mapping = receiver->symmetricOwners_.find(packet.to);
          admitted = mapping != receiver->symmetricOwners_.end() &&
                     mapping->second == packet.from && recent;
          break;
        }
        case NAT::blocked:
          admitted = false;
          break;
      }
    }
    if (!admitted) {
      ++stats_.filtered;
      continue;
    }
    const auto size = static_cast<std::int64_t>(packet.data.size());
    ++stats_.delivered;
    stats_.bytes += size;
    receiver->receivedBytes_ += size;
    if (auto handler = receiver->handler_; handler && *handler) {
      (*handler)(std::move(packet.data), packet.from);
    }
  }
}

// MARK: MemoryTransport

MemoryTransport::MemoryTransport(std::int64_t id, std::weak_ptr<MemorySwitch> net,
                                 std::optional<MemorySwitch::NAT> v4, bool v6, bool nat64)
    : id_(id),
      net_(std::move(net)),
      nat_(v4),
      nat64_(nat64),
      hasV6_(nat64 || v6),
      slot_(id) {
  reach_.online = true;
  reach_.ipv4 = !nat64_ && nat_.has_value();
  reach_.ipv6 = hasV6_;
  reach_.nat64 = nat64_ ? std::optional<NAT64Prefix>(NAT64Prefix::wellKnown) : std::nullopt;
  reach_.expensive = false;
  assignAddresses();
}

std::uint32_t MemoryTransport::publicAddress() const {
  return MemorySwitch::publicBase | static_cast<std::uint32_t>(slot_);
}

void MemoryTransport::assignAddresses() {
  const std::uint32_t address = publicAddress();
  public4_.reset();
  if (nat64_) {
    public4_ = Endpoint::fromV4(address, MemorySwitch::natPort);
  } else if (nat_) {
    switch (*nat_) {
      case MemorySwitch::NAT::open:
        public4_ = Endpoint::fromV4(address, MemorySwitch::hostPort);
        break;
      case MemorySwitch::NAT::fullCone:
      case MemorySwitch::NAT::restricted:
        public4_ = Endpoint::fromV4(address, MemorySwitch::natPort);
        break;
      case MemorySwitch::NAT::symmetric:
      case MemorySwitch::NAT::blocked:
        break;
    }
  }
  address6_.reset();
  if (hasV6_) {
    address6_ =
        Endpoint(MemorySwitch::v6High, static_cast<std::uint64_t>(slot_), MemorySwitch::hostPort);
  }
}

void MemoryTransport::relocate(std::int64_t slot) {
  slot_ = slot;
  sentTo_.clear();
  symmetricPorts_.clear();
  symmetricOwners_.clear();
  assignAddresses();
  if (auto handler = reachHandler_; handler && *handler) (*handler)(reach_);
}

void MemoryTransport::setHandler(DatagramHandler handler) {
  handler_ = std::make_shared<const DatagramHandler>(std::move(handler));
}

void MemoryTransport::setReachHandler(ReachHandler handler) {
  reachHandler_ = std::make_shared<const ReachHandler>(std::move(handler));
}

std::vector<Endpoint> MemoryTransport::localEndpoints() const {
  std::vector<Endpoint> out;
  if (nat_ == MemorySwitch::NAT::open && public4_) out.push_back(*public4_);
  if (address6_) out.push_back(*address6_);
  return out;
}

Endpoint MemoryTransport::endpoint() const {
  if (public4_) return *public4_;
  if (address6_) return *address6_;
  return Endpoint::fromV4(publicAddress(), 0);
}

std::optional<Endpoint> MemoryTransport::mapSource(const Endpoint& to, double now,
                                                   double timeout) {
  std::erase_if(sentTo_, [&](const auto& entry) { return !(now - entry.second < 2 * timeout); });
  if (!to.isV4()) {
    if (!address6_) return std::nullopt;
    sentTo_[to] = now;
    return address6_;
  }
  if (nat64_ || nat_ == MemorySwitch::NAT::open || nat_ == MemorySwitch::NAT::fullCone ||
      nat_ == MemorySwitch::NAT::restricted) {
    if (!public4_) return std::nullopt;
    sentTo_[to] = now;
    return public4_;
  }
  if (nat_ == MemorySwitch::NAT::symmetric) {
    sentTo_[to] = now;
    if (auto mapped = symmetricPorts_.find(to); mapped != symmetricPorts_.end()) {
      return mapped->second;
    }
    const Endpoint mapping = Endpoint::fromV4(publicAddress(), nextSymmetricPort_);
    ++nextSymmetricPort_;  // wraps from 65535 to 0
    auto net = net_.lock();
    if (!net || !net->claim(mapping, id_)) return std::nullopt;
    symmetricPorts_[to] = mapping;
    symmetricOwners_[mapping] = to;
    return mapping;
  }
  return std::nullopt;
}

bool MemoryTransport::send(ByteView bytes, const Endpoint& to) {
  sentBytes_ += static_cast<std::int64_t>(bytes.size());
  auto net = net_.lock();
  if (!net) return true;
  const double t = now ? now() : 0.0;
  net->route(Data(bytes.begin(), bytes.end()), *this, to, t);
  return true;
}

void MemoryTransport::close() {
  if (auto net = net_.lock()) net->detach(id_);
}

CryptoChecks MemoryTransport::cryptoChecks() const {
  auto net = net_.lock();
  return net ? net->cryptoChecks() : CryptoChecks::enforced;
}

CryptoChecks cryptoChecksFor(const PacketTransport& transport) {
  if (const auto* memory = dynamic_cast<const MemoryTransport*>(&transport)) {
    return memory->cryptoChecks();
  }
  return CryptoChecks::enforced;
}

}  // namespace rivok
