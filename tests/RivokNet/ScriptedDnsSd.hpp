#pragma once

// Scripted DNS-SD backends for local discovery: every browser and publisher
// made is kept here, so a test can report results through it and look at
// what was announced after its owner let go of it.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RivokNet/Discovery/LocalDiscovery.hpp"

namespace rivok::testing {

class ScriptedDnsSd {
 public:
  LocalDiscovery::Backends backends() {
    return {[this](const std::string& type, Scheduler&) -> std::unique_ptr<ServiceBrowser> {
              browsers.push_back(std::make_shared<ScriptedServiceBrowser>(type));
              return std::make_unique<BrowserProxy>(browsers.back());
            },
            [this](Scheduler&) -> std::unique_ptr<ServicePublisher> {
              publishers.push_back(std::make_shared<ScriptedServicePublisher>());
              return std::make_unique<PublisherProxy>(publishers.back());
            }};
  }

  /// The publishers still announcing.
  std::vector<ScriptedServicePublisher*> live() const {
    std::vector<ScriptedServicePublisher*> out;
    for (const auto& publisher : publishers) {
      if (publisher->isLive()) out.push_back(publisher.get());
    }
    return out;
  }

  std::vector<std::shared_ptr<ScriptedServiceBrowser>> browsers;
  std::vector<std::shared_ptr<ScriptedServicePublisher>> publishers;

 private:
  // Dropping a real browser or publisher ends it; so does dropping these.
  class BrowserProxy final : public ServiceBrowser {
   public:
    explicit BrowserProxy(std::shared_ptr<ScriptedServiceBrowser> fake) : fake_(std::move(fake)) {}
    ~BrowserProxy() override { fake_->cancel(); }
    void start(ResultsHandler onResults, StateHandler onState) override {
      fake_->start(std::move(onResults), std::move(onState));
    }
    void cancel() override { fake_->cancel(); }

   private:
    std::shared_ptr<ScriptedServiceBrowser> fake_;
  };

  class PublisherProxy final : public ServicePublisher {
   public:
    explicit PublisherProxy(std::shared_ptr<ScriptedServicePublisher> fake) : fake_(std::move(fake)) {}
    ~PublisherProxy() override { fake_->cancel(); }
    void publish(ServicePublication publication, StateHandler onState) override {
      fake_->publish(std::move(publication), std::move(onState));
    }
    void cancel() override { fake_->cancel(); }

   private:
    std::shared_ptr<ScriptedServicePublisher> fake_;
  };
};

/// A browse result carrying only a TXT record.
inline ServiceBrowseResult txtResult(
    std::vector<std::pair<std::string, std::optional<std::string>>> entries) {
  ServiceBrowseResult result;
  result.endpoint = ServiceEndpoint::service("peer", "_rivok._udp", "local", "eth0");
  result.txt.entries = std::move(entries);
  return result;
}

}  // namespace rivok::testing
