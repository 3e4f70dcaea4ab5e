// The folder's signatures: which hold, whether the author signed, who else
// vouched for the folder, and whether a trusted maintainer did.

#include <algorithm>

#include "RivokCore/Validation/WadCheck.hpp"
#include "RivokNet/Core/Identity.hpp"

namespace rivok {

void WadCheck::signatures() {
  const std::string entry(MapWad::signaturesEntry);
  std::vector<MapPackage::Signature> listed;
  try {
    listed = wad.signatures();
  } catch (const std::exception& failure) {
    error(entry, failure.what());
  }

  const Data message = wad.signedMessage();
  std::vector<const MapPackage::Signature*> valid;
  for (const MapPackage::Signature& signature : listed) {
    if (Identity::verify(signature.signature, message, signature.key)) {
      valid.push_back(&signature);
    } else {
      error(entry, "the signature by " + Identity::shortID(signature.key) +
                       " doesn't match this map: it was changed after it was signed");
    }
  }

  static constexpr const char* unsignedText =
      "unsigned: fine for trying it on your own device; sign it (`rivok map sign`) before sharing";
  const std::optional<std::string>& written = file().author.key;
  const std::optional<Data> authorKey = written ? dataFromHex(*written) : std::nullopt;
  if (!authorKey) {
    warning("author.key", unsignedText);
  } else if (std::none_of(valid.begin(), valid.end(),
                          [&](const MapPackage::Signature* good) { return good->key == *authorKey; })) {
    warning(entry, unsignedText);
  } else {
    report.signedBy = *authorKey;
  }

  for (const MapPackage::Signature* good : valid) {
    if (good->key != report.signedBy) report.endorsedBy.push_back(good->key);
  }
  report.checkedByRivok = std::any_of(valid.begin(), valid.end(), [&](const MapPackage::Signature* good) {
    const std::string key = hex(good->key);
    return std::find(maintainerKeys.begin(), maintainerKeys.end(), key) != maintainerKeys.end();
  });
}

}  // namespace rivok
