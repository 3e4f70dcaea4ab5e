// The signatures of maps: "signatures.json", the signed message, and the
// signing and checking of containers and folders. A signature covers the
// text "rivok-map-v1:" and a content hash in hexadecimal; which keys to trust
// is the callers' business.

#include <algorithm>
#include <string>
#include <utility>

#include "RivokCore/Maps/MapPackage.hpp"
#include "RivokCore/Maps/MapWad.hpp"
#include "RivokNet/Core/Identity.hpp"
#include "RivokPlatform/Json/JSONFields.hpp"

namespace rivok {

namespace {

constexpr std::string_view signedPrefix = "rivok-map-v1:";
constexpr std::size_t maxMapSignatures = 16;
constexpr std::size_t signatureKeyBytes = 32;
constexpr std::size_t signatureBytes = 64;

// Small on purpose: the list is at most 16 pairs of hexadecimal texts.
const JSONParseLimits signatureParseLimits{4, 1000, 256};

Data hexField(JSONFields& fields, std::string_view key, std::size_t bytes, const char* expected) {
  const std::string text = fields.string(key);
  std::optional<Data> data = dataFromHex(text);
  if (!data || data->size() != bytes) throw MapDecodeError(fields.at(key), expected);
  return std::move(*data);
}

MapPackage::Signature readSignature(const JSONValue& value, std::string_view path) {
  JSONFields fields(value, path);
  MapPackage::Signature signature;
  signature.key = hexField(fields, "key", signatureKeyBytes, "expected 64 hex characters");
  signature.signature = hexField(fields, "signature", signatureBytes, "expected 128 hex characters");
  return signature;
}

MapPackage::SignatureCheck checkSignatures(const std::vector<MapPackage::Signature>& signatures,
                                           ByteView message) {
  MapPackage::SignatureCheck check;
  for (const MapPackage::Signature& signature : signatures) {
    (Identity::verify(signature.signature, message, signature.key) ? check.good : check.bad)
        .push_back(signature);
  }
  return check;
}

// The list without the signer's earlier signatures, and its new one at the end.
std::vector<MapPackage::Signature> withSignature(std::vector<MapPackage::Signature> signatures,
                                                 const Identity& identity, ByteView message) {
  const Data key = identity.publicKey();
  std::erase_if(signatures, [&](const MapPackage::Signature& signature) { return signature.key == key; });
  signatures.push_back({key, signMapMessage(identity, message)});
  return signatures;
}

}  // namespace

Data signMapMessage(const Identity& identity, ByteView message) {
  std::optional<Data> signature = identity.sign(message);
  // A stand-in of zero bytes would be stored and reported as signed.
  if (!signature || signature->size() != signatureBytes) throw MapPackageError("the map couldn't be signed");
  return std::move(*signature);
}

// MARK: The list

Data MapPackage::signedMessage(ByteView contentHash) {
  return toData(std::string(signedPrefix) + hex(contentHash));
}

std::vector<MapPackage::Signature> MapPackage::parseSignatures(ByteView data) {
  JSONValue tree;
  try {
    tree = JSONValue::parse(data, signatureParseLimits);
  } catch (const JSONParseError& error) {
    throw MapPackageError(std::string(signaturesEntry) + " isn't valid JSON (" + error.description() + ")");
  }
  try {
    JSONFields fields(tree, signaturesEntry);
    std::vector<Signature> signatures = fields.list("signatures", readSignature);
    if (signatures.size() > maxMapSignatures) {
      throw MapDecodeError(std::string(signaturesEntry), "more than 16 signatures");
    }
    return signatures;
  } catch (const MapDecodeError& error) {
    throw MapPackageError(error.description());
  }
}

Data MapPackage::signaturesJSON(const std::vector<Signature>& signatures) {
  JSONValue::Array items;
  items.reserve(signatures.size());
  for (const Signature& signature : signatures) {
    JSONObjectBuilder item;
    item.set("key", JSONValue::fromString(hex(signature.key)));
    item.set("signature", JSONValue::fromString(hex(signature.signature)));
    items.push_back(item.value());
  }
  JSONObjectBuilder object;
  object.set("signatures", JSONValue::fromArray(std::move(items)));
  return object.value().canonicalData();
}

// MARK: Containers

MapPackage::SignatureCheck MapPackage::signatureCheck() const {
  return checkSignatures(signatures_, signedMessage());
}

MapPackage MapPackage::countersigned(const Identity& identity) const {
  return MapPackage(mapJSON_, lumps_, withSignature(signatures_, identity, signedMessage()));
}

MapPackage MapPackage::signedBy(const Identity& identity) const {
  std::vector<MapIssue> dropped;
  MapFile file = MapFile::read(ByteView(mapJSON_), dropped);
  const std::string key = hex(identity.publicKey());
  if (file.author.key == key) return countersigned(identity);
  // The old signatures covered the old "map.json"; the rebuilt package starts without them.
  file.author.key = key;
  return fromFile(file, lumps_).countersigned(identity);
}

// MARK: Folders

Data MapWad::signedMessage() const {
  return MapPackage::signedMessage(contentHash());
}

std::vector<MapPackage::Signature> MapWad::signatures() const {
  const auto entry = files.find(std::string(signaturesEntry));
  if (entry == files.end()) return {};
  return MapPackage::parseSignatures(entry->second);
}

MapPackage::SignatureCheck MapWad::signatureCheck() const {
  std::vector<MapPackage::Signature> list;
  try {
    list = signatures();
  } catch (const MapPackageError&) {
    // A damaged list holds no signature that counts.
  }
  return checkSignatures(list, signedMessage());
}

MapWad MapWad::countersigned(const Identity& identity) const {
  // Unlike a container's, a folder's bad signatures are dropped here.
  std::vector<MapPackage::Signature> kept = signatureCheck().good;
  MapWad copy = *this;
  copy.files[std::string(signaturesEntry)] =
      MapPackage::signaturesJSON(withSignature(std::move(kept), identity, signedMessage()));
  return copy;
}

MapWad MapWad::replacing(const std::string& name, Data bytes) const {
  MapWad copy = *this;
  copy.files[name] = std::move(bytes);
  copy.files.erase(std::string(signaturesEntry));
  return copy;
}

}  // namespace rivok
