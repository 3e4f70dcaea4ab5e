#pragma once

#include <memory>
#include <string>

#include "RivokNet/Core/ServiceResolver.hpp"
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

/// Resolves DNS-SD service instances afresh through the Avahi daemon, on the
/// library's own poll thread: the seam the TCP layer resolves a service
/// endpoint with at each opening. One serves the whole application and must
/// outlive every user of its seam; resolves still waiting when it ends are
/// dropped unanswered.
///
/// `done` runs on the poll thread, or inside the call when no daemon is
/// there to ask ("Daemon not running"); it must not resolve again before it
/// returns (post that on). An instance that does not answer
/// fails with Avahi's time-out text after about 5 s. The address is
/// numeric; a link-local IPv6 one carries "%interface".
class AvahiInstanceResolver {
 public:
  AvahiInstanceResolver();
  ~AvahiInstanceResolver();
  AvahiInstanceResolver(const AvahiInstanceResolver&) = delete;
  AvahiInstanceResolver& operator=(const AvahiInstanceResolver&) = delete;

  ServiceResolve seam();

 private:
  struct Core;
  std::unique_ptr<Core> core_;
};

}  // namespace rivok
