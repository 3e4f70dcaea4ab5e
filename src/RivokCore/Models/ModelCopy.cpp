#include "RivokCore/Models/ModelCopy.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "RivokCore/Models/ModelFolder.hpp"
#include "RivokCore/Models/ModelMaterials.hpp"
#include "RivokCore/Models/OBJModel.hpp"
#include "RivokPlatform/Files/AppFolders.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view copyLevelSuffixes[] = {"", ".far", ".mid", ".distant", ".hi"};

std::vector<std::string_view> copyPathParts(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    parts.push_back(
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

FileError copyPathRefusal(const fs::path& path, std::errc code, const std::string& why) {
  return FileError(FileErrorKind::io, path, std::make_error_code(code), path.string() + ": " + why);
}

// Every folder between root and the file must be a real folder, never a link
// put there to lead the write or read elsewhere. Missing folders are made when
// `create` is set.
void checkCopyFolders(const fs::path& root, std::string_view relative, bool create) {
  const std::vector<std::string_view> parts = copyPathParts(relative);
  fs::path at = root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    at /= std::string(parts[i]);
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) {
      if (errno == ENOENT && create) {
        if (::mkdir(at.c_str(), 0755) == 0 || errno == EEXIST) {
          if (::lstat(at.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        }
        throw FileError(FileErrorKind::io, at, std::error_code(errno, std::system_category()),
                        "couldn't create the folder " + at.string());
      }
      throw FileError(errno == ENOENT ? FileErrorKind::missing : FileErrorKind::io, at,
                      std::error_code(errno, std::system_category()),
                      "couldn't open the folder " + at.string());
    }
    if (S_ISLNK(info.st_mode))
      throw copyPathRefusal(at, std::errc::too_many_symbolic_link_levels, "is a link");
    if (!S_ISDIR(info.st_mode)) throw copyPathRefusal(at, std::errc::not_a_directory, "isn't a folder");
  }
}

// A file's bytes, or why a file that is there does not read (too large, not
// a file, a link, no permission); neither for an absent file or a path that
// is not one of the folder's.
struct CopyRead {
  std::optional<Data> bytes;
  std::optional<std::string> problem;
};

CopyRead readCopyFile(const fs::path& root, std::string_view relative, std::uint64_t limit) {
  if (!YourModels::isSafeRelativePath(relative)) return {};
  try {
    checkCopyFolders(root, relative, false);
    return {readFileBounded(root / std::string(relative), limit, LinkPolicy::refuse), std::nullopt};
  } catch (const FileError& error) {
    if (error.kind() == FileErrorKind::missing) return {};
    return {std::nullopt, std::string(error.what())};
  }
}

// The materials of a folder: the entries of the "materials" object.
struct CopyMaterials {
  /// The whole file's top-level object (empty when there was none).
  JSONObject top;
  JSONObject materials;
  /// Why a materials.json that exists could not be kept whole, if it could not.
  std::optional<std::string> unreadable;
};

CopyMaterials readCopyMaterials(const ModelCopy::Folder& folder) {
  CopyMaterials result;
  const std::optional<Data> bytes = folder.file("materials.json");
  if (!bytes) {
    // A file that is there but does not read is not an absent one.
    if (folder.unreadable) result.unreadable = folder.unreadable("materials.json");
    return result;
  }
  JSONValue root;
  try {
    if (bytes->size() > YourModels::fileBytes) throw std::length_error("it is larger than 16 MiB");
    root = JSONValue::parse(*bytes, JSONParseLimits{48, 8'000'000, 65'536, false});
  } catch (const std::exception& error) {
    result.unreadable = error.what();
    return result;
  }
  const JSONObject* top = root.ifObject();
  const JSONValue* materials = top != nullptr ? top->find("materials") : nullptr;
  if (top == nullptr || (materials != nullptr && materials->ifObject() == nullptr)) {
    result.unreadable = "it isn't an object whose \"materials\" is an object";
  }
  if (top != nullptr) result.top = *top;
  if (materials != nullptr && materials->ifObject() != nullptr) result.materials = *materials->ifObject();
  return result;
}

std::optional<Data> plannedOrTarget(const ModelCopy::Plan& plan, const ModelCopy::Folder& target,
                                    const std::string& path) {
  if (const auto planned = plan.files.find(path); planned != plan.files.end()) return planned->second;
  return target.file(path);
}

std::string copyPicture(const std::string& picture, const ModelCopy::Folder& source,
                        const ModelCopy::Folder& target, ModelCopy::Plan& plan) {
  // Built-in pictures, and names that are no picture of textures/, are carried as written.
  if (picture.starts_with(ModelMaterials::basePrefix) || !ModelMaterials::validTexture(picture))
    return picture;
  const std::optional<Data> bytes = source.file("textures/" + picture);
  if (!bytes) return picture;
  const std::size_t dot = picture.rfind('.');
  const std::string stem = dot == std::string::npos ? picture : picture.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : picture.substr(dot + 1);
  std::string candidate = picture;
  for (std::int64_t n = 2;; ++n) {
    const std::optional<Data> there = plannedOrTarget(plan, target, "textures/" + candidate);
    if (!there) {
      plan.files["textures/" + candidate] = *bytes;
      return candidate;
    }
    if (*there == *bytes) return candidate;
    candidate = stem + "-" + formatInteger(n) + "." + extension;
  }
}

JSONValue copyMaterialPictures(const JSONValue& material, const ModelCopy::Folder& source,
                               const ModelCopy::Folder& target, ModelCopy::Plan& plan) {
  const JSONObject* object = material.ifObject();
  if (object == nullptr) return material;
  JSONObject copied = *object;
  for (const std::string_view key : {"texture", "normal"}) {
    const JSONValue* value = object->find(key);
    if (value == nullptr || value->ifString() == nullptr) continue;
    copied.set(std::string(key),
               JSONValue::fromString(copyPicture(*value->ifString(), source, target, plan)));
  }
  return JSONValue::fromObject(std::move(copied));
}

// A name that stands for one file in "models/": a plain name, and one path part.
bool copyNameIsPlain(const std::string& name) {
  return ModelCopy::plainName(name + ".obj") == name && name.find('/') == std::string::npos &&
         YourModels::isSafeRelativePath(name);
}

// Writes first pictures, then models, then anything else, materials.json last.
int copyWriteRank(std::string_view path) {
  if (path.starts_with("textures/")) return 0;
  if (path.starts_with("models/")) return 1;
  if (path == "materials.json") return 3;
  return 2;
}

}  // namespace

// ---- YourModels ----

std::filesystem::path YourModels::folder() {
  return AppFolders::current().documents() / name;
}

std::filesystem::path YourModels::models(const std::filesystem::path& in) {
  return in / "models";
}

std::filesystem::path YourModels::materials(const std::filesystem::path& in) {
  return in / "materials.json";
}

std::filesystem::path YourModels::textures(const std::filesystem::path& in) {
  return in / "textures";
}

std::vector<std::string> YourModels::list(const std::filesystem::path& folder) {
  const ModelFolder index(folder);
  std::vector<std::string> names;
  for (const auto& [fileName, location] : index.files) {
    if (std::optional<std::string> plain = ModelCopy::plainName(fileName)) names.push_back(std::move(*plain));
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool YourModels::isSafeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  for (const std::string_view part : copyPathParts(path)) {
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

void YourModels::write(const std::map<std::string, std::optional<Data>>& files,
                       const std::filesystem::path& folder) {
  for (const auto& [path, bytes] : files) {
    if (!isSafeRelativePath(path)) {
      throw copyPathRefusal(folder / path, std::errc::invalid_argument,
                            "isn't a plain path inside the folder");
    }
  }
  std::vector<const std::pair<const std::string, std::optional<Data>>*> order;
  for (const auto& entry : files) order.push_back(&entry);
  std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
    const bool removeA = !a->second.has_value();
    const bool removeB = !b->second.has_value();
    if (removeA != removeB) return removeB;
    if (removeA) return false;
    return copyWriteRank(a->first) < copyWriteRank(b->first);
  });
  for (const auto* entry : order) {
    const fs::path target = folder / entry->first;
    if (entry->second) {
      checkCopyFolders(folder, entry->first, true);
      writeFileAtomically(target, *entry->second);
      continue;
    }
    try {
      checkCopyFolders(folder, entry->first, false);
    } catch (const FileError& error) {
      // No folder, so no file to remove.
      if (error.kind() == FileErrorKind::missing) continue;
      throw;
    }
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
      if (errno == ENOENT) continue;
      throw FileError(FileErrorKind::io, target, std::error_code(errno, std::system_category()),
                      "couldn't look at " + target.string());
    }
    if (S_ISDIR(info.st_mode)) throw copyPathRefusal(target, std::errc::is_a_directory, "is a folder");
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
      throw FileError(FileErrorKind::io, target, std::error_code(errno, std::system_category()),
                      "couldn't remove " + target.string());
    }
  }
}

// ---- ModelCopy ----

ModelCopy::Folder::Folder(std::set<std::string, std::less<>> models,
                          std::function<std::optional<Data>(std::string_view)> file)
    : file(std::move(file)), models(std::move(models)) {}

ModelCopy::Folder ModelCopy::Folder::disk(const std::filesystem::path& root) {
  auto index = std::make_shared<const ModelFolder>(YourModels::models(root));
  std::set<std::string, std::less<>> names;
  for (const auto& [fileName, location] : index->files) {
    if (std::optional<std::string> plain = plainName(fileName)) names.insert(std::move(*plain));
  }
  Folder folder(std::move(names), [index, root](std::string_view path) -> std::optional<Data> {
    if (path.starts_with("models/")) {
      const auto found = index->files.find(path.substr(7));
      if (found == index->files.end()) return std::nullopt;
      try {
        return readFileBounded(found->second, static_cast<std::uint64_t>(OBJLimits::model.bytes),
                               LinkPolicy::refuse);
      } catch (const FileError&) {
        return std::nullopt;
      }
    }
    return readCopyFile(root, path, YourModels::fileBytes).bytes;
  });
  folder.unreadable = [root](std::string_view path) {
    if (path.starts_with("models/")) return std::optional<std::string>();
    return readCopyFile(root, path, YourModels::fileBytes).problem;
  };
  return folder;
}

ModelCopy::Folder ModelCopy::Folder::files(std::map<std::string, Data, std::less<>> files) {
  std::set<std::string, std::less<>> names;
  for (const auto& [path, bytes] : files) {
    if (!path.starts_with("models/")) continue;
    if (std::optional<std::string> plain = plainName(std::string_view(path).substr(7)))
      names.insert(std::move(*plain));
  }
  auto shared = std::make_shared<const std::map<std::string, Data, std::less<>>>(std::move(files));
  return Folder(std::move(names), [shared](std::string_view path) -> std::optional<Data> {
    const auto found = shared->find(path);
    if (found == shared->end()) return std::nullopt;
    return found->second;
  });
}

std::optional<std::string> ModelCopy::plainName(std::string_view fileName) {
  constexpr std::string_view obj = ".obj";
  if (!fileName.ends_with(obj)) return std::nullopt;
  const std::string_view stem = fileName.substr(0, fileName.size() - obj.size());
  if (stem.empty() || stem.find('.') != std::string_view::npos || stem.find("--") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(stem);
}

std::string ModelCopy::unique(std::string_view name, const std::set<std::string, std::less<>>& taken) {
  if (!taken.contains(name)) return std::string(name);
  // The first 60 characters, never cutting a character's bytes apart.
  const std::u32string scalars = decodeUtf8Lenient(name);
  const std::string head =
      scalars.size() > 60 ? encodeUtf8(std::u32string_view(scalars).substr(0, 60)) : std::string(name);
  for (std::int64_t n = 2;; ++n) {
    std::string candidate = head + "-" + formatInteger(n);
    if (!taken.contains(candidate)) return candidate;
  }
}

std::set<std::string, std::less<>> ModelCopy::usemtl(ByteView bytes) {
  const std::u32string text =
      decodeUtf8Lenient(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::set<std::string, std::less<>> names;
  const auto take = [&](std::u32string_view line) {
    std::size_t at = 0;
    while (at < line.size() && (line[at] == U' ' || line[at] == U'\t')) ++at;
    line.remove_prefix(at);
    if (!line.starts_with(U"usemtl") || line.size() < 7 || (line[6] != U' ' && line[6] != U'\t')) return;
    line.remove_prefix(7);
    line = line.substr(0, line.find(U'#'));
    const std::size_t first = line.find_first_not_of(U" \t");
    if (first == std::u32string_view::npos) return;
    const std::size_t last = line.find_last_not_of(U" \t");
    names.insert(encodeUtf8(line.substr(first, last - first + 1)));
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    const char32_t c = end ? 0 : text[i];
    if (!end && c != U'\n' && c != U'\v' && c != U'\f' && c != U'\r' && c != U'\u0085' && c != U'\u2028' &&
        c != U'\u2029') {
      continue;
    }
    if (i > start) take(std::u32string_view(text).substr(start, i - start));
    start = i + 1;
  }
  return names;
}

std::optional<ModelCopy::Plan> ModelCopy::plan(std::string_view model, const Folder& source,
                                               const Folder& target,
                                               const std::optional<std::string>& newName, bool replace) {
  const std::string sourceName(model);
  // Only plain names are models of a folder; anything else would lead the plan's paths astray.
  if (!copyNameIsPlain(sourceName)) return std::nullopt;
  if (!source.file("models/" + sourceName + ".obj")) return std::nullopt;
  if (newName && !copyNameIsPlain(*newName)) {
    throw ModelCopyError("“" + *newName + "” isn't a model name: it has a dot, a slash or “--”");
  }
  CopyMaterials targetMaterials = readCopyMaterials(target);
  const CopyMaterials sourceMaterials = readCopyMaterials(source);

  Plan plan;
  plan.name = newName.value_or(sourceName);
  if (!replace) plan.name = unique(plan.name, target.models);
  const std::string& name = plan.name;

  std::set<std::string, std::less<>> used;
  for (const std::string_view suffix : copyLevelSuffixes) {
    const std::string from = "models/" + sourceName + std::string(suffix) + ".obj";
    const std::string to = "models/" + name + std::string(suffix) + ".obj";
    if (std::optional<Data> bytes = source.file(from)) {
      used.merge(usemtl(*bytes));
      plan.files[to] = std::move(*bytes);
    } else if (replace && target.file(to)) {
      plan.files[to] = std::nullopt;
    }
  }

  const JSONObject before = targetMaterials.materials;
  JSONObject& materials = targetMaterials.materials;
  if (replace) {
    std::vector<JSONObject::Member> kept;
    const std::string owned = name + "/";
    for (const auto& member : materials) {
      if (!member.first.starts_with(owned)) kept.push_back(member);
    }
    materials = JSONObject(std::move(kept));
  }
  for (const std::string& material : used) {
    if (const JSONValue* own = sourceMaterials.materials.find(sourceName + "/" + material)) {
      materials.set(name + "/" + material, copyMaterialPictures(*own, source, target, plan));
    } else if (const JSONValue* shared = sourceMaterials.materials.find(material)) {
      JSONValue copied = copyMaterialPictures(*shared, source, target, plan);
      const JSONValue* there = materials.find(material);
      if (there == nullptr) {
        materials.set(material, std::move(copied));
      } else if (!(*there == copied)) {
        materials.set(name + "/" + material, std::move(copied));
      }
    }
  }
  if (!(materials == before)) {
    // Writing now would drop everything the unread file held.
    if (targetMaterials.unreadable) {
      throw ModelCopyError("the target's materials.json doesn't read (" + *targetMaterials.unreadable +
                           "); mend it before copying models with materials");
    }
    JSONObject top = targetMaterials.top;
    top.set("materials", JSONValue::fromObject(materials));
    Data out;
    JSONValue::fromObject(std::move(top)).writePretty(out, 0);
    out.push_back('\n');
    plan.files["materials.json"] = std::move(out);
  }
  return plan;
}

}  // namespace rivok
