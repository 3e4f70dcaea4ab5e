#pragma once

#include <memory>
#include <string>

#include "RivokNet/Discovery/ServiceBrowser.hpp"

namespace rivok {

class Scheduler;

/// A DNS-SD browser over the Avahi daemon (through its client library, on the
/// library's own poll thread): it browses `serviceType` in the default domain
/// on every interface, resolves each instance it finds (the TXT record comes
/// from the resolver) and posts each changed result set and state to
/// `scheduler`, whose `after` must accept calls from any thread (the Qt
/// scheduler, a threaded `SerialExecutor`).
///
/// One result per instance and interface; of an instance seen over both IPv4
/// and IPv6 multicast, the IPv4 resolution is reported. Without a daemon it
/// reports the state `waiting` (Avahi's "not running" code) and no results,
/// and starts browsing when a daemon appears; a daemon that goes away empties
/// the result set until it is back.
std::unique_ptr<ServiceBrowser> makeAvahiServiceBrowser(std::string serviceType, Scheduler& scheduler);

/// The factory the application hands to the managers that browse.
ServiceBrowserFactory avahiServiceBrowserFactory();

}  // namespace rivok
