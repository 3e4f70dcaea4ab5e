#include "RivokNet/Discovery/ServiceBrowser.hpp"

#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok {

namespace {

bool asciiEqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::string repairedUtf8(std::string text) {
  if (isValidUtf8(text)) return text;
  return encodeUtf8(decodeUtf8Lenient(text));
}

}  // namespace

std::optional<std::string> TxtRecord::value(std::string_view key) const {
  for (const auto& [entryKey, entryValue] : entries) {
    if (asciiEqualFolded(entryKey, key)) return entryValue;
  }
  return std::nullopt;
}

ServiceBrowseResult repairedBrowseResult(ServiceBrowseResult result) {
  if (const auto* service = std::get_if<ServiceEndpoint::Service>(&result.endpoint.value)) {
    auto repaired = *service;
    repaired.name = repairedUtf8(std::move(repaired.name));
    result.endpoint.value = std::move(repaired);
  }
  for (auto& entry : result.txt.entries) {
    entry.first = repairedUtf8(std::move(entry.first));
    if (entry.second) entry.second = repairedUtf8(std::move(*entry.second));
  }
  return result;
}

void ScriptedServiceBrowser::start(ResultsHandler onResults, StateHandler onState) {
  if (started_ || cancelled_) return;
  started_ = true;
  onResults_ = std::move(onResults);
  onState_ = std::move(onState);
}

void ScriptedServiceBrowser::cancel() {
  cancelled_ = true;
  onResults_ = nullptr;
  onState_ = nullptr;
}

void ScriptedServiceBrowser::report(std::vector<ServiceBrowseResult> results) {
  if (!live() || !onResults_) return;
  for (auto& result : results) result = repairedBrowseResult(std::move(result));
  // A copy, so that a handler that cancels the browser does not destroy itself mid-call.
  auto handler = onResults_;
  handler(results);
}

void ScriptedServiceBrowser::reportState(const ServiceBrowserState& state) {
  if (!live() || !onState_) return;
  auto handler = onState_;
  handler(state);
}

}  // namespace rivok
