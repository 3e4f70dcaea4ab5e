#include "RivokModelKit/ModelTextures.hpp"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <mutex>
#include <system_error>
#include <vector>

#include "RivokPlatform/Hash/Hasher.hpp"

namespace rivok {

namespace {

// printf's "%.3g", without the process locale.
std::string threeSignificant(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                    std::chars_format::general, 3);
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

// The whole text read as C's strtof reads it in the C locale (hexadecimal,
// inf and nan included), rounded once to float; leading white space, which
// strtof would skip, and anything after the number are refused.
std::optional<float> wholeStrtof(std::string_view text) {
  if (text.empty() || std::string_view(" \t\n\v\f\r").find(text.front()) != std::string_view::npos) {
    return std::nullopt;
  }
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string owned(text);  // an inner NUL leaves text unread below
  char* end = nullptr;
  const float value = strtof_l(owned.c_str(), &end, cLocale);
  if (end == owned.c_str() || end != owned.c_str() + owned.size()) return std::nullopt;
  return value;
}

struct MeansHook {
  std::mutex lock;
  ModelTextures::MeanColour function;
};

MeansHook& meansHook() {
  static MeansHook hook;
  return hook;
}

}  // namespace

bool ModelTextures::isProjected(std::string_view key) {
  return key.starts_with(projectedPrefix);
}

std::optional<ModelTextures::Look> ModelTextures::look(std::string_view key) {
  if (!isProjected(key)) return std::nullopt;
  std::string_view rest = key.substr(projectedPrefix.size());
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t bar = rest.find('|');
    fields.push_back(rest.substr(0, bar));
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  if (fields.size() != 4 || fields[0].empty()) return std::nullopt;
  const std::optional<float> contrast = wholeStrtof(fields[2]);
  const std::optional<float> bump = wholeStrtof(fields[3]);
  if (!contrast || !bump) return std::nullopt;
  Look look{std::string(fields[0]), std::nullopt, *contrast, *bump};
  if (!fields[1].empty()) look.normal = std::string(fields[1]);
  return look;
}

std::string ModelTextures::projectedKey(std::string_view texture,
                                        const ModelMaterials::Projection& projection) {
  std::string key(projectedPrefix);
  key += texture;
  key += '|';
  if (projection.normal) key += *projection.normal;
  key += '|';
  key += threeSignificant(projection.contrast);
  key += '|';
  key += threeSignificant(projection.normal ? projection.bump : 0.0f);
  return key;
}

ModelTextures::MeanColour ModelTextures::means() {
  MeansHook& hook = meansHook();
  std::lock_guard guard(hook.lock);
  return hook.function;
}

void ModelTextures::setMeans(MeanColour function) {
  MeansHook& hook = meansHook();
  std::lock_guard guard(hook.lock);
  hook.function = std::move(function);
}

}  // namespace rivok

std::size_t std::hash<rivok::ModelTextures::Look>::operator()(
    const rivok::ModelTextures::Look& look) const noexcept {
  rivok::Hasher hasher;
  hasher.add(look.texture);
  hasher.add(look.normal);
  hasher.add(static_cast<double>(look.contrast));
  hasher.add(static_cast<double>(look.bump));
  return hasher.value();
}
