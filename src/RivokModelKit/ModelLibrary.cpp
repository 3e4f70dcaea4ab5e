#include "RivokModelKit/ModelLibrary.hpp"

#include <exception>
#include <mutex>
#include <system_error>
#include <utility>

#include "RivokCore/Models/BaseFolder.hpp"
#include "RivokCore/Models/ModelFolder.hpp"
#include "RivokPlatform/Concurrency/LockedBox.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Files/ResourceLocator.hpp"

namespace rivok {

namespace {

// The map folder's per-file cap, which materials.json shares.
constexpr std::uint64_t libraryMaterialsBytes = static_cast<std::uint64_t>(ModelMaterials::limits.bytes);

std::string libraryStem(const ModelLibrary::Name& name, ModelLibrary::Level level) {
  return name.own + std::string(rawValue(level));
}

}  // namespace

struct ModelLibrary::Store::Tables {
  explicit Tables(ResourceLocator locator) : resources(std::move(locator)) {}

  struct Key {
    std::string name;
    Level level;
    auto operator<=>(const Key&) const = default;
  };

  const ResourceLocator resources;
  LockedBox<bool> prefersHi{false};
  LockedBox<std::map<std::string, Path, std::less<>>> folders{{}};
  // Keyed by the name as asked and the level apart, so "oak" at far and a
  // model named "oak.far" at near stay two entries. A null model is a
  // remembered miss.
  LockedBox<std::map<Key, ModelRef>> cache{{}};
  LockedBox<std::map<std::string, ModelMaterials, std::less<>>> materials{{}};
  LockedBox<std::map<std::string, std::function<void()>, std::less<>>> releasers{{}};
  std::once_flag baseListed;
  std::optional<ModelFolder> baseModels;
};

ModelLibrary::Store::Store(ResourceLocator resources)
    : tables_(std::make_unique<Tables>(std::move(resources))) {}

ModelLibrary::Store::~Store() = default;

ModelLibrary::ModelRef ModelLibrary::Store::model(std::string_view name, Level level) {
  if (level == Level::near && prefersHi()) {
    if (ModelRef hi = modelExactly(name, Level::hi)) return hi;
  }
  return modelExactly(name, level);
}

ModelLibrary::ModelRef ModelLibrary::Store::modelExactly(std::string_view name, Level level) {
  Tables::Key key{std::string(name), level};
  std::optional<ModelRef> cached = tables_->cache.withLock([&](auto& cache) -> std::optional<ModelRef> {
    const auto found = cache.find(key);
    if (found == cache.end()) return std::nullopt;
    return found->second;
  });
  if (cached) return *cached;

  // Read without the lock; two threads that miss at once both read and the later store wins.
  ModelRef loaded;
  if (const std::optional<Name> parts = split(name)) {
    if (const std::optional<Path> file = locate(name, level)) {
      loaded = load(*file, parts->own, materials(parts->library), level, parts->library);
    }
  }
  tables_->cache.withLock([&](auto& cache) { cache.insert_or_assign(std::move(key), loaded); });
  return loaded;
}

bool ModelLibrary::Store::prefersHi() const {
  return tables_->prefersHi.withLock([](bool& value) { return value; });
}

void ModelLibrary::Store::setPrefersHi(bool prefers) {
  tables_->prefersHi.withLock([prefers](bool& value) { value = prefers; });
}

void ModelLibrary::Store::registerLibrary(const std::string& library, Path folder) {
  tables_->folders.withLock([&](auto& folders) { folders.insert_or_assign(library, std::move(folder)); });
}

std::optional<ModelLibrary::Path> ModelLibrary::Store::folder(std::string_view library) const {
  return tables_->folders.withLock([&](auto& folders) -> std::optional<Path> {
    const auto found = folders.find(library);
    if (found == folders.end()) return std::nullopt;
    return found->second;
  });
}

std::optional<ModelLibrary::Path> ModelLibrary::Store::baseFile(std::string_view fileName) {
  Tables& tables = *tables_;
  std::call_once(tables.baseListed, [&tables] {
    if (const std::optional<Path> models = tables.resources.locate(BaseFolder::models)) {
      tables.baseModels.emplace(*models);
    }
  });
  if (!tables.baseModels) return std::nullopt;
  const auto found = tables.baseModels->files.find(fileName);
  if (found == tables.baseModels->files.end()) return std::nullopt;
  return found->second;
}

ModelMaterials ModelLibrary::Store::materials(std::string_view library) {
  std::optional<ModelMaterials> cached =
      tables_->materials.withLock([&](auto& table) -> std::optional<ModelMaterials> {
        const auto found = table.find(library);
        if (found == table.end()) return std::nullopt;
        return found->second;
      });
  if (cached) return std::move(*cached);

  std::optional<Path> file;
  if (const std::optional<Path> registered = folder(library)) {
    file = *registered / "materials.json";
  } else if (library == "base") {
    file = tables_->resources.locate(std::string(BaseFolder::name) + "/materials.json");
  } else {
    file = tables_->resources.locate("Maps/" + std::string(library) + "/materials.json");
  }
  ModelMaterials read;
  if (file) {
    try {
      read = ModelMaterials::read(readFileBounded(*file, libraryMaterialsBytes));
    } catch (const std::exception&) {
      read = ModelMaterials{};  // missing, unreadable or faulty: no materials
    }
  }
  tables_->materials.withLock([&](auto& table) { table.insert_or_assign(std::string(library), read); });
  return read;
}

std::optional<ModelLibrary::Path> ModelLibrary::Store::locate(std::string_view name, Level level) {
  const std::optional<Name> parts = split(name);
  if (!parts) return std::nullopt;
  const std::string stem = libraryStem(*parts, level);
  if (const std::optional<Path> registered = folder(parts->library)) {
    // Registered folders are map folders: plain ".obj" only.
    const Path file = *registered / "models" / (stem + ".obj");
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) return file;
    return std::nullopt;
  }
  if (parts->library == "base") {
    if (std::optional<Path> found = baseFile(stem + ".obj")) return found;
    if (std::optional<Path> found = baseFile(stem + ".objz")) return found;
    return tables_->resources.locate(stem + ".obj");
  }
  const std::string models = "Maps/" + parts->library + "/models/";
  if (std::optional<Path> found = tables_->resources.locate(models + stem + ".obj")) return found;
  return tables_->resources.locate(models + stem + ".objz");
}

void ModelLibrary::Store::release() {
  tables_->cache.withLock([](auto& cache) { cache.clear(); });
  tables_->materials.withLock([](auto& table) { table.clear(); });
  std::vector<std::function<void()>> actions = tables_->releasers.withLock([](auto& releasers) {
    std::vector<std::function<void()>> copied;
    for (const auto& [key, action] : releasers) copied.push_back(action);
    return copied;
  });
  for (const std::function<void()>& action : actions) action();
}

void ModelLibrary::Store::onRelease(const std::string& key, std::function<void()> action) {
  tables_->releasers.withLock([&](auto& releasers) { releasers.try_emplace(key, std::move(action)); });
}

// ---- The static facade ----

namespace {

LockedBox<std::shared_ptr<ModelLibrary::Store>>& libraryStoreBox() {
  static LockedBox<std::shared_ptr<ModelLibrary::Store>> box{nullptr};
  return box;
}

}  // namespace

std::shared_ptr<ModelLibrary::Store> ModelLibrary::store() {
  return libraryStoreBox().withLock([](std::shared_ptr<Store>& current) {
    if (!current) current = std::make_shared<Store>(ResourceLocator::standard());
    return current;
  });
}

std::shared_ptr<ModelLibrary::Store> ModelLibrary::install(std::shared_ptr<Store> replacement) {
  return libraryStoreBox().withLock(
      [&](std::shared_ptr<Store>& current) { return std::exchange(current, std::move(replacement)); });
}

ModelLibrary::ScopedStore::ScopedStore(std::vector<Path> roots)
    : current_(std::make_shared<Store>(ResourceLocator(std::move(roots)))), previous_(install(current_)) {}

ModelLibrary::ScopedStore::~ScopedStore() {
  install(std::move(previous_));
}

const OBJLimits& ModelLibrary::limits(Level level) {
  return isFar(level) ? OBJLimits::far : OBJLimits::model;
}

std::optional<ModelLibrary::Name> ModelLibrary::split(std::string_view name) {
  Name parts;
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) {
    parts = {"base", std::string(name)};
  } else {
    parts = {std::string(name.substr(0, colon)), std::string(name.substr(colon + 1))};
  }
  if (!ModelNames::isValid(parts.library) || !ModelNames::isValid(parts.own)) return std::nullopt;
  return parts;
}

ModelLibrary::ModelRef ModelLibrary::model(std::string_view name, Level level) {
  return store()->model(name, level);
}

ModelLibrary::ModelRef ModelLibrary::modelExactly(std::string_view name, Level level) {
  return store()->modelExactly(name, level);
}

bool ModelLibrary::prefersHi() {
  return store()->prefersHi();
}

void ModelLibrary::setPrefersHi(bool prefers) {
  store()->setPrefersHi(prefers);
}

void ModelLibrary::registerLibrary(const std::string& library, Path folder) {
  store()->registerLibrary(library, std::move(folder));
}

std::optional<ModelLibrary::Path> ModelLibrary::folder(std::string_view library) {
  return store()->folder(library);
}

std::optional<ModelLibrary::Path> ModelLibrary::baseFile(std::string_view fileName) {
  return store()->baseFile(fileName);
}

ModelMaterials ModelLibrary::materials(std::string_view library) {
  return store()->materials(library);
}

std::optional<ModelLibrary::Path> ModelLibrary::locate(std::string_view name, Level level) {
  return store()->locate(name, level);
}

void ModelLibrary::release() {
  store()->release();
}

void ModelLibrary::onRelease(const std::string& key, std::function<void()> action) {
  store()->onRelease(key, std::move(action));
}

ModelLibrary::ModelRef ModelLibrary::load(const Path& file, std::string_view name,
                                          const ModelMaterials& materials, Level level,
                                          std::string_view library) {
  // No LZFSE decoder on this platform and only our own resources could carry
  // ".objz": such a file is a failed decompression.
  if (file.extension() == ".objz") return nullptr;
  try {
    const OBJLimits& bounds = limits(level);
    const Data bytes = readFileBounded(file, static_cast<std::uint64_t>(bounds.bytes));
    return std::make_shared<const Model>(
        convert(OBJModel::read(bytes, bounds), name, materials, level, library));
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace rivok
