#pragma once

#include <memory>

#include "RivokNet/Discovery/ServicePublisher.hpp"

namespace rivok {

class Scheduler;

/// Announces a service instance through the Avahi daemon (an entry group of
/// its own client, on the library's poll thread) and posts each state to
/// `scheduler`, whose `after` must accept calls from any thread.
///
/// Without a daemon it reports `waiting` and announces once a daemon appears;
/// a daemon that goes away and comes back gets the entry again. A name taken
/// by another host is replaced by Avahi's alternative ("name #2"), reported
/// in the state's `name`. An entry Avahi refuses (a TXT entry over 255 bytes,
/// a bad type) is reported as `failed` and nothing is announced.
std::unique_ptr<ServicePublisher> makeAvahiServicePublisher(Scheduler& scheduler);

ServicePublisherFactory avahiServicePublisherFactory();

}  // namespace rivok
