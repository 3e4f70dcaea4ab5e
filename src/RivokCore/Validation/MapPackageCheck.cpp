// The check of a single-file package: its id, canonical form, lumps and
// cities, signatures and signer, then the description's rules.

#include <algorithm>
#include <exception>
#include <map>
#include <string>

#include "RivokCore/Validation/MapChecker.hpp"
#include "RivokNet/Core/Identity.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"

namespace rivok {

MapReport MapValidation::check(ByteView data, const MapLimits& limits, bool bundled) {
  std::optional<MapPackage> package;
  try {
    package = MapPackage::decode(data, limits);
  } catch (const MapPackageError& failure) {
    return MapReport::failure(MapIssue::error("", failure.description()));
  } catch (const MapDecodeError& failure) {
    return MapReport::failure(MapIssue::error("", failure.description()));
  } catch (const std::exception& failure) {
    return MapReport::failure(MapIssue::error("", failure.what()));
  }
  return check(*package, limits, bundled);
}

MapReport MapValidation::check(const MapPackage& package, const MapLimits& limits, bool bundled) {
  MapReport report;
  report.package = package;
  report.contentHash = package.contentHash();

  std::vector<MapIssue> warnings;
  try {
    report.file = MapFile::read(package.mapJSON(), warnings);
  } catch (const MapDecodeError& failure) {
    report.issues.push_back(MapIssue::fromDecodeError(failure));
    return report;
  } catch (const std::exception& failure) {
    report.issues.push_back(MapIssue::error("map.json", failure.what()));
    return report;
  }
  const MapFile& file = *report.file;
  report.issues = std::move(warnings);

  if (file.format != 1) {
    report.issues.push_back(MapIssue::error(
        "format", "a .rivokmap package holds a format 1 map; format " + mapnumbers::plain(file.format) +
                      " maps are .rivokwad files (a zip of the map's folder: AGENTS.md)"));
    return report;
  }

  report.canonical = file.canonicalData() == package.mapJSON();
  if (!report.canonical) {
    report.issues.push_back(MapIssue::warning("map.json",
                                              "isn't in canonical form (RFC 8785). That's allowed, and the "
                                              "map's ID is the hash of the bytes as they "
                                              "are; but `rivok map pack` would re-save it, with a new ID."));
  }

  // The first of two lumps with one name counts.
  std::map<std::string, const MapLump*> named;
  for (const MapLump& lump : file.world.lumps) named.emplace(lump.name, &lump);
  for (const auto& [name, bytes] : package.lumps()) {
    if (!named.contains(name)) {
      report.issues.push_back(MapIssue::error(
          name, "is in the package but not named in world.lumps, so the map's ID doesn't cover it"));
    }
  }
  for (std::size_t i = 0; i < file.world.lumps.size(); ++i) {
    const MapLump& lump = file.world.lumps[i];
    const std::string path = "world.lumps[" + mapnumbers::plain(static_cast<std::int64_t>(i)) + "]";
    const auto found = package.lumps().find(lump.name);
    if (found == package.lumps().end()) {
      report.issues.push_back(MapIssue::error(path, "the package has no " + lump.name));
      continue;
    }
    std::string written = lump.sha256;
    std::transform(written.begin(), written.end(), written.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    const Data& bytes = found->second;
    if (static_cast<std::int64_t>(bytes.size()) != lump.bytes || hex(sha256(bytes)) != written) {
      report.issues.push_back(MapIssue::error(
          path, lump.name + " has been changed or damaged: its size or SHA-256 isn't what map.json says"));
      continue;
    }
    if (lump.kind == "city") {
      std::vector<MapIssue> city = cityIssues(bytes, lump.name, limits);
      report.issues.insert(report.issues.end(), city.begin(), city.end());
    }
  }

  const MapPackage::SignatureCheck signatures = package.signatureCheck();
  for (const MapPackage::Signature& bad : signatures.bad) {
    report.issues.push_back(
        MapIssue::error("signatures.json", "the signature by " + Identity::shortID(bad.key) +
                                               " doesn't match this map: it was changed after "
                                               "it was signed"));
  }

  std::optional<Data> authorKey;
  if (file.author.key) authorKey = dataFromHex(*file.author.key);
  if (authorKey) {
    const bool signedByAuthor =
        std::any_of(signatures.good.begin(), signatures.good.end(),
                    [&](const MapPackage::Signature& good) { return good.key == *authorKey; });
    if (signedByAuthor) {
      report.signedBy = *authorKey;
    } else {
      report.issues.push_back(MapIssue::warning("signatures.json",
                                                "unsigned: map.json names the author's key, but there's no "
                                                "signature from it. Fine for trying it on your "
                                                "own device; sign it (`rivok map sign`) before sharing."));
    }
  } else {
    report.issues.push_back(MapIssue::warning(
        "author.key",
        "unsigned: no author key. Fine for trying it on your own device; sign it (`rivok map sign`) before "
        "sharing."));
  }

  for (const MapPackage::Signature& good : signatures.good) {
    if (!authorKey || good.key != *authorKey) report.endorsedBy.push_back(good.key);
  }

  if (const std::optional<std::string> maintainer = maintainerKey()) {
    report.checkedByRivok =
        std::any_of(signatures.good.begin(), signatures.good.end(),
                    [&](const MapPackage::Signature& good) { return hex(good.key) == *maintainer; });
  }

  Result rules =
      validate(file, report.contentHash, limits, bundled, report.checkedByRivok, std::nullopt, std::nullopt);
  report.issues.insert(report.issues.end(), rules.issues.begin(), rules.issues.end());
  report.routes = std::move(rules.routes);
  return report;
}

}  // namespace rivok
