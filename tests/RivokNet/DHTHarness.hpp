#pragma once

// Our DHT client on a MemorySwitch with scripted responders beside it.

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "MainlineDHTTestHooks.hpp"
#include "RivokNet/Core/NetSimulation.hpp"
#include "RivokNet/Core/SplitMix64.hpp"
#include "RivokNet/Discovery/BValue.hpp"
#include "RivokNet/Discovery/MainlineDHT.hpp"
#include "Support/DHTSimulation.hpp"

namespace rivok {

inline void PrintTo(const MainlineDHT::Node& node, std::ostream* out) {
  *out << hex(node.id) << "@" << node.ep.description();
}

}  // namespace rivok

namespace rivok::testing {

/// An id whose first byte is `first` and the rest `rest`: with an all-zero
/// target the first byte orders ids by closeness.
inline Data idStarting(std::uint8_t first, std::uint8_t rest = 0) {
  Data id(MainlineDHT::idSize, rest);
  id[0] = first;
  return id;
}

/// A global IPv4 endpoint that no simulated host owns (packets to it vanish).
inline Endpoint nowhere(std::uint32_t n, std::uint16_t port = 6881) {
  return Endpoint::fromV4(0x2E000000u | n, port);  // 46.0.x.x
}

inline Data packNodes(const std::vector<MainlineDHT::Node>& nodes) {
  Data out;
  for (const auto& node : nodes) {
    const Data info = compactNode(node.id, node.ep);
    out.insert(out.end(), info.begin(), info.end());
  }
  return out;
}

class DHTHarness {
 public:
  struct Sent {
    BValue message;
    Data bytes;
    Endpoint to;
    std::string method() const {
      const auto q = message["q"];
      return q && q->asBytes() ? toString(*q->asBytes()) : std::string();
    }
    BValue args() const { return message["a"].value_or(BValue::dict({})); }
  };

  /// Answers a query with the "r" dictionary it returns, or stays silent.
  using Script = std::function<std::optional<BValue::Dict>(const BValue& query)>;

  struct Responder {
    std::shared_ptr<MemoryTransport> host;
    Data id;
    Script script;
    std::vector<BValue> queries;
    Endpoint ep;
  };

  explicit DHTHarness(Endpoint::Family family = Endpoint::Family::v4, double start = 1000)
      : now(start), family_(family) {
    net_ = MemorySwitch::create(0.01, 0, 0, 7);
    host_ = net_->makeTransport(MemorySwitch::NAT::open, true, false);
    host_->now = [this] { return now; };
    dht = std::make_unique<MainlineDHT>(
        family, [this] { return now; },
        [this](const Data& bytes, const Endpoint& to) {
          sent.push_back({*BValue::decode(bytes), bytes, to});
          host_->send(bytes, to);
        },
        [generator = SplitMix64(11)]() mutable { return generator.next(); });
    host_->setHandler([this](Data bytes, Endpoint from) { dht->handle(bytes, from); });
  }

  double now;
  std::unique_ptr<MainlineDHT> dht;
  std::vector<Sent> sent;

  MemorySwitch& net() { return *net_; }
  Endpoint self() const { return family_ == Endpoint::Family::v4 ? *host_->public4() : *host_->endpoint6(); }

  /// A responder on its own host, answering with `script` (by default just
  /// its id).
  Responder& responder(Data id, Script script = {}) {
    auto r = std::make_unique<Responder>();
    r->host = net_->makeTransport(MemorySwitch::NAT::open, true, false);
    r->host->now = [this] { return now; };
    r->id = std::move(id);
    r->script = script ? std::move(script) : [id = r->id](const BValue&) -> std::optional<BValue::Dict> {
      return BValue::Dict{{"id", BValue::bytes(id)}};
    };
    r->ep = family_ == Endpoint::Family::v4 ? *r->host->public4() : *r->host->endpoint6();
    // IPv6 hosts sit behind stateful firewalls: open the responder's first.
    if (family_ == Endpoint::Family::v6) r->host->send(toData("x"), self());
    Responder* raw = r.get();
    r->host->setHandler([raw](Data bytes, Endpoint from) {
      const auto query = BValue::decode(bytes);
      if (!query) return;
      raw->queries.push_back(*query);
      if (auto answer = raw->script(*query)) raw->host->send(dhtResponse(*(*query)["t"], *answer), from);
    });
    responders_.push_back(std::move(r));
    return *responders_.back();
  }

  /// Delivers what is due within `seconds`, ticking the client every 0.01 s.
  void run(double seconds, bool tick = true) {
    const int steps = static_cast<int>(seconds * 100 + 0.5);
    for (int i = 0; i < steps; ++i) {
      now += 0.01;
      net_->deliver(now);
      if (tick) dht->tick();
    }
  }

  /// Hands the client a datagram claiming to come from `from`.
  bool inject(const Data& bytes, const Endpoint& from) { return dht->handle(bytes, from); }

  std::vector<Sent> sentWith(const std::string& method) const {
    std::vector<Sent> out;
    for (const auto& s : sent) {
      if (s.method() == method) out.push_back(s);
    }
    return out;
  }

 private:
  Endpoint::Family family_;
  std::shared_ptr<MemorySwitch> net_;
  std::shared_ptr<MemoryTransport> host_;
  std::vector<std::unique_ptr<Responder>> responders_;
};

}  // namespace rivok::testing
