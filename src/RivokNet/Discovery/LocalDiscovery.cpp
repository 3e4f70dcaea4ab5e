#include "RivokNet/Discovery/LocalDiscovery.hpp"

#include <set>
#include <utility>

#include "RivokNet/Discovery/AvahiServiceBrowser.hpp"
#include "RivokNet/Discovery/AvahiServicePublisher.hpp"
#include "RivokPlatform/Locale/TextFolding.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {

LocalDiscovery::LocalDiscovery(std::string serviceType, Scheduler& queue, std::string name,
                               std::uint16_t port, std::string network, bool advertise, Addresses addresses,
                               FoundHandler onFound, Backends backends)
    : serviceType_(std::move(serviceType)),
      queue_(queue),
      name_(std::move(name)),
      port_(port),
      network_(std::move(network)),
      advertise_(advertise),
      addresses_(std::move(addresses)),
      onFound_(std::move(onFound)),
      backends_(std::move(backends)) {}

LocalDiscovery::~LocalDiscovery() {
  timer_.cancel();
}

void LocalDiscovery::start() {
  if (browser_) return;
  if (advertise_) advertise();
  browser_ = backends_.browsers ? backends_.browsers(serviceType_, queue_)
                                : makeAvahiServiceBrowser(serviceType_, queue_);
  if (!browser_) return;
  const std::weak_ptr<bool> weak = alive_;
  browser_->start(
      [this, weak](const std::vector<ServiceBrowseResult>& results) {
        if (weak.expired() || !browser_) return;
        current_ = results;
        handleResults(current_);
      },
      [](const ServiceBrowserState&) {});
  timer_ = queue_.every(
      reportInterval,
      [this, weak] {
        if (weak.expired() || !browser_) return;
        // A copy: a handler may hand over a new set meanwhile.
        const auto current = current_;
        handleResults(current);
      },
      alive_);
}

void LocalDiscovery::advertise() {
  // The old entry goes first, so the new one does not collide with it.
  cancelAdvertisement();
  auto publisher = backends_.publishers ? backends_.publishers(queue_) : makeAvahiServicePublisher(queue_);
  if (!publisher) return;  // then this node is not announced; browsing goes on
  ServicePublication publication{name_, serviceType_, port_, txtRecord(network_, port_, addresses_())};
  // Failures only mean nobody finds this node; nothing here would retry.
  publisher->publish(std::move(publication), [](const ServicePublisherState&) {});
  publisher_ = std::move(publisher);
}

void LocalDiscovery::cancelAdvertisement() {
  if (publisher_) publisher_->cancel();
  publisher_.reset();
}

void LocalDiscovery::stop() {
  timer_.cancel();
  timer_ = TaskHandle();
  cancelAdvertisement();
  if (browser_) browser_->cancel();
  browser_.reset();
  current_.clear();
}

void LocalDiscovery::handleResults(const std::vector<ServiceBrowseResult>& results) {
  // Same-machine peers are also reachable over loopback.
  std::set<Endpoint> ownHosts;
  for (const Endpoint& own : addresses_()) ownHosts.insert(Endpoint(own.high, own.low, 0));
  const std::string network = nfcText(network_);
  std::vector<Endpoint> found;
  for (const ServiceBrowseResult& result : results) {
    const auto name = result.txt.value("n");
    if (!name || nfcText(*name) != network) continue;
    if (result.txt.value("v") != protocolVersion) continue;
    const auto portText = result.txt.value("p");
    const auto port = portText ? parsePort(*portText) : std::nullopt;
    if (!port) continue;
    const auto list = result.txt.value("e");
    if (!list) continue;
    std::string_view rest = *list;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      const auto piece = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      const auto endpoint = Endpoint::parse(piece);
      if (!endpoint) continue;
      if (ownHosts.contains(Endpoint(endpoint->high, endpoint->low, 0)))
        found.push_back(Endpoint::local(*port));
      found.push_back(*endpoint);
    }
  }
  if (!found.empty()) onFound_(found);
}

TxtRecord LocalDiscovery::txtRecord(const std::string& network, std::uint16_t port,
                                    const std::vector<Endpoint>& addresses) {
  // Avahi refuses a longer entry, which would announce nothing at all.
  std::string endpoints;
  for (const Endpoint& address : addresses) {
    std::string longer = endpoints.empty() ? address.description() : endpoints + "," + address.description();
    if (txtEntryBytes("e", longer) > maxTxtEntryBytes) break;
    endpoints = std::move(longer);
  }
  return TxtRecord{{{"p", formatInteger(port)},
                    {"e", std::move(endpoints)},
                    {"n", network},
                    {"v", std::string(protocolVersion)}}};
}

std::optional<std::uint16_t> LocalDiscovery::parsePort(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 0xFFFF) return std::nullopt;
  }
  if (negative && value != 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace rivok
