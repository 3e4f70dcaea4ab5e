#include "RivokNet/Core/ServiceEndpoint.hpp"

#include <utility>

namespace rivok {

ServiceEndpoint ServiceEndpoint::service(std::string name, std::string type, std::string domain,
                                         std::string interfaceName) {
  return {Service{std::move(name), std::move(type), std::move(domain), std::move(interfaceName)}};
}

ServiceEndpoint ServiceEndpoint::hostPort(std::string host, std::uint16_t port) {
  return {HostPort{std::move(host), port}};
}

}  // namespace rivok

namespace {

// Boost's hash_combine step: order matters, so ("a", "b") and ("b", "a") differ.
std::size_t combineServiceEndpointHash(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

std::size_t std::hash<rivok::ServiceEndpoint>::operator()(
    const rivok::ServiceEndpoint& endpoint) const noexcept {
  const std::hash<std::string> text;
  std::size_t h = endpoint.value.index();
  if (const auto* service = endpoint.asService()) {
    for (const std::string* part :
         {&service->name, &service->type, &service->domain, &service->interfaceName}) {
      h = combineServiceEndpointHash(h, text(*part));
    }
  } else if (const auto* host = endpoint.asHostPort()) {
    h = combineServiceEndpointHash(h, text(host->host));
    h = combineServiceEndpointHash(h, host->port);
  }
  return h;
}
