#include "RivokWorld/City/CityDetail.hpp"

#include <cmath>
#include <iostream>
#include <string_view>
#include <unordered_map>

#include "RivokCore/Maps/RouteDesign.hpp"
#include "RivokCore/Settings/LaunchFlags.hpp"
#include "RivokPlatform/Concurrency/LockedBox.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokWorld/City/CityFiles.hpp"

namespace rivok {

namespace {

using DetailRows = CityDetail::Raw::Rows;

LockedBox<std::unordered_map<std::string, std::optional<CityDetail>>>& detailCache() {
  static LockedBox<std::unordered_map<std::string, std::optional<CityDetail>>> cache{{}};
  return cache;
}

DetailRows detailRows(const JSONValue& value, std::string_view path) {
  return JSONValue::list(value, path, cityfiles::numbers);
}

std::optional<DetailRows> optionalRows(JSONFields& f, std::string_view key) {
  if (auto value = f.value(key)) return detailRows(*value, f.at(key));
  return std::nullopt;
}

CityDetail::Raw::Line detailLine(const JSONValue& value, std::string_view path) {
  JSONFields f(value, path);
  CityDetail::Raw::Line out;
  out.k = f.integer("k");
  if (auto h = f.value("h")) out.h = JSONValue::number(*h, f.at("h"));
  out.p = detailRows(f.need("p"), f.at("p"));
  return out;
}

CityDetail::Raw::Ring detailRing(const JSONValue& value, std::string_view path) {
  JSONFields f(value, path);
  return {.p = detailRows(f.need("p"), f.at("p"))};
}

// The points of a barrier's or playground's rows; a row without both x and y is left out.
std::vector<Double2> detailPoints(const DetailRows& rows) {
  std::vector<Double2> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    if (row.size() >= 2) out.push_back({row[0], row[1]});
  }
  return out;
}

// A code or index of a row: the number truncated toward zero, none beyond 64 bits.
std::optional<std::int64_t> detailInteger(double x) {
  return checkedTruncate<std::int64_t>(x);
}

std::vector<CityDetail::Aligned> detailAligned(const std::optional<DetailRows>& rows, bool withKind) {
  std::vector<CityDetail::Aligned> out;
  if (!rows) return out;
  const std::size_t least = withKind ? 5 : 4;
  for (const auto& row : *rows) {
    if (row.size() < least) continue;
    CityDetail::Aligned item{
        .at = {row[0], row[1]}, .ahead = CityDetail::ahead(row, row[2]), .halfWidth = row[3]};
    if (withKind) {
      const auto kind = detailInteger(row[4]);
      if (!kind) continue;
      item.kind = *kind;
    }
    out.push_back(item);
  }
  return out;
}

void reportNoDetail(const std::string& name, const LaunchFlags& flags) {
  if (flags.perf()) std::cout << "[detail] no street detail for " << name << '\n' << std::flush;
}

}  // namespace

CityDetail::Raw CityDetail::Raw::decode(ByteView bytes) {
  const JSONValue document = cityfiles::parse(bytes);
  JSONFields f(document, "");
  Raw raw;
  if (f.value("names")) raw.names = f.strings("names");
  raw.signals = optionalRows(f, "signals");
  raw.crossings = optionalRows(f, "crossings");
  raw.stops = optionalRows(f, "stops");
  raw.postboxes = optionalRows(f, "postboxes");
  raw.benches = optionalRows(f, "benches");
  raw.bollards = optionalRows(f, "bollards");
  raw.bikeParking = optionalRows(f, "bikeParking");
  raw.bins = optionalRows(f, "bins");
  raw.cabinets = optionalRows(f, "cabinets");
  raw.lamps = optionalRows(f, "lamps");
  raw.flagpoles = optionalRows(f, "flagpoles");
  raw.clocks = optionalRows(f, "clocks");
  raw.phones = optionalRows(f, "phones");
  raw.fountains = optionalRows(f, "fountains");
  raw.hire = optionalRows(f, "hire");
  raw.statues = optionalRows(f, "statues");
  if (f.value("barriers")) raw.barriers = f.optList("barriers", detailLine);
  raw.pitches = optionalRows(f, "pitches");
  if (f.value("playgrounds")) raw.playgrounds = f.optList("playgrounds", detailRing);
  raw.bandstands = optionalRows(f, "bandstands");
  raw.kiosks = optionalRows(f, "kiosks");
  raw.shops = optionalRows(f, "shops");
  return raw;
}

Double2 CityDetail::ahead(const std::vector<double>& row, double degrees) {
  const double t = degrees * 3.141592653589793 / 180;
  return {row[0] + std::cos(t), row[1] + std::sin(t)};
}

std::vector<CityDetail::Spot> CityDetail::spots(const std::optional<Raw::Rows>& rows,
                                                std::optional<std::size_t> nameColumn) {
  std::vector<Spot> out;
  if (!rows) return out;
  for (const auto& row : *rows) {
    if (row.size() < 2) continue;
    Spot spot{.at = {row[0], row[1]}};
    if (row.size() > 2) spot.a = row[2];
    if (row.size() > 3) spot.b = row[3];
    if (nameColumn && row.size() > *nameColumn) {
      const auto name = detailInteger(row[*nameColumn]);
      if (!name) continue;
      spot.name = *name;
    }
    out.push_back(spot);
  }
  return out;
}

std::optional<CityDetail::Pitch> CityDetail::pitch(const std::vector<double>& row) {
  if (row.size() < 7) return std::nullopt;
  const auto sport = detailInteger(row[5]);
  const auto surface = detailInteger(row[6]);
  if (!sport || !surface) return std::nullopt;
  return Pitch{.centre = {row[0], row[1]},
               .ahead = ahead(row, row[4]),
               .halfLength = row[2],
               .halfWidth = row[3],
               .sport = *sport,
               .surface = *surface};
}

CityDetail CityDetail::fromRaw(const Raw& raw) {
  CityDetail d;
  d.names = raw.names.value_or(std::vector<std::string>{});
  d.signals = detailAligned(raw.signals, false);
  d.crossings = detailAligned(raw.crossings, true);
  constexpr std::optional<std::size_t> named = 3;
  constexpr std::optional<std::size_t> unnamed = std::nullopt;
  d.stops = spots(raw.stops, named);
  d.postboxes = spots(raw.postboxes, unnamed);
  d.benches = spots(raw.benches, unnamed);
  d.bollards = spots(raw.bollards, unnamed);
  d.bikeParking = spots(raw.bikeParking, unnamed);
  d.bins = spots(raw.bins, unnamed);
  d.cabinets = spots(raw.cabinets, unnamed);
  d.lamps = spots(raw.lamps, unnamed);
  d.flagpoles = spots(raw.flagpoles, unnamed);
  d.clocks = spots(raw.clocks, unnamed);
  d.phones = spots(raw.phones, unnamed);
  d.fountains = spots(raw.fountains, unnamed);
  d.hire = spots(raw.hire, named);
  d.statues = spots(raw.statues, named);
  if (raw.barriers) {
    for (const auto& line : *raw.barriers) {
      std::vector<Double2> points = detailPoints(line.p);
      if (points.size() < 2) continue;
      d.barriers.push_back({.kind = line.k, .height = line.h.value_or(0), .line = std::move(points)});
    }
  }
  if (raw.pitches) {
    for (const auto& row : *raw.pitches) {
      if (auto p = pitch(row)) d.pitches.push_back(*p);
    }
  }
  if (raw.playgrounds) {
    for (const auto& ring : *raw.playgrounds) {
      std::vector<Double2> points = detailPoints(ring.p);
      if (points.size() >= 3) d.playgrounds.push_back(std::move(points));
    }
  }
  d.bandstands = spots(raw.bandstands, unnamed);
  d.kiosks = spots(raw.kiosks, unnamed);
  if (raw.shops) {
    for (const auto& row : *raw.shops) {
      if (row.size() < 6) continue;
      const auto kind = detailInteger(row[4]);
      const auto name = detailInteger(row[5]);
      if (!kind || !name) continue;
      d.shops.push_back(
          {.at = {row[0], row[1]}, .out = ahead(row, row[2]), .width = row[3], .kind = *kind, .name = *name});
    }
  }
  return d;
}

std::optional<CityDetail> CityDetail::load(const RouteDesign& design) {
  return load(design, LaunchFlags::process());
}

std::optional<CityDetail> CityDetail::load(const RouteDesign& design, const LaunchFlags& flags) {
  if (!design.dataFile) return std::nullopt;
  const std::string& name = *design.dataFile;
  if (auto hit = detailCache().withLock([&](auto& cache) -> std::optional<std::optional<CityDetail>> {
        const auto found = cache.find(name);
        if (found == cache.end()) return std::nullopt;
        return found->second;
      })) {
    return *hit;
  }

  // Installed maps never carry street detail: their names are not searched.
  std::optional<CityDetail> detail;
  if (!std::string_view(name).starts_with("maps/")) {
    if (auto file = cityfiles::findResource(name + "-detail", name)) {
      try {
        detail = fromRaw(Raw::decode(readFileBounded(*file, cityfiles::maxFileBytes)));
      } catch (const std::exception&) {
        detail.reset();
      }
    }
  }
  if (!detail) reportNoDetail(name, flags);
  detailCache().withLock([&](auto& cache) { cache.insert_or_assign(name, detail); });
  return detail;
}

}  // namespace rivok
