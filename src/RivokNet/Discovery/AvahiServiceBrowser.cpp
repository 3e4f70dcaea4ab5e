#include "RivokNet/Discovery/AvahiServiceBrowser.hpp"

#include <net/if.h>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "RivokNet/Discovery/AvahiTimer.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"

namespace rivok {

namespace {

// What the owner's thread alone touches: the handlers, and whether the owner
// cancelled. Posted work runs only while this lives.
struct AvahiBrowseInbox {
  ServiceBrowser::ResultsHandler onResults;
  ServiceBrowser::StateHandler onState;
  bool cancelled = false;
};

std::string avahiInterfaceName(AvahiIfIndex index) {
  char name[IF_NAMESIZE] = {};
  if (index < 0 || if_indextoname(static_cast<unsigned>(index), name) == nullptr) return {};
  return name;
}

std::string avahiAddressText(const AvahiAddress& address, const std::string& interfaceName) {
  char text[AVAHI_ADDRESS_STR_MAX] = {};
  if (avahi_address_snprint(text, sizeof text, &address) == nullptr) return {};
  std::string out = text;
  // A link-local IPv6 address means nothing without its interface.
  const bool linkLocal = address.proto == AVAHI_PROTO_INET6 && address.data.ipv6.address[0] == 0xFE &&
                         (address.data.ipv6.address[1] & 0xC0) == 0x80;
  if (linkLocal && !interfaceName.empty()) out += "%" + interfaceName;
  return out;
}

TxtRecord avahiTxtRecord(AvahiStringList* list) {
  TxtRecord txt;
  for (AvahiStringList* entry = list; entry != nullptr; entry = avahi_string_list_get_next(entry)) {
    char* key = nullptr;
    char* value = nullptr;
    std::size_t size = 0;
    if (avahi_string_list_get_pair(entry, &key, &value, &size) != 0) continue;
    std::optional<std::string> text;
    if (value != nullptr) text = std::string(value, size);
    txt.entries.emplace_back(key, std::move(text));
    avahi_free(key);
    avahi_free(value);
  }
  return txt;
}

// How often a client is tried again while there is no system bus.
constexpr unsigned kAvahiRetryMilliseconds = 5000;

class AvahiDnsSdBrowser final : public ServiceBrowser {
 public:
  AvahiDnsSdBrowser(std::string serviceType, Scheduler& scheduler)
      : serviceType_(std::move(serviceType)),
        scheduler_(scheduler),
        inbox_(std::make_shared<AvahiBrowseInbox>()) {}
  ~AvahiDnsSdBrowser() override { cancel(); }
  AvahiDnsSdBrowser(const AvahiDnsSdBrowser&) = delete;
  AvahiDnsSdBrowser& operator=(const AvahiDnsSdBrowser&) = delete;

  void start(ResultsHandler onResults, StateHandler onState) override {
    if (started_ || inbox_->cancelled) return;
    started_ = true;
    inbox_->onResults = std::move(onResults);
    inbox_->onState = std::move(onState);
    poll_ = avahi_threaded_poll_new();
    if (poll_ == nullptr) {
      postState(
          {ServiceBrowserState::Kind::failed, AVAHI_ERR_NO_MEMORY, avahi_strerror(AVAHI_ERR_NO_MEMORY)});
      return;
    }
    // Before the poll thread runs, so no lock is needed yet.
    openClient();
    if (avahi_threaded_poll_start(poll_) < 0) {
      postState({ServiceBrowserState::Kind::failed, AVAHI_ERR_FAILURE, avahi_strerror(AVAHI_ERR_FAILURE)});
    }
  }

  void cancel() override {
    if (inbox_->cancelled) return;
    inbox_->cancelled = true;
    inbox_->onResults = nullptr;
    inbox_->onState = nullptr;
    if (poll_ == nullptr) return;
    // Joins the poll thread; from here on this thread alone touches Avahi.
    avahi_threaded_poll_stop(poll_);
    // The client frees its browser and resolvers with it.
    if (client_ != nullptr) avahi_client_free(client_);
    client_ = nullptr;
    browser_ = nullptr;
    items_.clear();
    avahi_threaded_poll_free(poll_);  // frees the restart timeout too
    poll_ = nullptr;
  }

 private:
  // One browse item: an instance on one interface over one IP protocol.
  using ItemKey = std::tuple<AvahiIfIndex, AvahiProtocol, std::string, std::string, std::string>;
  struct Item {
    AvahiServiceResolver* resolver = nullptr;
    std::optional<ServiceBrowseResult> resolved;
  };

  // Everything below runs on the poll thread (or in `start` before it runs).

  void openClient() {
    int error = 0;
    // NO_FAIL: without a daemon the client waits for one instead of failing.
    client_ =
        avahi_client_new(avahi_threaded_poll_get(poll_), AVAHI_CLIENT_NO_FAIL, &clientCallback, this, &error);
    if (client_ == nullptr) {
      // No system bus to wait on: as good as no daemon; look again later.
      postState({ServiceBrowserState::Kind::waiting, error, avahi_strerror(error)});
      scheduleRestart(kAvahiRetryMilliseconds);
    }
  }

  static void clientCallback(AvahiClient* client, AvahiClientState state, void* self) {
    static_cast<AvahiDnsSdBrowser*>(self)->clientStateChanged(client, state);
  }

  void clientStateChanged(AvahiClient* client, AvahiClientState state) {
    switch (state) {
      case AVAHI_CLIENT_S_RUNNING:
      case AVAHI_CLIENT_S_REGISTERING:
      case AVAHI_CLIENT_S_COLLISION:
        ensureBrowsing(client);
        return;
      case AVAHI_CLIENT_CONNECTING:
        dropBrowsing();
        postState(
            {ServiceBrowserState::Kind::waiting, AVAHI_ERR_NO_DAEMON, avahi_strerror(AVAHI_ERR_NO_DAEMON)});
        return;
      case AVAHI_CLIENT_FAILURE: {
        const int error = avahi_client_errno(client);
        dropBrowsing();
        if (error == AVAHI_ERR_DISCONNECTED) {
          // The daemon went away: wait for it under a fresh client, made
          // outside this callback (a client may not be freed inside its own).
          postState({ServiceBrowserState::Kind::waiting, error, avahi_strerror(error)});
          scheduleRestart(1000);
        } else {
          postState({ServiceBrowserState::Kind::failed, error, avahi_strerror(error)});
        }
        return;
      }
    }
  }

  void scheduleRestart(unsigned milliseconds) {
    armAvahiTimer(poll_, restart_, milliseconds, &restartCallback, this);
  }

  static void restartCallback(AvahiTimeout*, void* self) {
    auto* browser = static_cast<AvahiDnsSdBrowser*>(self);
    disarmAvahiTimer(browser->poll_, browser->restart_);  // until needed again
    if (browser->client_ != nullptr) avahi_client_free(browser->client_);
    browser->client_ = nullptr;
    browser->browser_ = nullptr;
    browser->items_.clear();
    browser->openClient();
  }

  void ensureBrowsing(AvahiClient* client) {
    if (browser_ != nullptr) return;
    browser_ = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, serviceType_.c_str(),
                                         nullptr, AvahiLookupFlags{}, &browseCallback, this);
    if (browser_ == nullptr) {
      const int error = avahi_client_errno(client);
      postState({ServiceBrowserState::Kind::failed, error, avahi_strerror(error)});
      return;
    }
    postState({ServiceBrowserState::Kind::ready, 0, {}});
  }

  void dropBrowsing() {
    for (auto& [key, item] : items_) {
      if (item.resolver != nullptr) avahi_service_resolver_free(item.resolver);
    }
    items_.clear();
    if (browser_ != nullptr) avahi_service_browser_free(browser_);
    browser_ = nullptr;
    publishResults();
  }

  static void browseCallback(::AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                             AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                             AvahiLookupResultFlags, void* self) {
    static_cast<AvahiDnsSdBrowser*>(self)->browsed(browser, interface, protocol, event, name, type, domain);
  }

  void browsed(::AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
               AvahiBrowserEvent event, const char* name, const char* type, const char* domain) {
    switch (event) {
      case AVAHI_BROWSER_NEW: {
        ItemKey key{interface, protocol, name, type, domain};
        if (items_.count(key) != 0) return;
        Item item;
        item.resolver = avahi_service_resolver_new(avahi_service_browser_get_client(browser), interface,
                                                   protocol, name, type, domain, AVAHI_PROTO_UNSPEC,
                                                   AvahiLookupFlags{}, &resolveCallback, this);
        items_.emplace(std::move(key), item);
        return;
      }
      case AVAHI_BROWSER_REMOVE: {
        const auto it = items_.find(ItemKey{interface, protocol, name, type, domain});
        if (it == items_.end()) return;
        if (it->second.resolver != nullptr) avahi_service_resolver_free(it->second.resolver);
        items_.erase(it);
        publishResults();
        return;
      }
      case AVAHI_BROWSER_FAILURE: {
        // The browser stays in place, failed, as the owner expects.
        const int error = avahi_client_errno(avahi_service_browser_get_client(browser));
        postState({ServiceBrowserState::Kind::failed, error, avahi_strerror(error)});
        return;
      }
      case AVAHI_BROWSER_ALL_FOR_NOW:
      case AVAHI_BROWSER_CACHE_EXHAUSTED:
        return;
    }
  }

  static void resolveCallback(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol,
                              AvahiResolverEvent event, const char* name, const char* type,
                              const char* domain, const char*, const AvahiAddress* address,
                              std::uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags, void* self) {
    auto* browser = static_cast<AvahiDnsSdBrowser*>(self);
    auto it = browser->items_.begin();
    while (it != browser->items_.end() && it->second.resolver != resolver) ++it;
    if (it == browser->items_.end()) return;
    Item& item = it->second;
    if (event == AVAHI_RESOLVER_FOUND && address != nullptr) {
      ServiceBrowseResult result;
      const std::string interfaceName = avahiInterfaceName(interface);
      result.endpoint = ServiceEndpoint::service(name, type, domain, interfaceName);
      result.txt = avahiTxtRecord(txt);
      result.address = avahiAddressText(*address, interfaceName);
      result.port = port;
      item.resolved = std::move(result);
    } else {
      // A failed resolver is finished: the instance stays unlisted until
      // the browser announces it again.
      avahi_service_resolver_free(resolver);
      item.resolver = nullptr;
      item.resolved.reset();
    }
    browser->publishResults();
  }

  // One result per instance and interface, the IPv4 resolution first.
  void publishResults() {
    std::map<std::tuple<std::string, std::string, std::string, std::string>, ServiceBrowseResult> chosen;
    for (const auto& [key, item] : items_) {
      if (!item.resolved) continue;
      const auto* service = item.resolved->endpoint.asService();
      auto slot = std::make_tuple(service->interfaceName, service->name, service->type, service->domain);
      const bool preferred = std::get<1>(key) == AVAHI_PROTO_INET;
      if (preferred || chosen.count(slot) == 0) chosen.insert_or_assign(std::move(slot), *item.resolved);
    }
    std::vector<ServiceBrowseResult> results;
    results.reserve(chosen.size());
    for (auto& [slot, result] : chosen) results.push_back(repairedBrowseResult(std::move(result)));
    if (results == lastReported_) return;
    lastReported_ = results;
    AvahiBrowseInbox* inbox = inbox_.get();
    scheduler_.after(
        0,
        [inbox, results = std::move(results)] {
          if (inbox->cancelled || !inbox->onResults) return;
          auto handler = inbox->onResults;  // the handler may cancel the browser
          handler(results);
        },
        std::weak_ptr<void>(inbox_));
  }

  void postState(ServiceBrowserState state) {
    // A retry that finds the same trouble says nothing new.
    if (state == lastState_) return;
    lastState_ = state;
    AvahiBrowseInbox* inbox = inbox_.get();
    scheduler_.after(
        0,
        [inbox, state = std::move(state)] {
          if (inbox->cancelled || !inbox->onState) return;
          auto handler = inbox->onState;
          handler(state);
        },
        std::weak_ptr<void>(inbox_));
  }

  const std::string serviceType_;
  Scheduler& scheduler_;
  const std::shared_ptr<AvahiBrowseInbox> inbox_;
  bool started_ = false;

  AvahiThreadedPoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
  ::AvahiServiceBrowser* browser_ = nullptr;
  AvahiTimeout* restart_ = nullptr;
  std::map<ItemKey, Item> items_;
  std::vector<ServiceBrowseResult> lastReported_;
  std::optional<ServiceBrowserState> lastState_;
};

}  // namespace

std::unique_ptr<ServiceBrowser> makeAvahiServiceBrowser(std::string serviceType, Scheduler& scheduler) {
  return std::make_unique<AvahiDnsSdBrowser>(std::move(serviceType), scheduler);
}

ServiceBrowserFactory avahiServiceBrowserFactory() {
  return [](const std::string& serviceType, Scheduler& scheduler) {
    return makeAvahiServiceBrowser(serviceType, scheduler);
  };
}

// MARK: one-shot resolves

struct AvahiInstanceResolver::Core {
  AvahiThreadedPoll* poll = nullptr;
  AvahiClient* client = nullptr;
  // The resolves in flight, each with its answer; touched under the poll's lock.
  std::map<::AvahiServiceResolver*, std::function<void(ServiceResolution)>> pending;

  static void clientChanged(AvahiClient*, AvahiClientState, void*) {}

  static void resolved(::AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol,
                       AvahiResolverEvent event, const char*, const char*, const char*, const char*,
                       const AvahiAddress* address, std::uint16_t port, AvahiStringList*,
                       AvahiLookupResultFlags, void* self) {
    auto* core = static_cast<Core*>(self);
    const auto it = core->pending.find(resolver);
    if (it == core->pending.end()) return;
    auto done = std::move(it->second);
    core->pending.erase(it);
    ServiceResolution resolution;
    if (event == AVAHI_RESOLVER_FOUND && address != nullptr) {
      resolution.resolved = ResolvedService{avahiAddressText(*address, avahiInterfaceName(interface)), port};
    } else {
      const int error = avahi_client_errno(avahi_service_resolver_get_client(resolver));
      resolution.errorText = avahi_strerror(error != AVAHI_OK ? error : AVAHI_ERR_TIMEOUT);
    }
    avahi_service_resolver_free(resolver);
    done(std::move(resolution));
  }
};

AvahiInstanceResolver::AvahiInstanceResolver() : core_(std::make_unique<Core>()) {
  core_->poll = avahi_threaded_poll_new();
  if (core_->poll == nullptr) return;
  int error = 0;
  // NO_FAIL: a daemon that starts later is picked up.
  core_->client = avahi_client_new(avahi_threaded_poll_get(core_->poll), AVAHI_CLIENT_NO_FAIL,
                                   &Core::clientChanged, core_.get(), &error);
  avahi_threaded_poll_start(core_->poll);
}

AvahiInstanceResolver::~AvahiInstanceResolver() {
  if (core_->poll == nullptr) return;
  avahi_threaded_poll_stop(core_->poll);
  if (core_->client != nullptr) avahi_client_free(core_->client);  // frees the resolvers in flight
  core_->pending.clear();
  avahi_threaded_poll_free(core_->poll);
}

ServiceResolve AvahiInstanceResolver::seam() {
  Core* core = core_.get();
  return [core](const ServiceEndpoint::Service& service, std::function<void(ServiceResolution)> done) {
    const auto fail = [&done](int error) { done(ServiceResolution{std::nullopt, avahi_strerror(error)}); };
    if (core->poll == nullptr || core->client == nullptr) return fail(AVAHI_ERR_NO_DAEMON);
    avahi_threaded_poll_lock(core->poll);
    const AvahiClientState state = avahi_client_get_state(core->client);
    if (state != AVAHI_CLIENT_S_RUNNING && state != AVAHI_CLIENT_S_REGISTERING &&
        state != AVAHI_CLIENT_S_COLLISION) {
      avahi_threaded_poll_unlock(core->poll);
      return fail(AVAHI_ERR_NO_DAEMON);
    }
    AvahiIfIndex interface = AVAHI_IF_UNSPEC;
    if (!service.interfaceName.empty()) {
      if (const unsigned index = if_nametoindex(service.interfaceName.c_str()); index != 0) {
        interface = static_cast<AvahiIfIndex>(index);
      }
    }
    ::AvahiServiceResolver* resolver = avahi_service_resolver_new(
        core->client, interface, AVAHI_PROTO_UNSPEC, service.name.c_str(), service.type.c_str(),
        service.domain.empty() ? nullptr : service.domain.c_str(), AVAHI_PROTO_UNSPEC, AvahiLookupFlags{},
        &Core::resolved, core);
    if (resolver == nullptr) {
      const int error = avahi_client_errno(core->client);
      avahi_threaded_poll_unlock(core->poll);
      return fail(error);
    }
    core->pending.emplace(resolver, std::move(done));
    avahi_threaded_poll_unlock(core->poll);
  };
}

}  // namespace rivok
