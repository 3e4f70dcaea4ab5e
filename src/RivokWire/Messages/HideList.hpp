#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "RivokPlatform/Text/EnumTable.hpp"
#include "RivokPlatform/Time/Date.hpp"
#include "RivokWire/Json/JSONWire.hpp"

namespace rivok {

class Identity;

/// The network's moderation list: riders whose names are hidden or who are
/// barred, and hidden maps, signed by a maintainer's Ed25519 key. The map
/// part has a signature of its own, so a node can use the rider entries of
/// a list whose map part does not verify.
struct HideList {
  struct Entry {
    enum class Action { hideName, bar };

    std::string key;  // the rider's public key, lower-case hexadecimal
    std::optional<std::string> nameHash;
    Action action = Action::hideName;
    std::optional<std::string> note;  // not signed

    friend bool operator==(const Entry&, const Entry&) = default;
  };

  std::int64_t version = 0;  // each new list is one higher
  double issued = 0;         // whole seconds since 1970
  std::vector<Entry> entries;
  std::string signature;                         // over signedBytes, lower-case hexadecimal
  std::string maintainer;                        // the signer's public key, lower-case hexadecimal
  std::optional<std::vector<std::string>> maps;  // hidden map ids
  std::optional<std::string> mapsSignature;      // over mapsSignedBytes

  /// "rivok-hidelist|<version>|<whole seconds of issued>", then
  /// "|<key>:<nameHash>:<action>" per entry. Empty when `issued` has no
  /// 64-bit whole part.
  Data signedBytes() const;
  /// "rivok-hidelist-maps|<version>|<whole seconds of issued>", then
  /// "|<map id>" per map. Empty when `issued` has no 64-bit whole part.
  Data mapsSignedBytes() const;

  /// Whether a maintainer among `keys` (compared as text, so lower-case
  /// hexadecimal) signed the list's entries. Keys and name hashes other than
  /// lower-case hexadecimal are refused: the signed text joins them unescaped.
  bool isValid(std::span<const std::string> keys) const;
  /// Whether the maintainer signed the map part. Map ids holding "|" are
  /// refused. It does not look at trusted keys: use it on a valid list.
  bool mapsAreSigned() const;

  /// Signs as `identity`: sets `maintainer` and `signature`, and
  /// `mapsSignature` when there are maps (an empty map list is dropped).
  /// A signature that cannot be made is 64 zero bytes, which never verifies;
  /// the result says whether every signature was made.
  bool sign(const Identity& identity);
  /// The successor: `entry` replaces every entry with its key and goes to the
  /// end, new `maps` are appended, the version goes up by one, `issued` is
  /// `date` rounded to whole seconds, and the list is signed.
  HideList next(const std::optional<Entry>& entry, const std::vector<std::string>& maps, Date date,
                const Identity& identity) const;

  bool isPlausible() const;

  friend bool operator==(const HideList&, const HideList&) = default;
};

template <>
struct EnumTraits<HideList::Entry::Action> {
  static constexpr auto table = std::to_array<EnumEntry<HideList::Entry::Action>>({
      {HideList::Entry::Action::hideName, "hideName"},
      {HideList::Entry::Action::bar, "bar"},
  });
};
static_assert(enumTableIsValid<HideList::Entry::Action>());

extern template Data JSONWire::encode(const HideList&);
extern template std::optional<HideList> JSONWire::decode(ByteView, std::size_t);

}  // namespace rivok

template <>
struct std::hash<rivok::HideList::Entry> {
  std::size_t operator()(const rivok::HideList::Entry& entry) const noexcept;
};
template <>
struct std::hash<rivok::HideList> {
  std::size_t operator()(const rivok::HideList& list) const noexcept;
};
