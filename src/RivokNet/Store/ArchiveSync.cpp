#include "RivokNet/Store/ArchiveSync.hpp"

#include <algorithm>

namespace rivok {

namespace {

// The kind byte of the frame a busy notice refuses.
constexpr std::uint8_t busyGetCode = 20;
constexpr std::uint8_t busyDigestsCode = 23;
constexpr std::uint8_t busyEntriesCode = 24;

bool matchesCode(const ArchiveSync::Ask& ask, std::uint8_t code) {
  switch (code) {
    case busyDigestsCode:
      return std::holds_alternative<ArchiveSync::Ask::Digests>(ask.value);
    case busyEntriesCode:
      return std::holds_alternative<ArchiveSync::Ask::Entries>(ask.value);
    case busyGetCode:
      return std::holds_alternative<ArchiveSync::Ask::Get>(ask.value);
    default:
      return false;
  }
}

ArchiveSync::Ask getOf(std::vector<ArchiveSlot> slots) {
  return ArchiveSync::Ask{ArchiveSync::Ask::Get{std::move(slots)}};
}

}  // namespace

std::size_t ArchiveSync::Source::wantedSlots() const {
  std::size_t total = gather.size();
  for (const Pending& get : gets) total += std::get<Ask::Get>(get.ask.value).slots.size();
  return total;
}

void ArchiveSync::begin(const Data& peer) {
  running = true;
  primary = peer;
  differed = false;
  pulled = 0;
  sources.clear();
  order.clear();
  flights.clear();
  addSource(peer);
  sources.at(peer).digests.push_back(Pending{Ask{Ask::Digests{0, 0}}, 0});
}

void ArchiveSync::addSource(const Data& peer) {
  if (sources.contains(peer)) return;
  sources.emplace(peer, Source{});
  order.push_back(peer);
}

std::optional<ArchiveSync::Send> ArchiveSync::next(std::int64_t window, TokenBucket& getBucket, double now) {
  if (!running || static_cast<std::int64_t>(flights.size()) >= window || order.empty() ||
      rate.available(now) < 1.0) {
    return std::nullopt;
  }
  const std::size_t n = order.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t index = (turn + k) % n;
    const Data& peer = order[index];
    const auto found = sources.find(peer);
    if (found == sources.end()) continue;
    Source& source = found->second;
    if (source.busyUntil > now || (!source.hasQueued() && source.gather.empty())) continue;
    if (!source.hasQueued()) {
      source.gets.push_back(Pending{getOf(std::move(source.gather)), 0});
      source.gather.clear();
    }

    std::optional<Pending> chosen;
    if (!source.gets.empty()) {
      const auto& slots = std::get<Ask::Get>(source.gets.back().ask.value).slots;
      const double cost = std::min(getBucket.burst, static_cast<double>(slots.size()));
      if (getBucket.available(now) >= cost) {
        getBucket.take(cost, now);
        chosen = std::move(source.gets.back());
        source.gets.pop_back();
      }
    }
    if (!chosen && !source.entries.empty() && source.wantedSlots() < maxWantedPerSource) {
      chosen = std::move(source.entries.back());
      source.entries.pop_back();
    }
    if (!chosen && !source.digests.empty()) {
      chosen = std::move(source.digests.back());
      source.digests.pop_back();
    }
    if (!chosen) continue;

    rate.take(1.0, now);
    turn = (index + 1) % n;
    Flight flight{peer, chosen->ask, now, {}, chosen->tries};
    if (const auto* get = std::get_if<Ask::Get>(&chosen->ask.value)) {
      flight.waiting.insert(get->slots.begin(), get->slots.end());
    }
    Send send{peer, std::move(chosen->ask)};
    flights.push_back(std::move(flight));
    mostInFlight = std::max(mostInFlight, static_cast<std::int64_t>(flights.size()));
    ++sent;
    return send;
  }
  return std::nullopt;
}

bool ArchiveSync::handleDigests(const std::vector<ArchiveStore::Digest>& theirs, std::uint8_t level,
                                std::uint16_t node, const Data& from, const ArchiveStore& store,
                                const std::vector<Data>& candidates, std::int64_t maxSources) {
  const Ask asked{Ask::Digests{level, node}};
  const auto flight = std::find_if(flights.begin(), flights.end(),
                                   [&](const Flight& f) { return f.peer == from && f.ask == asked; });
  if (flight == flights.end()) return false;
  flights.erase(flight);

  const std::vector<int> positions = store.differing(level, node, theirs);
  if (positions.empty() || !sources.contains(from)) return true;

  const auto queueDigests = [&](const Data& peer, std::uint8_t childLevel, int childNode) {
    sources.at(peer).digests.push_back(
        Pending{Ask{Ask::Digests{childLevel, static_cast<std::uint16_t>(childNode)}}, 0});
  };
  if (level == 0) {
    if (primary && *primary == from) differed = true;
    std::vector<Data> targets{from};
    if (positions.size() >= 2) {
      const std::int64_t room = maxSources - static_cast<std::int64_t>(sources.size());
      for (const Data& candidate : candidates) {
        if (static_cast<std::int64_t>(targets.size()) - 1 >= room) break;
        if (candidate == from || sources.contains(candidate)) continue;
        addSource(candidate);
        targets.push_back(candidate);
      }
    }
    for (std::size_t j = 0; j < positions.size(); ++j) {
      queueDigests(targets[j % targets.size()], 1, positions[j]);
    }
  } else if (level == 1) {
    for (const int p : positions) queueDigests(from, 2, node * 16 + p);
  } else if (level == 2) {
    for (const int p : positions) {
      sources.at(from).entries.push_back(
          Pending{Ask{Ask::Entries{static_cast<std::uint16_t>(node * 16 + p), ArchiveSlot::zero()}}, 0});
    }
  }
  return true;
}

std::optional<std::vector<ArchiveStore::Entry>> ArchiveSync::handleEntries(
    const std::vector<ArchiveStore::Entry>& theirs, std::uint16_t leaf, const ArchiveSlot& cursor, bool more,
    const Data& from, const ArchiveStore& store, std::int64_t getSize,
    const std::unordered_map<ArchiveSlot, std::uint64_t>& refused) {
  const Ask asked{Ask::Entries{leaf, cursor}};
  const auto flight = std::find_if(flights.begin(), flights.end(),
                                   [&](const Flight& f) { return f.peer == from && f.ask == asked; });
  if (flight == flights.end()) return std::nullopt;
  flights.erase(flight);

  std::vector<ArchiveStore::Entry> kept;
  std::unordered_map<ArchiveSlot, std::uint64_t> theirVersion;
  for (const auto& entry : theirs) {
    if (entry.slot.leaf() != leaf || entry.slot < cursor) continue;
    kept.push_back(entry);
    auto& version = theirVersion[entry.slot];
    version = std::max(version, entry.version);
  }
  const bool bounded = more && !kept.empty();
  ArchiveStore::Comparison comparison = store.compare(kept, leaf, cursor, bounded);

  if (!refused.empty()) {
    std::erase_if(comparison.want, [&](const ArchiveSlot& slot) {
      const auto refusedVersion = refused.find(slot);
      return refusedVersion != refused.end() && theirVersion[slot] == refusedVersion->second;
    });
  }

  if (const auto found = sources.find(from); found != sources.end()) {
    Source& source = found->second;
    if (bounded) {
      ArchiveSlot greatest = kept.front().slot;
      for (const auto& entry : kept) greatest = std::max(greatest, entry.slot);
      if (const auto after = greatest.next()) {
        source.entries.push_back(Pending{Ask{Ask::Entries{leaf, *after}}, 0});
      }
    }
    const auto chunk =
        static_cast<std::size_t>(std::clamp<std::int64_t>(getSize, 1, static_cast<std::int64_t>(maxGetSize)));
    for (const ArchiveSlot& slot : comparison.want) {
      source.gather.push_back(slot);
      if (source.gather.size() >= chunk) {
        source.gets.push_back(Pending{getOf(std::move(source.gather)), 0});
        source.gather.clear();
      }
    }
  }
  return std::move(comparison.offer);
}

bool ArchiveSync::arrived(const ArchiveSlot& slot, const Data& from, bool stored, double now) {
  if (stored && running && sources.contains(from)) {
    ++pulled;
    ++totalPulled;
  }
  for (auto flight = flights.begin(); flight != flights.end(); ++flight) {
    if (flight->peer != from || !flight->waiting.contains(slot)) continue;
    flight->waiting.erase(slot);
    flight->at = now;
    if (flight->waiting.empty()) flights.erase(flight);
    return true;
  }
  if (const auto found = sources.find(from); found != sources.end()) {
    auto& gets = found->second.gets;
    for (auto get = gets.rbegin(); get != gets.rend(); ++get) {
      auto& slots = std::get<Ask::Get>(get->ask.value).slots;
      if (std::find(slots.begin(), slots.end(), slot) == slots.end()) continue;
      std::erase(slots, slot);
      if (slots.empty()) gets.erase(std::next(get).base());
      return false;
    }
  }
  return false;
}

template <class Predicate>
std::vector<ArchiveSync::Flight> ArchiveSync::takeFlights(Predicate taken) {
  std::vector<Flight> kept;
  std::vector<Flight> out;
  for (Flight& flight : flights) (taken(flight) ? out : kept).push_back(std::move(flight));
  flights = std::move(kept);
  return out;
}

void ArchiveSync::requeue(const Data& peer, Flight flight, std::int64_t tries) {
  Source& source = sources.at(peer);
  if (std::holds_alternative<Ask::Get>(flight.ask.value)) {
    if (flight.waiting.empty()) return;
    // The set keeps the still-waiting slots in ascending order.
    source.gets.push_back(
        Pending{getOf(std::vector<ArchiveSlot>(flight.waiting.begin(), flight.waiting.end())), tries});
  } else if (std::holds_alternative<Ask::Entries>(flight.ask.value)) {
    source.entries.push_back(Pending{std::move(flight.ask), tries});
  } else {
    source.digests.push_back(Pending{std::move(flight.ask), tries});
  }
}

void ArchiveSync::busy(std::uint8_t code, const Data& from, double until) {
  const auto found = sources.find(from);
  if (found == sources.end()) return;
  found->second.busyUntil = std::max(found->second.busyUntil, until);
  std::vector<Flight> refused =
      takeFlights([&](const Flight& flight) { return flight.peer == from && matchesCode(flight.ask, code); });
  for (Flight& flight : refused) {
    const std::int64_t tries = flight.tries;
    requeue(from, std::move(flight), tries);
  }
}

void ArchiveSync::expire(double now, double timeout) {
  std::vector<Flight> late = takeFlights([&](const Flight& flight) { return now - flight.at > timeout; });
  for (Flight& flight : late) {
    if (flight.tries >= 2 || !sources.contains(flight.peer)) continue;
    const Data peer = flight.peer;
    const std::int64_t tries = flight.tries + 1;
    requeue(peer, std::move(flight), tries);
  }
}

void ArchiveSync::drop(const Data& peer) {
  sources.erase(peer);
  std::erase(order, peer);
  std::erase_if(flights, [&](const Flight& flight) { return flight.peer == peer; });
  turn = order.empty() ? 0 : turn % order.size();
}

bool ArchiveSync::finishRound(double now, double every) {
  if (!running || !flights.empty() || queued() != 0) return false;
  running = false;
  ++rounds;
  nextRound = pulled > 0 && differed ? now : now + every;
  sources.clear();
  order.clear();
  turn = 0;
  return true;
}

std::int64_t ArchiveSync::queued() const {
  std::int64_t total = 0;
  for (const auto& [peer, source] : sources) {
    total += static_cast<std::int64_t>(source.gets.size() + source.entries.size() + source.digests.size());
    if (!source.gather.empty()) ++total;
  }
  return total;
}

}  // namespace rivok
