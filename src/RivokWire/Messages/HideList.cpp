#include "RivokWire/Messages/HideList.hpp"

#include <algorithm>
#include <cmath>

#include "RivokNet/Core/Identity.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokPlatform/Text/Utf16Order.hpp"
#include "RivokWire/Json/WireCodec.hpp"
#include "RivokWire/Messages/WireLimits.hpp"

namespace rivok {

template <>
struct WireSchema<HideList::Entry> {
  static constexpr auto fields = std::make_tuple(
      wireField("key", &HideList::Entry::key), wireField("nameHash", &HideList::Entry::nameHash),
      wireField("action", &HideList::Entry::action), wireField("note", &HideList::Entry::note));
};

template <>
struct WireSchema<HideList> {
  static constexpr auto fields =
      std::make_tuple(wireField("version", &HideList::version), wireField("issued", &HideList::issued),
                      wireField("entries", &HideList::entries), wireField("signature", &HideList::signature),
                      wireField("maintainer", &HideList::maintainer), wireField("maps", &HideList::maps),
                      wireField("mapsSignature", &HideList::mapsSignature));
};

template Data JSONWire::encode(const HideList&);
template std::optional<HideList> JSONWire::decode(ByteView, std::size_t);

namespace {

constexpr std::size_t kSignatureBytes = 64;

/// The whole seconds both signed texts carry; nothing when `issued` has no
/// 64-bit whole part, so no text can be built.
std::optional<std::int64_t> wholeIssuedSeconds(double issued) {
  return checkedTruncate<std::int64_t>(issued);
}

/// Lists dated this far out are never trusted, and their texts are not built.
bool issuedIsUsable(double issued) {
  return std::isfinite(issued) && std::fabs(issued) < 1e15;
}

std::string listHead(std::string_view prefix, std::int64_t version, std::int64_t seconds) {
  std::string text(prefix);
  text += formatInteger(version);
  text += '|';
  text += formatInteger(seconds);
  return text;
}

/// Whether the maintainer's key verifies a hexadecimal signature over `text`.
bool verifiesHex(const std::string& signature, const Data& text, const std::string& maintainer) {
  const auto key = dataFromHex(maintainer);
  const auto bytes = dataFromHex(signature);
  return key && bytes && Identity::verify(*bytes, text, *key);
}

}  // namespace

Data HideList::signedBytes() const {
  const auto seconds = wholeIssuedSeconds(issued);
  if (!seconds) return {};
  std::string text = listHead("rivok-hidelist|", version, *seconds);
  for (const Entry& entry : entries) {
    text += '|';
    text += entry.key;
    text += ':';
    text += entry.nameHash.value_or("");
    text += ':';
    text += rawValue(entry.action);
  }
  return toData(text);
}

Data HideList::mapsSignedBytes() const {
  const auto seconds = wholeIssuedSeconds(issued);
  if (!seconds) return {};
  std::string text = listHead("rivok-hidelist-maps|", version, *seconds);
  for (const std::string& map : maps.value_or(std::vector<std::string>{})) {
    text += '|';
    text += map;
  }
  return toData(text);
}

bool HideList::isValid(std::span<const std::string> keys) const {
  if (!issuedIsUsable(issued)) return false;
  if (std::find(keys.begin(), keys.end(), maintainer) == keys.end()) return false;
  // The signed text joins keys and name hashes with ":" and "|" unescaped: a
  // hash holding them could recut one signed list into other entries.
  const bool entriesAreHex = std::all_of(entries.begin(), entries.end(), [](const Entry& entry) {
    return !containsNonLowerHex(entry.key) && !containsNonLowerHex(entry.nameHash.value_or(""));
  });
  return entriesAreHex && verifiesHex(signature, signedBytes(), maintainer);
}

bool HideList::mapsAreSigned() const {
  if (!issuedIsUsable(issued) || !mapsSignature) return false;
  // Map ids are joined with "|" unescaped, so one holding it could split.
  const auto& ids = maps.value_or(std::vector<std::string>{});
  if (std::any_of(ids.begin(), ids.end(),
                  [](const std::string& id) { return id.find('|') != std::string::npos; })) {
    return false;
  }
  return verifiesHex(*mapsSignature, mapsSignedBytes(), maintainer);
}

bool HideList::sign(const Identity& identity) {
  maintainer = hex(identity.publicKey());
  bool signedAll = true;
  const auto signatureOf = [&](const Data& text) {
    // No text (an `issued` without a whole part) is not signed either.
    const auto made = text.empty() ? std::nullopt : identity.sign(text);
    if (!made || made->size() != kSignatureBytes) {
      signedAll = false;
      return hex(Data(kSignatureBytes, 0));
    }
    return hex(*made);
  };
  signature = signatureOf(signedBytes());
  if (maps && !maps->empty()) {
    mapsSignature = signatureOf(mapsSignedBytes());
  } else {
    maps.reset();
    mapsSignature.reset();
  }
  return signedAll;
}

HideList HideList::next(const std::optional<Entry>& entry, const std::vector<std::string>& maps, Date date,
                        const Identity& identity) const {
  HideList list = *this;
  if (entry) {
    std::erase_if(list.entries, [&](const Entry& old) { return old.key == entry->key; });
    list.entries.push_back(*entry);
  }
  std::vector<std::string> hidden = list.maps.value_or(std::vector<std::string>{});
  for (const std::string& map : maps) {
    if (std::find(hidden.begin(), hidden.end(), map) == hidden.end()) hidden.push_back(map);
  }
  list.maps = std::move(hidden);
  list.version = addSaturating<std::int64_t>(version, 1);
  list.issued = std::round(date.secondsSince1970);
  list.sign(identity);
  return list;
}

bool HideList::isPlausible() const {
  using namespace wire_limits;
  return finiteWithin(issued, 0, 100'000'000'000.0) && within(version, 0, 1'000'000'000) &&
         entries.size() <= 100'000 && (!maps || maps->size() <= 100'000);
}

}  // namespace rivok

std::size_t std::hash<rivok::HideList::Entry>::operator()(
    const rivok::HideList::Entry& entry) const noexcept {
  return rivok::wireHash(entry);
}
std::size_t std::hash<rivok::HideList>::operator()(const rivok::HideList& list) const noexcept {
  return rivok::wireHash(list);
}
