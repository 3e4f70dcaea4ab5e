#include "RivokNet/Store/GossipStore.hpp"

#include <algorithm>

#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok {

Data GossipStore::id(ByteView raw) {
  Data digest = sha256(raw);
  digest.resize(idSize);
  return digest;
}

std::uint32_t GossipStore::bucketOf(std::uint64_t time) const {
  // The width is a setting of at least one millisecond; a zero width would
  // divide by zero, so it counts as one.
  const auto width = std::max<std::uint64_t>(1, saturatingCast<std::uint64_t>(bucketSeconds * 1000.0));
  return static_cast<std::uint32_t>(time / width);
}

bool GossipStore::insert(const Data& id, const Data& raw, std::uint8_t channel, bool everywhere, bool durable,
                         std::uint64_t time, double now, const Data& writer) {
  if (seen.contains(id)) return false;
  seen.emplace(id, now);
  if (!durable) return true;
  // An id forgotten while its item is still held (an item stamped ahead of
  // the clock outlives its id's memory) is not stored twice, which would
  // count its bytes and writer twice.
  if (entries.contains(id)) return true;

  const double age = now - static_cast<double>(time) / 1000.0;
  if (!(age < keep)) return true;
  if (!(age > -maxAhead)) return true;
  if (count() >= maxEntries) return true;
  if (bytes + static_cast<std::int64_t>(raw.size()) > maxBytes) return true;
  if (!writer.empty()) {
    const auto found = perWriter.find(writer);
    if (found != perWriter.end() && found->second >= maxPerWriter) return true;
  }

  entries.insert_or_assign(id, Entry{raw, channel, everywhere, time, writer});
  ++perWriter[writer];
  bytes += static_cast<std::int64_t>(raw.size());
  buckets[bucketOf(time)].insert(id);
  return true;
}

std::optional<Data> GossipStore::raw(const Data& id) const {
  const auto found = entries.find(id);
  if (found == entries.end()) return std::nullopt;
  return found->second.raw;
}

void GossipStore::prune(double now) {
  const auto cutoff = saturatingCast<std::uint64_t>(std::max(now - keep, 0.0) * 1000.0);
  for (auto it = entries.begin(); it != entries.end();) {
    const Entry& entry = it->second;
    if (entry.time >= cutoff) {
      ++it;
      continue;
    }
    bytes -= static_cast<std::int64_t>(entry.raw.size());
    if (const auto writer = perWriter.find(entry.writer); writer != perWriter.end()) {
      if (--writer->second <= 0) perWriter.erase(writer);
    }
    if (const auto bucket = buckets.find(bucketOf(entry.time)); bucket != buckets.end()) {
      bucket->second.erase(it->first);
      if (bucket->second.empty()) buckets.erase(bucket);
    }
    it = entries.erase(it);
  }
  for (auto it = seen.begin(); it != seen.end();) {
    const double remember = entries.contains(it->first) ? keep + 60.0 : 180.0;
    if (now - it->second < remember) {
      ++it;
    } else {
      it = seen.erase(it);
    }
  }
}

bool GossipStore::IDRange::covers(const Data& id) const {
  if (id < from) return false;
  if (id < upTo) return true;
  return upTo == topID();
}

std::vector<GossipStore::Digest> GossipStore::summary(std::uint8_t channel, std::int64_t limit) const {
  std::vector<std::uint32_t> order;
  order.reserve(buckets.size());
  for (const auto& [bucket, ids] : buckets) order.push_back(bucket);
  std::sort(order.begin(), order.end(), std::greater<>());

  std::vector<Digest> digests;
  for (const std::uint32_t bucket : order) {
    Digest digest{bucket, 0, 0};
    for (const Data& id : buckets.at(bucket)) {
      const auto entry = entries.find(id);
      if (entry == entries.end() || !countsFor(entry->second, channel)) continue;
      ++digest.count;
      digest.checksum ^= readBE<std::uint64_t>(id, 0);
    }
    if (digest.count != 0) digests.push_back(digest);
    if (static_cast<std::int64_t>(digests.size()) >= limit) break;
  }
  return digests;
}

std::vector<std::uint32_t> GossipStore::differing(const std::vector<Digest>& theirs,
                                                  std::uint8_t channel) const {
  std::unordered_map<std::uint32_t, Digest> ours;
  for (const Digest& digest : summary(channel, 48)) ours.emplace(digest.bucket, digest);
  std::unordered_map<std::uint32_t, Digest> theirFirst;
  for (const Digest& digest : theirs) theirFirst.emplace(digest.bucket, digest);  // first wins

  std::unordered_set<std::uint32_t> found;
  for (const auto& [bucket, digest] : theirFirst) {
    const auto own = ours.find(bucket);
    if (own == ours.end() || !(own->second == digest)) found.insert(bucket);
  }
  for (const auto& [bucket, digest] : ours) {
    if (!theirFirst.contains(bucket)) found.insert(bucket);
  }
  std::vector<std::uint32_t> result(found.begin(), found.end());
  std::sort(result.begin(), result.end(), std::greater<>());
  return result;
}

std::vector<Data> GossipStore::ids(std::uint32_t bucket, std::uint8_t channel) const {
  std::vector<Data> result;
  const auto found = buckets.find(bucket);
  if (found == buckets.end()) return result;
  for (const Data& id : found->second) {
    const auto entry = entries.find(id);
    if (entry != entries.end() && countsFor(entry->second, channel)) result.push_back(id);
  }
  std::sort(result.begin(), result.end());
  return result;
}

std::vector<GossipStore::IDRange> GossipStore::ranges(std::uint32_t bucket, std::uint8_t channel,
                                                      std::int64_t size) const {
  std::vector<Data> list = ids(bucket, channel);
  const std::size_t n = list.size();
  const std::size_t step = static_cast<std::size_t>(std::max<std::int64_t>(size, 1));
  std::vector<IDRange> result;
  if (step >= n) {
    result.push_back(IDRange{bucket, zeroID(), topID(), std::move(list)});
    return result;
  }
  for (std::size_t start = 0; start < n; start += step) {
    const std::size_t end = start + step;
    const std::size_t stop = std::min(end, n);
    IDRange range;
    range.bucket = bucket;
    range.from = start == 0 ? zeroID() : list[start];
    range.upTo = end < n ? list[end] : topID();
    range.ids.assign(list.begin() + static_cast<std::ptrdiff_t>(start),
                     list.begin() + static_cast<std::ptrdiff_t>(stop));
    result.push_back(std::move(range));
  }
  return result;
}

GossipStore::Reconciled GossipStore::reconcile(const IDRange& range, std::uint8_t channel) const {
  Reconciled result;
  const std::unordered_set<Data, DataHash> listed(range.ids.begin(), range.ids.end());
  for (Data& id : ids(range.bucket, channel)) {
    if (range.covers(id) && !listed.contains(id)) result.send.push_back(std::move(id));
  }
  for (const Data& id : range.ids) {
    if (!seen.contains(id)) result.want.push_back(id);
  }
  std::sort(result.want.begin(), result.want.end());
  return result;
}

namespace {

// An 8-byte field of a payload, or `fallback` for an id of another length.
void appendID(Data& out, const Data& id, const Data& fallback) {
  const Data& field = id.size() == GossipStore::idSize ? id : fallback;
  out.insert(out.end(), field.begin(), field.end());
}

Data idAt(ByteView payload, std::size_t offset) {
  return Data(payload.begin() + static_cast<std::ptrdiff_t>(offset),
              payload.begin() + static_cast<std::ptrdiff_t>(offset + GossipStore::idSize));
}

}  // namespace

Data GossipStore::encode(const std::vector<Digest>& summary, std::uint8_t channel) {
  const std::size_t n = std::min(summary.size(), maxSummaryDigests);
  Data out;
  out.reserve(2 + 14 * n);
  out.push_back(channel);
  out.push_back(static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    appendBE(out, summary[i].bucket);
    appendBE(out, summary[i].count);
    appendBE(out, summary[i].checksum);
  }
  return out;
}

std::optional<std::pair<std::uint8_t, std::vector<GossipStore::Digest>>> GossipStore::decodeSummary(
    ByteView payload) {
  if (payload.size() < 2) return std::nullopt;
  const std::size_t n = payload[1];
  if (payload.size() < 2 + 14 * n) return std::nullopt;
  std::vector<Digest> digests;
  digests.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto at = static_cast<std::ptrdiff_t>(2 + 14 * i);
    digests.push_back(Digest{readBE<std::uint32_t>(payload, at), readBE<std::uint16_t>(payload, at + 4),
                             readBE<std::uint64_t>(payload, at + 6)});
  }
  return std::pair{payload[0], std::move(digests)};
}

Data GossipStore::encode(const IDRange& range, std::uint8_t channel) {
  const std::size_t n = std::min(range.ids.size(), maxRangeIDs);
  Data out;
  out.reserve(24 + idSize * n);
  out.push_back(channel);
  appendBE(out, range.bucket);
  appendID(out, range.from, zeroID());
  appendID(out, range.upTo, topID());
  out.push_back(static_cast<std::uint8_t>(n));
  // The store only makes 8-byte ids; any other is sent as the zero id so the
  // count stays true.
  for (std::size_t i = 0; i < n; ++i) appendID(out, range.ids[i], zeroID());
  return out;
}

std::optional<std::pair<std::uint8_t, GossipStore::IDRange>> GossipStore::decodeRange(ByteView payload) {
  if (payload.size() < 22) return std::nullopt;
  const std::size_t n = payload[21];
  if (payload.size() < 22 + idSize * n) return std::nullopt;
  IDRange range;
  range.bucket = readBE<std::uint32_t>(payload, 1);
  range.from = idAt(payload, 5);
  range.upTo = idAt(payload, 13);
  range.ids.reserve(n);
  for (std::size_t i = 0; i < n; ++i) range.ids.push_back(idAt(payload, 22 + idSize * i));
  return std::pair{payload[0], std::move(range)};
}

Data GossipStore::encode(const std::vector<Data>& wanted, std::size_t limit) {
  limit = std::min(limit, maxRangeIDs);
  Data out;
  out.reserve(1 + idSize * std::min(wanted.size(), limit));
  out.push_back(0);
  std::size_t n = 0;
  for (const Data& id : wanted) {
    if (n == limit) break;
    if (id.size() != idSize) continue;
    out.insert(out.end(), id.begin(), id.end());
    ++n;
  }
  out[0] = static_cast<std::uint8_t>(n);
  return out;
}

std::vector<Data> GossipStore::decodeWanted(ByteView payload) {
  std::vector<Data> ids;
  if (payload.empty()) return ids;
  const std::size_t n = payload[0];
  for (std::size_t i = 0; i < n && 1 + idSize * (i + 1) <= payload.size(); ++i) {
    ids.push_back(idAt(payload, 1 + idSize * i));
  }
  return ids;
}

}  // namespace rivok
