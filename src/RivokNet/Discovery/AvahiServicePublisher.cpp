#include "RivokNet/Discovery/AvahiServicePublisher.hpp"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

#include <optional>
#include <string>
#include <utility>

#include "RivokNet/Discovery/AvahiTimer.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"

namespace rivok {

namespace {

// What the owner's thread alone touches; posted work runs only while it lives.
struct AvahiPublishInbox {
  ServicePublisher::StateHandler onState;
  bool cancelled = false;
};

// How often a client is tried again while there is no system bus.
constexpr unsigned kPublisherRetryMilliseconds = 5000;

AvahiStringList* avahiTxtList(const TxtRecord& txt) {
  AvahiStringList* list = nullptr;
  for (const auto& [key, value] : txt.entries) {
    // Each call puts the entry in front, and Avahi announces a list from
    // its back: so the entries go out in the order given.
    if (value) {
      list = avahi_string_list_add_pair_arbitrary(
          list, key.c_str(), reinterpret_cast<const std::uint8_t*>(value->data()), value->size());
    } else {
      list = avahi_string_list_add(list, key.c_str());
    }
  }
  return list;
}

class AvahiEntryPublisher final : public ServicePublisher {
 public:
  explicit AvahiEntryPublisher(Scheduler& scheduler)
      : scheduler_(scheduler), inbox_(std::make_shared<AvahiPublishInbox>()) {}
  ~AvahiEntryPublisher() override { cancel(); }
  AvahiEntryPublisher(const AvahiEntryPublisher&) = delete;
  AvahiEntryPublisher& operator=(const AvahiEntryPublisher&) = delete;

  void publish(ServicePublication publication, StateHandler onState) override {
    if (published_ || inbox_->cancelled) return;
    published_ = true;
    publication_ = std::move(publication);
    inbox_->onState = std::move(onState);
    poll_ = avahi_threaded_poll_new();
    if (poll_ == nullptr) return postFailure(AVAHI_ERR_NO_MEMORY);
    // Before the poll thread runs, so no lock is needed yet.
    openClient();
    if (avahi_threaded_poll_start(poll_) < 0) postFailure(AVAHI_ERR_FAILURE);
  }

  void cancel() override {
    if (inbox_->cancelled) return;
    inbox_->cancelled = true;
    inbox_->onState = nullptr;
    if (poll_ == nullptr) return;
    // Joins the poll thread; from here on this thread alone touches Avahi.
    avahi_threaded_poll_stop(poll_);
    // The client withdraws and frees its entry group with it.
    if (client_ != nullptr) avahi_client_free(client_);
    client_ = nullptr;
    group_ = nullptr;
    avahi_threaded_poll_free(poll_);
    poll_ = nullptr;
  }

 private:
  // Everything below runs on the poll thread (or in `publish` before it runs).

  void openClient() {
    int error = 0;
    // NO_FAIL: without a daemon the client waits for one instead of failing.
    client_ =
        avahi_client_new(avahi_threaded_poll_get(poll_), AVAHI_CLIENT_NO_FAIL, &clientCallback, this, &error);
    if (client_ == nullptr) {
      postState(ServicePublisherState::Kind::waiting, error);
      scheduleRestart(kPublisherRetryMilliseconds);
    }
  }

  static void clientCallback(AvahiClient* client, AvahiClientState state, void* self) {
    static_cast<AvahiEntryPublisher*>(self)->clientStateChanged(client, state);
  }

  void clientStateChanged(AvahiClient* client, AvahiClientState state) {
    switch (state) {
      case AVAHI_CLIENT_S_RUNNING:
        addEntry(client);
        return;
      case AVAHI_CLIENT_S_COLLISION:
      case AVAHI_CLIENT_S_REGISTERING:
        // The host name is being settled: announce again once it runs.
        if (group_ != nullptr) avahi_entry_group_reset(group_);
        return;
      case AVAHI_CLIENT_CONNECTING:
        postState(ServicePublisherState::Kind::waiting, AVAHI_ERR_NO_DAEMON);
        return;
      case AVAHI_CLIENT_FAILURE: {
        const int error = avahi_client_errno(client);
        if (error == AVAHI_ERR_DISCONNECTED) {
          // A client may not be freed inside its own callback: later.
          postState(ServicePublisherState::Kind::waiting, error);
          scheduleRestart(1000);
        } else {
          postState(ServicePublisherState::Kind::failed, error);
        }
        return;
      }
    }
  }

  void scheduleRestart(unsigned milliseconds) {
    armAvahiTimer(poll_, restart_, milliseconds, &restartCallback, this);
  }

  static void restartCallback(AvahiTimeout*, void* self) {
    auto* publisher = static_cast<AvahiEntryPublisher*>(self);
    disarmAvahiTimer(publisher->poll_, publisher->restart_);  // until needed again
    if (publisher->client_ != nullptr) avahi_client_free(publisher->client_);
    publisher->client_ = nullptr;
    publisher->group_ = nullptr;
    publisher->openClient();
  }

  void addEntry(AvahiClient* client) {
    if (group_ == nullptr) {
      group_ = avahi_entry_group_new(client, &groupCallback, this);
      if (group_ == nullptr)
        return postState(ServicePublisherState::Kind::failed, avahi_client_errno(client));
    }
    if (!avahi_entry_group_is_empty(group_)) return;
    AvahiStringList* txt = avahiTxtList(publication_.txt);
    int result = AVAHI_ERR_COLLISION;
    // A name another service of this host already holds: take the next one.
    while (result == AVAHI_ERR_COLLISION) {
      result = avahi_entry_group_add_service_strlst(
          group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags{}, publication_.name.c_str(),
          publication_.type.c_str(), nullptr, nullptr, publication_.port, txt);
      if (result == AVAHI_ERR_COLLISION) takeAlternativeName();
    }
    avahi_string_list_free(txt);
    if (result >= 0) result = avahi_entry_group_commit(group_);
    if (result < 0) {
      avahi_entry_group_reset(group_);
      return postState(ServicePublisherState::Kind::failed, result);
    }
    postState(ServicePublisherState::Kind::registering, 0);
  }

  void takeAlternativeName() {
    char* next = avahi_alternative_service_name(publication_.name.c_str());
    publication_.name = next;
    avahi_free(next);
  }

  static void groupCallback(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self) {
    auto* publisher = static_cast<AvahiEntryPublisher*>(self);
    switch (state) {
      case AVAHI_ENTRY_GROUP_ESTABLISHED:
        publisher->postState(ServicePublisherState::Kind::established, 0);
        return;
      case AVAHI_ENTRY_GROUP_COLLISION:
        // Another host announces the name: announce under the alternative.
        publisher->takeAlternativeName();
        avahi_entry_group_reset(group);
        publisher->group_ = group;
        publisher->addEntry(avahi_entry_group_get_client(group));
        return;
      case AVAHI_ENTRY_GROUP_FAILURE:
        publisher->postState(ServicePublisherState::Kind::failed,
                             avahi_client_errno(avahi_entry_group_get_client(group)));
        return;
      case AVAHI_ENTRY_GROUP_UNCOMMITED:
      case AVAHI_ENTRY_GROUP_REGISTERING:
        return;
    }
  }

  void postFailure(int error) { postState(ServicePublisherState::Kind::failed, error); }

  void postState(ServicePublisherState::Kind kind, int error) {
    ServicePublisherState state;
    state.kind = kind;
    state.name = publication_.name;
    if (kind == ServicePublisherState::Kind::waiting || kind == ServicePublisherState::Kind::failed) {
      state.errorCode = error;
      state.errorText = avahi_strerror(error);
    }
    // A retry that finds the same trouble says nothing new.
    if (state == lastState_) return;
    lastState_ = state;
    AvahiPublishInbox* inbox = inbox_.get();
    scheduler_.after(
        0,
        [inbox, state = std::move(state)] {
          if (inbox->cancelled || !inbox->onState) return;
          auto handler = inbox->onState;  // the handler may cancel the publisher
          handler(state);
        },
        std::weak_ptr<void>(inbox_));
  }

  Scheduler& scheduler_;
  const std::shared_ptr<AvahiPublishInbox> inbox_;
  bool published_ = false;
  ServicePublication publication_;

  AvahiThreadedPoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
  AvahiEntryGroup* group_ = nullptr;
  AvahiTimeout* restart_ = nullptr;
  std::optional<ServicePublisherState> lastState_;
};

}  // namespace

std::unique_ptr<ServicePublisher> makeAvahiServicePublisher(Scheduler& scheduler) {
  return std::make_unique<AvahiEntryPublisher>(scheduler);
}

ServicePublisherFactory avahiServicePublisherFactory() {
  return [](Scheduler& scheduler) { return makeAvahiServicePublisher(scheduler); };
}

}  // namespace rivok
