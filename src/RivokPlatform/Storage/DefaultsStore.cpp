#include "RivokPlatform/Storage/DefaultsStore.hpp"

#include "RivokPlatform/Files/AppFolders.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

#include <stdio.h>  // renameat2
#include <fcntl.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <limits>
#include <utility>

namespace rivok {

// ---- DefaultsStore ----

namespace {

template <class T>
std::optional<T> valueAs(const std::optional<DefaultsStore::Value>& value) {
  if (!value) return std::nullopt;
  if (const T* typed = std::get_if<T>(&*value)) return *typed;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> DefaultsStore::text(std::string_view key) const {
  return valueAs<std::string>(value(key));
}

std::optional<Data> DefaultsStore::data(std::string_view key) const {
  return valueAs<Data>(value(key));
}

std::optional<std::int64_t> DefaultsStore::integer(std::string_view key) const {
  return valueAs<std::int64_t>(value(key));
}

std::optional<double> DefaultsStore::real(std::string_view key) const {
  auto stored = value(key);
  if (auto integer = valueAs<std::int64_t>(stored)) return static_cast<double>(*integer);
  return valueAs<double>(stored);
}

std::optional<bool> DefaultsStore::boolean(std::string_view key) const {
  return valueAs<bool>(value(key));
}

std::optional<DefaultsStore::TextList> DefaultsStore::textList(std::string_view key) const {
  return valueAs<TextList>(value(key));
}

bool DefaultsStore::setText(std::string_view key, std::string_view value) {
  return set(key, Value(std::in_place_type<std::string>, value));
}

bool DefaultsStore::setData(std::string_view key, ByteView value) {
  return set(key, Value(std::in_place_type<Data>, value.begin(), value.end()));
}

bool DefaultsStore::setInteger(std::string_view key, std::int64_t value) {
  return set(key, Value(std::in_place_type<std::int64_t>, value));
}

bool DefaultsStore::setReal(std::string_view key, double value) {
  return set(key, Value(std::in_place_type<double>, value));
}

bool DefaultsStore::setBoolean(std::string_view key, bool value) {
  return set(key, Value(std::in_place_type<bool>, value));
}

bool DefaultsStore::setTextList(std::string_view key, TextList value) {
  return set(key, Value(std::in_place_type<TextList>, std::move(value)));
}

bool DefaultsStore::set(std::string_view key, Value value) {
  if (!isStorable(key, value)) return false;
  return store(std::string(key), std::move(value));
}

bool DefaultsStore::isStorable(std::string_view key, const Value& value) {
  // Keys and text end up in a JSON file, which can only hold UTF-8.
  if (!isValidUtf8(key)) return false;
  if (const auto* text = std::get_if<std::string>(&value)) return isValidUtf8(*text);
  if (const auto* real = std::get_if<double>(&value)) return std::isfinite(*real);
  if (const auto* list = std::get_if<TextList>(&value)) {
    for (const auto& item : *list) {
      if (!isValidUtf8(item)) return false;
    }
  }
  return true;
}

// ---- MemoryDefaultsStore ----

std::optional<DefaultsStore::Value> MemoryDefaultsStore::value(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool MemoryDefaultsStore::remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
  return true;
}

bool MemoryDefaultsStore::contains(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

std::vector<std::string> MemoryDefaultsStore::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& entry : values_) out.push_back(entry.first);
  return out;
}

bool MemoryDefaultsStore::store(std::string key, Value value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::move(key), std::move(value));
  return true;
}

// ---- FileDefaultsStore ----

namespace {

constexpr std::string_view kTypeKey = "type";
constexpr std::string_view kValueKey = "value";

Json encode(const DefaultsStore::Value& value) {
  Json entry = Json::object();
  std::visit(
      [&entry](const auto& typed) {
        using T = std::decay_t<decltype(typed)>;
        if constexpr (std::is_same_v<T, std::string>) {
          entry[kTypeKey] = "text";
          entry[kValueKey] = typed;
        } else if constexpr (std::is_same_v<T, Data>) {
          entry[kTypeKey] = "data";
          entry[kValueKey] = hex(typed);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          entry[kTypeKey] = "integer";
          entry[kValueKey] = typed;
        } else if constexpr (std::is_same_v<T, double>) {
          entry[kTypeKey] = "real";
          entry[kValueKey] = typed;
        } else if constexpr (std::is_same_v<T, bool>) {
          entry[kTypeKey] = "boolean";
          entry[kValueKey] = typed;
        } else {
          entry[kTypeKey] = "textList";
          entry[kValueKey] = typed;
        }
      },
      value);
  return entry;
}

std::optional<DefaultsStore::Value> decode(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto type = entry.find(kTypeKey);
  auto value = entry.find(kValueKey);
  if (type == entry.end() || value == entry.end() || !type->is_string()) return std::nullopt;
  const auto& name = type->get_ref<const std::string&>();
  using Value = DefaultsStore::Value;
  if (name == "text" && value->is_string()) {
    return Value(std::in_place_type<std::string>, value->get<std::string>());
  }
  if (name == "data" && value->is_string()) {
    if (auto bytes = dataFromHex(value->get_ref<const std::string&>())) {
      return Value(std::in_place_type<Data>, std::move(*bytes));
    }
    return std::nullopt;
  }
  if (name == "integer") {
    if (value->is_number_integer() && value->is_number_unsigned()) {
      const auto wide = value->get<std::uint64_t>();
      if (wide > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
      }
      return Value(std::in_place_type<std::int64_t>, static_cast<std::int64_t>(wide));
    }
    if (value->is_number_integer()) {
      return Value(std::in_place_type<std::int64_t>, value->get<std::int64_t>());
    }
    return std::nullopt;
  }
  if (name == "real" && value->is_number()) {
    return Value(std::in_place_type<double>, value->get<double>());
  }
  if (name == "boolean" && value->is_boolean()) {
    return Value(std::in_place_type<bool>, value->get<bool>());
  }
  if (name == "textList" && value->is_array()) {
    DefaultsStore::TextList list;
    for (const auto& item : *value) {
      if (!item.is_string()) return std::nullopt;
      list.push_back(item.get<std::string>());
    }
    return Value(std::in_place_type<DefaultsStore::TextList>, std::move(list));
  }
  return std::nullopt;
}

}  // namespace

FileDefaultsStore::FileDefaultsStore()
    : FileDefaultsStore(AppFolders::current().config() / "defaults.json") {}

FileDefaultsStore::FileDefaultsStore(std::filesystem::path file) : file_(std::move(file)) {
  load();
}

void FileDefaultsStore::load() {
  std::string text;
  try {
    const Data bytes = readFileBounded(file_, maxFileBytes);
    text = toString(bytes);
  } catch (const FileError& error) {
    if (error.kind() == FileErrorKind::missing) return;
    if (error.kind() == FileErrorKind::notRegularFile) {
      // Not ours to move; refuse changes rather than fight over it.
      writable_ = false;
      lastError_ = error.what();
      return;
    }
    setAside(error.what());
    return;
  }

  Json root;
  try {
    root = parseJson(text);
  } catch (const RecordError& error) {
    setAside(error.what());
    return;
  }
  if (!root.is_object()) {
    setAside("the defaults file does not hold a JSON object");
    return;
  }
  for (const auto& [key, entry] : root.items()) {
    if (auto value = decode(entry)) {
      values_.insert_or_assign(key, std::move(*value));
    } else {
      unknown_.insert_or_assign(key, dumpJson(entry));
    }
  }
}

void FileDefaultsStore::setAside(const std::string& reason) {
  try {
    setAsidePath_ = setFileAside(file_);
    lastError_ = reason;
  } catch (const FileError& error) {
    writable_ = false;
    lastError_ = reason + "; it could not be set aside (" + error.code().message() + ")";
  }
}

bool FileDefaultsStore::write() {
  if (!writable_) return false;
  try {
    // Sorted keys keep the file stable from one write to the next.
    std::map<std::string, Json, std::less<>> entries;
    for (const auto& [key, value] : values_) entries.emplace(key, encode(value));
    for (const auto& [key, raw] : unknown_) entries.emplace(key, parseJson(raw));
    Json root = Json::object();
    for (auto& [key, entry] : entries) root[key] = std::move(entry);
    if (file_.has_parent_path()) ensureFolder(file_.parent_path());
    writeTextFileAtomically(file_, dumpJson(root, 2) + "\n");
  } catch (const std::exception& error) {
    lastError_ = error.what();
    return false;
  }
  lastError_.reset();
  return true;
}

std::optional<std::filesystem::path> FileDefaultsStore::setAsidePath() const {
  std::lock_guard lock(mutex_);
  return setAsidePath_;
}

std::optional<std::string> FileDefaultsStore::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

std::optional<DefaultsStore::Value> FileDefaultsStore::value(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool FileDefaultsStore::contains(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

std::vector<std::string> FileDefaultsStore::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& entry : values_) out.push_back(entry.first);
  return out;
}

bool FileDefaultsStore::store(std::string key, Value value) {
  std::lock_guard lock(mutex_);
  if (!writable_) return false;
  // Keep the old state so that memory never runs ahead of the file.
  std::optional<Value> previous;
  if (auto it = values_.find(key); it != values_.end()) previous = std::move(it->second);
  std::optional<std::string> previousUnknown;
  if (auto it = unknown_.find(key); it != unknown_.end()) {
    previousUnknown = std::move(it->second);
    unknown_.erase(it);
  }
  values_.insert_or_assign(key, std::move(value));
  if (write()) return true;
  if (previous) {
    values_.insert_or_assign(key, std::move(*previous));
  } else {
    values_.erase(key);
  }
  if (previousUnknown) unknown_.emplace(key, std::move(*previousUnknown));
  return false;
}

bool FileDefaultsStore::remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto known = values_.find(key);
  auto unknown = unknown_.find(key);
  if (known == values_.end() && unknown == unknown_.end()) return true;
  if (!writable_) return false;
  std::optional<std::pair<std::string, Value>> previous;
  if (known != values_.end()) {
    previous.emplace(known->first, std::move(known->second));
    values_.erase(known);
  }
  std::optional<std::pair<std::string, std::string>> previousUnknown;
  if (unknown != unknown_.end()) {
    previousUnknown.emplace(unknown->first, std::move(unknown->second));
    unknown_.erase(unknown);
  }
  if (write()) return true;
  if (previous) values_.insert(std::move(*previous));
  if (previousUnknown) unknown_.insert(std::move(*previousUnknown));
  return false;
}

}  // namespace rivok
