#pragma once

// One restart timer on an Avahi threaded poll, shared by the DNS-SD browser
// and publisher. Only their .cpp files include it: it brings Avahi's headers.

#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>

namespace rivok {

/// Arms `timer` to fire `milliseconds` from now on `poll`'s loop, making it
/// on first use; a timer already armed is moved to the new time.
inline void armAvahiTimer(AvahiThreadedPoll* poll, AvahiTimeout*& timer, unsigned milliseconds,
                          AvahiTimeoutCallback callback, void* userdata) {
  const AvahiPoll* api = avahi_threaded_poll_get(poll);
  timeval due{};
  avahi_elapse_time(&due, milliseconds, 0);
  if (timer == nullptr) {
    timer = api->timeout_new(api, &due, callback, userdata);
  } else {
    api->timeout_update(timer, &due);
  }
}

/// Disarms `timer` until it is armed again.
inline void disarmAvahiTimer(AvahiThreadedPoll* poll, AvahiTimeout* timer) {
  const AvahiPoll* api = avahi_threaded_poll_get(poll);
  api->timeout_update(timer, nullptr);
}

}  // namespace rivok
