#include "RivokCore/Vocabulary/JerseyPattern.hpp"

#include <memory>

#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace rivok {

namespace {

bool isIdByte(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

JerseyPattern::JerseyPattern() : raw_("solid") {}

bool JerseyPattern::isID(std::string_view text) {
  if (text.empty() || text.size() > maxIdBytes) return false;
  bool wordStarted = false;
  for (char c : text) {
    if (c == '-') {
      if (!wordStarted) return false;  // leading or doubled hyphen
      wordStarted = false;
    } else if (isIdByte(c)) {
      wordStarted = true;
    } else {
      return false;
    }
  }
  return wordStarted;  // no trailing hyphen
}

std::optional<JerseyPattern> JerseyPattern::make(std::string_view rawValue) {
  if (!isID(rawValue)) return std::nullopt;
  return JerseyPattern(std::string(rawValue));
}

JerseyPattern JerseyPattern::solid() { return JerseyPattern("solid"); }
JerseyPattern JerseyPattern::stripes() { return JerseyPattern("stripes"); }
JerseyPattern JerseyPattern::chevrons() { return JerseyPattern("chevrons"); }
JerseyPattern JerseyPattern::checker() { return JerseyPattern("checker"); }
JerseyPattern JerseyPattern::flames() { return JerseyPattern("flames"); }
JerseyPattern JerseyPattern::lightning() { return JerseyPattern("lightning"); }
JerseyPattern JerseyPattern::neon() { return JerseyPattern("neon"); }
JerseyPattern JerseyPattern::polka() { return JerseyPattern("polka"); }
JerseyPattern JerseyPattern::green() { return JerseyPattern("green"); }
JerseyPattern JerseyPattern::rainbow() { return JerseyPattern("rainbow"); }

const std::vector<JerseyPattern>& JerseyPattern::classic() {
  static const std::vector<JerseyPattern> patterns{solid(), stripes(), chevrons(), checker(), flames(), lightning()};
  return patterns;
}

const std::vector<JerseyPattern>& JerseyPattern::known090() {
  static const std::vector<JerseyPattern> patterns = [] {
    std::vector<JerseyPattern> all = classic();
    all.push_back(rainbow());
    all.push_back(polka());
    all.push_back(green());
    return all;
  }();
  return patterns;
}

Json JerseyPattern::toJson() const { return Json(raw_); }

JerseyPattern JerseyPattern::fromJson(const Json& value, std::string_view context) {
  if (!value.is_string()) throw RecordError(std::string(context) + ": expected a string");
  const auto& text = value.get_ref<const std::string&>();
  if (auto pattern = make(text)) return *pattern;
  throw RecordError(std::string(context) + ": \u201C" + graphemePrefix(text, 48) + "\u201D isn't a jersey's id");
}

}  // namespace rivok

std::size_t std::hash<rivok::JerseyPattern>::operator()(const rivok::JerseyPattern& pattern) const noexcept {
  return std::hash<std::string>{}(pattern.rawValue());
}
