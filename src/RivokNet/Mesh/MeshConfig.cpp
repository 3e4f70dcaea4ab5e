#include "RivokNet/Mesh/MeshConfig.hpp"

#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {

namespace {

std::vector<std::string> netCacheTexts(const std::vector<Endpoint>& endpoints) {
  std::vector<std::string> texts;
  texts.reserve(endpoints.size());
  for (const Endpoint& endpoint : endpoints) texts.push_back(endpoint.description());
  return texts;
}

std::vector<Endpoint> netCacheEndpoints(const RecordReader& in, std::string_view key) {
  std::vector<Endpoint> endpoints;
  for (const std::string& text : in.require<std::vector<std::string>>(key)) {
    endpoints.push_back(decodeEndpoint(text));
  }
  return endpoints;
}

}  // namespace

Json NetCache::toJson() const {
  RecordWriter out("net cache");
  out.putTextList("dhtNodes", netCacheTexts(dhtNodes));
  out.putTextList("anchors", netCacheTexts(anchors));
  return std::move(out).take();
}

NetCache NetCache::fromJson(const Json& value) {
  const RecordReader in(value, "net cache");
  NetCache out;
  out.dhtNodes = netCacheEndpoints(in, "dhtNodes");
  out.anchors = netCacheEndpoints(in, "anchors");
  return out;
}

}  // namespace rivok
