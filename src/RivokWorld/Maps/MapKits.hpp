#pragma once

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "RivokCore/Books/CityKit.hpp"
#include "RivokCore/Roadside/SignKit.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Concurrency/LockedBox.hpp"

namespace rivok {

/// The city and sign kits of built-in maps, read from the application's
/// resources ("Maps/<name>/<base>.json") once per name for the whole run.
namespace MapKits {

/// Map name → kit, or a remembered absence. Entries are never removed.
template <class Kit>
using Cache = LockedBox<std::map<std::string, std::optional<Kit>>>;

template <class Kit>
using Reader = std::function<Kit(ByteView)>;

/// The process-wide caches, made empty on first use.
Cache<CityKit>& cityKits();
Cache<SignKit>& signKits();

namespace detail {
/// The bytes of the resource "Maps/<name>/<base>.json" (at most the map-file
/// limit), or none when it is missing or cannot be read.
std::optional<Data> readResource(std::string_view name, std::string_view base);
/// The "[kits]" line for a file its reader refused.
void reportRefused(std::string_view name, std::string_view base, std::string_view description);
/// The model-name rule: 1 to 64 bytes of ASCII letters, digits, "-", "." and "_".
bool isValidName(std::string_view name);
}  // namespace detail

/// The kit of `name` from `cache`, else read from the resources with `read`
/// and stored, absence included. An absent name or one that is not a valid
/// model name gives none and leaves the cache alone. The lock is held only
/// around one lookup or one store, never while a file is read or decoded; two
/// threads that miss at once both read and the later store stays.
template <class Kit>
std::optional<Kit> load(const std::optional<std::string_view>& name, std::string_view base, Cache<Kit>& cache,
                        const Reader<Kit>& read);

/// `load` with "city-kit", `cityKits()` and `CityKit::read`.
std::optional<CityKit> kit(const std::optional<std::string_view>& name);
/// `load` with "signs", `signKits()` and `SignKit::read`.
std::optional<SignKit> signs(const std::optional<std::string_view>& name);

template <class Kit>
std::optional<Kit> load(const std::optional<std::string_view>& name, std::string_view base, Cache<Kit>& cache,
                        const Reader<Kit>& read) {
  if (!name || !detail::isValidName(*name)) return std::nullopt;
  const std::string key(*name);
  if (auto cached = cache.withLock([&](auto& kits) -> std::optional<std::optional<Kit>> {
        const auto entry = kits.find(key);
        if (entry == kits.end()) return std::nullopt;
        return entry->second;
      })) {
    return std::move(*cached);
  }

  std::optional<Kit> result;
  if (const std::optional<Data> bytes = detail::readResource(key, base)) {
    try {
      result = read(*bytes);
    } catch (const std::exception& error) {
      detail::reportRefused(key, base, error.what());
    }
  }
  cache.withLock([&](auto& kits) { kits.insert_or_assign(key, result); });
  return result;
}

}  // namespace MapKits

}  // namespace rivok
