#include "RivokWorld/City/CityFiles.hpp"

#include <algorithm>

#include "RivokPlatform/Files/ResourceLocator.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok::cityfiles {

namespace {

bool isWordBreak(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The byte length of the UTF-8 sequence that starts with `lead`; a stray
// byte counts as one, so malformed text still moves forward.
std::size_t utf8LeadLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// The limits of the map checker's city lump, so every lump it passes loads.
constexpr JSONParseLimits cityParseLimits{.depth = 8, .values = 8'000'000, .stringBytes = 65'536};

}  // namespace

std::string capitalizedWords(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (isWordBreak(text[at])) {
      out += text[at++];
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !isWordBreak(text[end])) ++end;
    const std::size_t first = std::min(utf8LeadLength(static_cast<unsigned char>(text[at])), end - at);
    out += uppercased(text.substr(at, first), "");
    out += lowercased(text.substr(at + first, end - at - first), "");
    at = end;
  }
  return out;
}

std::optional<std::filesystem::path> findResource(std::string_view base, std::string_view folder) {
  const ResourceLocator resources = ResourceLocator::standard();
  const std::string file = std::string(base) + ".json";
  if (auto top = resources.locate(file)) return top;
  return resources.locate(capitalizedWords(folder) + "/" + file);
}

JSONValue parse(ByteView bytes) {
  if (bytes.size() > maxFileBytes) throw MapDecodeError("", "the file is larger than 16 MiB");
  return JSONValue::parse(bytes, cityParseLimits);
}

std::vector<double> numbers(const JSONValue& value, std::string_view path) {
  const JSONValue::Array& items = JSONValue::array(value, path);
  std::vector<double> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    out.push_back(JSONValue::number(items[i], JSONValue::elementPath(path, i)));
  }
  return out;
}

Double2 point(const JSONValue& value, std::string_view path) {
  const std::vector<double> xy = numbers(value, path);
  if (xy.size() < 2) {
    throw MapDecodeError(std::string(path),
                         "expected a point [x, y], found a list of " + formatInteger(xy.size()));
  }
  return {xy[0], xy[1]};
}

std::vector<Double2> points(const JSONValue& value, std::string_view path) {
  return JSONValue::list(value, path,
                         [](const JSONValue& item, std::string_view at) { return point(item, at); });
}

}  // namespace rivok::cityfiles
