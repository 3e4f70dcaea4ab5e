#include "RivokNet/Mesh/HelloLog.hpp"

#include <utility>

namespace rivok {

namespace {

bool isLive(const HelloLog::Sent& sent, double now) {
  return now - sent.at < HelloLog::lifetime;
}

}  // namespace

void HelloLog::record(std::uint64_t time, const std::optional<Endpoint>& to, Sent sent) {
  auto& inner = byTime[time];
  inner.insert_or_assign(to, std::move(sent));
}

bool HelloLog::sameHost(const Endpoint& a, const Endpoint& b) {
  if (a.isV4() || b.isV4()) return a.isV4() && b.isV4() && a.low == b.low;
  return a.high == b.high;
}

std::optional<std::optional<Endpoint>> HelloLog::match(std::uint64_t time,
                                                       const std::optional<Endpoint>& from,
                                                       double now) const {
  const auto found = byTime.find(time);
  if (found == byTime.end()) return std::nullopt;
  const auto& inner = found->second;
  const auto exact = inner.find(from);
  if (exact != inner.end() && isLive(exact->second, now)) return from;
  if (!from) return std::nullopt;
  for (const auto& [to, sent] : inner) {
    if (to && sameHost(*to, *from) && isLive(sent, now)) return to;
  }
  return std::nullopt;
}

std::optional<HelloLog::Sent> HelloLog::take(std::uint64_t time, const std::optional<Endpoint>& from,
                                             double now) {
  const auto key = match(time, from, now);
  if (!key) return std::nullopt;
  const auto outer = byTime.find(time);
  auto entry = outer->second.find(*key);
  Sent sent = std::move(entry->second);
  outer->second.erase(entry);
  if (outer->second.empty()) byTime.erase(outer);
  return sent;
}

void HelloLog::prune(double now) {
  for (auto outer = byTime.begin(); outer != byTime.end();) {
    std::erase_if(outer->second, [now](const auto& entry) { return !isLive(entry.second, now); });
    outer = outer->second.empty() ? byTime.erase(outer) : std::next(outer);
  }
}

}  // namespace rivok
