#include "RivokCore/Models/OBJModel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "RivokCore/Models/OBJNumberText.hpp"
#include "RivokPlatform/Hash/Hasher.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok {

const OBJLimits OBJLimits::model{16'777'216, 50'000, 250'000, 4096, 1024, 256, 100'000.0f};
const OBJLimits OBJLimits::far{16'777'216, 5'000, 250'000, 4096, 1024, 256, 100'000.0f};

OBJError OBJError::tooLarge(std::uint64_t size, std::int64_t limit) {
  return OBJError(0, "the file is " + formatInteger(size) + " bytes; a model may be " + formatInteger(limit));
}

OBJError::OBJError(std::int64_t line, std::string message)
    : std::runtime_error(line >= 1 ? "line " + formatInteger(line) + ": " + message : message),
      line(line),
      message(std::move(message)) {}

std::string OBJError::description() const {
  return what();
}

namespace {

constexpr std::size_t kMaxWords = 65;
constexpr std::size_t kMaxIgnored = 16;
constexpr std::string_view kNameRule = "1–64 of A–Z a–z 0–9 _ - .";

bool isModelNameByte(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Words split at spaces and tabs only; at most 65 are taken.
std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size() && words.size() < kMaxWords) {
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i == text.size()) break;
    const std::size_t start = i;
    while (i < text.size() && !isBlank(text[i])) ++i;
    words.push_back(text.substr(start, i - start));
  }
  return words;
}

struct Corner {
  std::int32_t v = -1;
  std::int32_t vt = -1;
  std::int32_t vn = -1;
  bool operator==(const Corner&) const = default;
};

struct CornerHash {
  std::size_t operator()(const Corner& c) const noexcept {
    std::uint64_t h = static_cast<std::uint32_t>(c.v);
    h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(c.vt);
    h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(c.vn);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

struct PartBuilder {
  std::optional<std::string> name;
  Float3 pivot;
  std::optional<OBJModel::Opening> opens;
  std::vector<std::vector<Corner>> lists;
  std::unordered_map<std::string, std::size_t> slots;
  std::vector<std::string> order;
};

// sRGB to linear with the continuous formula (a file's colour is any real in
// 0–1, not one of 256 steps). The power is taken in double and rounded once.
float linearFromSRGB(float c) {
  if (c <= 0.04045f) return c / 12.92f;
  const float base = (c + 0.055f) / 1.055f;
  return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(2.4f)));
}

float clampUnit(float x) {
  return std::min(1.0f, std::max(0.0f, x));
}

class OBJReader {
 public:
  explicit OBJReader(const OBJLimits& limits) : limits_(limits) { parts_.emplace_back(); }

  OBJModel read(ByteView bytes) {
    if (static_cast<std::int64_t>(bytes.size()) > limits_.bytes) {
      throw OBJError::tooLarge(bytes.size(), limits_.bytes);
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t start = 0;
    while (start < text.size()) {
      ++line_;
      std::size_t end = text.find('\n', start);
      const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
      if (end == std::string_view::npos) end = text.size();
      std::size_t contentEnd = end;
      if (end < text.size() && contentEnd > start && text[contentEnd - 1] == '\r') --contentEnd;
      const std::string_view content = text.substr(start, contentEnd - start);
      if (static_cast<std::int64_t>(content.size()) > limits_.lineBytes) {
        fail("the line is longer than " + formatInteger(limits_.lineBytes) + " bytes");
      }
      readLine(content);
      start = next;
    }
    return build();
  }

 private:
  [[noreturn]] void fail(std::string message) const { throw OBJError(line_, std::move(message)); }

  void readLine(std::string_view content) {
    std::size_t i = 0;
    while (i < content.size() && isBlank(content[i])) ++i;
    if (i == content.size()) return;
    if (content[i] == '#') {
      if (pivotDue_) readPartComment(content.substr(i + 1));
      return;
    }
    std::string_view statement = content.substr(i);
    if (const std::size_t hash = statement.find('#'); hash != std::string_view::npos) {
      statement = statement.substr(0, hash);
    }
    const std::vector<std::string_view> words = splitWords(statement);
    if (words.empty()) return;
    pivotDue_ = false;
    const std::string_view keyword = words[0];
    const std::span<const std::string_view> args(words.data() + 1, words.size() - 1);
    if (keyword == "v") {
      readVertex(args);
    } else if (keyword == "vt") {
      readTextureCoordinate(args);
    } else if (keyword == "vn") {
      readNormal(args);
    } else if (keyword == "f") {
      readFace(args);
    } else if (keyword == "usemtl") {
      readMaterial(args);
    } else if (keyword == "o") {
      readObject(args);
    } else if (keyword == "g" || keyword == "s" || keyword == "mtllib") {
      // Groups, smoothing and material libraries carry nothing the system uses.
    } else {
      ignore(keyword);
    }
  }

  // A plain number: at most 40 bytes of digits, signs, points and exponents
  // that read in full as a finite float. One "+" before a digit or a point is
  // allowed, as C's reader allows it.
  float plainNumber(std::string_view word) const {
    std::optional<float> value;
    if (word.size() <= 40 && word.find_first_not_of("0123456789+-.Ee") == std::string_view::npos) {
      std::string_view digits = word;
      if (digits.size() >= 2 && digits[0] == '+' &&
          (digits[1] == '.' || (digits[1] >= '0' && digits[1] <= '9'))) {
        digits.remove_prefix(1);
      }
      value = parseFloat(digits);
    }
    if (!value) fail("\"" + std::string(word.substr(0, 40)) + "\" isn't a number");
    return *value;
  }

  float coordinate(std::string_view word) const {
    const float value = plainNumber(word);
    if (std::fabs(value) > limits_.coordinate) {
      const double limit = static_cast<double>(limits_.coordinate);
      const std::string limitText = std::trunc(limit) == limit && std::fabs(limit) < 1e18
                                        ? formatInteger(static_cast<std::int64_t>(limit))
                                        : formatShortest(limits_.coordinate);
      fail(objNumberText(value) + " is further than " + limitText + " m from the origin");
    }
    return value;
  }

  // A number that must lie in -0.001–1.001, clamped to 0–1.
  float unitNumber(std::string_view word, std::string_view message) const {
    const float value = plainNumber(word);
    if (!(value >= -0.001f && value <= 1.001f)) fail(std::string(message) + objNumberText(value));
    return clampUnit(value);
  }

  void requireRoom(std::size_t count, std::string_view what) const {
    if (static_cast<std::int64_t>(count) >= limits_.vertices) {
      fail("more than " + formatInteger(limits_.vertices) + " " + std::string(what));
    }
  }

  void readVertex(std::span<const std::string_view> args) {
    if (args.size() != 3 && args.size() != 6) fail("v takes x y z, or x y z r g b");
    requireRoom(positions_.size(), "vertices");
    const Float3 position{coordinate(args[0]), coordinate(args[1]), coordinate(args[2])};
    positions_.push_back(position);
    if (args.size() == 3) {
      colours_.emplace_back();
      return;
    }
    constexpr std::string_view message = "vertex colours are 0–1 (sRGB), not ";
    const float r = unitNumber(args[3], message);
    const float g = unitNumber(args[4], message);
    const float b = unitNumber(args[5], message);
    colours_.push_back(Float3{r, g, b});
    anyColour_ = true;
  }

  void readTextureCoordinate(std::span<const std::string_view> args) {
    if (args.size() != 2 && args.size() != 3) fail("vt takes u v, or u v w");
    requireRoom(uvs_.size(), "texture coordinates");
    const Float2 uv{coordinate(args[0]), coordinate(args[1])};
    uvs_.push_back(uv);
    if (args.size() == 2) {
      uvw_.push_back(0);
      return;
    }
    uvw_.push_back(
        unitNumber(args[2], "a texture coordinate's third number (how much it sways) is 0–1, not "));
    anyUVW_ = true;
  }

  void readNormal(std::span<const std::string_view> args) {
    if (args.size() != 3) fail("vn takes x y z");
    requireRoom(normals_.size(), "normals");
    const Float3 n{coordinate(args[0]), coordinate(args[1]), coordinate(args[2])};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 1e-12f && std::isfinite(length)) {
      normals_.push_back(Float3{n.x / length, n.y / length, n.z / length});
    } else {
      normals_.push_back(Float3{0, 1, 0});
    }
  }

  // A 1-based index, or a negative one counting back from the latest entry.
  std::int32_t index(std::string_view text, std::string_view kind, std::size_t count) const {
    std::optional<std::int64_t> n;
    if (text.size() <= 10) {
      std::string_view digits = text;
      if (!digits.empty() && digits[0] == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits[0] == '-') digits = {};
      }
      n = parseInt64(digits);
    }
    if (!n) {
      fail("\"" + std::string(text.substr(0, 16)) + "\" isn't a " + std::string(kind) + " number");
    }
    const auto total = static_cast<std::int64_t>(count);
    const std::int64_t at = *n > 0 ? *n - 1 : total + *n;
    if (at < 0 || at >= total) {
      fail(std::string(kind) + " " + formatInteger(*n) + " doesn't exist (there are " + formatInteger(total) +
           " so far)");
    }
    return static_cast<std::int32_t>(at);
  }

  void readFace(std::span<const std::string_view> args) {
    if (args.size() < 3 || args.size() > 8)
      fail("a face has 3 to 8 corners, not " + formatInteger(args.size()));
    std::array<Corner, 8> corners{};
    for (std::size_t c = 0; c < args.size(); ++c) {
      std::array<std::string_view, 3> pieces{};
      std::size_t count = 0;
      std::string_view rest = args[c];
      bool tooMany = false;
      for (;;) {
        const std::size_t slash = rest.find('/');
        if (count == 3) {
          tooMany = true;
          break;
        }
        pieces[count++] = rest.substr(0, slash);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
      }
      if (tooMany || pieces[0].empty() || (count == 3 && pieces[2].empty())) {
        fail("a corner is v, v/vt, v//vn or v/vt/vn");
      }
      Corner& corner = corners[c];
      corner.v = index(pieces[0], "vertex", positions_.size());
      if (count >= 2 && !pieces[1].empty()) corner.vt = index(pieces[1], "texture coordinate", uvs_.size());
      if (count == 3) corner.vn = index(pieces[2], "normal", normals_.size());
    }
    const auto added = static_cast<std::int64_t>(args.size()) - 2;
    if (triangles_ + added > limits_.triangles)
      fail("more than " + formatInteger(limits_.triangles) + " triangles");
    triangles_ += added;

    PartBuilder& part = parts_.back();
    auto [slot, isNew] = part.slots.try_emplace(material_, part.lists.size());
    if (isNew) {
      part.order.push_back(material_);
      part.lists.emplace_back();
    }
    std::vector<Corner>& list = part.lists[slot->second];
    for (std::size_t k = 1; k + 1 < args.size(); ++k) {
      list.push_back(corners[0]);
      list.push_back(corners[k]);
      list.push_back(corners[k + 1]);
    }
  }

  void readMaterial(std::span<const std::string_view> args) {
    if (args.size() != 1 || !ModelNames::isValid(args[0])) {
      fail("usemtl takes one name: " + std::string(kNameRule));
    }
    material_ = std::string(args[0]);
    if (materials_.insert(material_).second &&
        static_cast<std::int64_t>(materials_.size()) > limits_.materials) {
      fail("more than " + formatInteger(limits_.materials) + " materials");
    }
  }

  void readObject(std::span<const std::string_view> args) {
    if (args.size() != 1 || !ModelNames::isValid(args[0]))
      fail("o takes one name: " + std::string(kNameRule));
    if (static_cast<std::int64_t>(parts_.size()) >= limits_.parts) {
      fail("more than " + formatInteger(limits_.parts) + " parts");
    }
    PartBuilder& part = parts_.emplace_back();
    part.name = std::string(args[0]);
    pivotDue_ = true;
  }

  void ignore(std::string_view keyword) {
    const std::string cut = encodeUtf8(decodeUtf8Lenient(keyword.substr(0, 16)));
    if (ignored_.size() < kMaxIgnored && std::find(ignored_.begin(), ignored_.end(), cut) == ignored_.end()) {
      ignored_.push_back(cut);
    }
  }

  // The comment lines between an "o" line and the next statement.
  void readPartComment(std::string_view text) {
    const std::vector<std::string_view> words = splitWords(text);
    if (words.empty()) return;
    PartBuilder& part = parts_.back();
    if (words[0] == "pivot") {
      if (words.size() != 4) fail("# pivot takes x y z");
      part.pivot = Float3{coordinate(words[1]), coordinate(words[2]), coordinate(words[3])};
    } else if (words[0] == "opens") {
      const std::optional<OBJModel::Opening::Way> way =
          words.size() == 3 || words.size() == 4 ? enumFromRaw<OBJModel::Opening::Way>(words[1].substr(0, 8))
                                                 : std::nullopt;
      if (!way) {
        fail(
            "# opens takes up, down, left, right or turn, how far (metres, or degrees for turn), and "
            "optionally how "
            "near a rider comes (metres)");
      }
      OBJModel::Opening opening;
      opening.way = *way;
      opening.amount = plainNumber(words[2]);
      const std::optional<float> reach =
          words.size() == 4 ? std::optional(plainNumber(words[3])) : std::nullopt;
      if (*way == OBJModel::Opening::Way::turn) {
        if (!(std::fabs(opening.amount) <= 360.0f)) fail("a door turns at most 360 degrees");
      } else if (!(opening.amount > 0.0f && opening.amount <= 50.0f)) {
        fail("a door slides 0–50 m");
      }
      if (reach) {
        if (!(*reach >= 2.0f && *reach <= 200.0f)) fail("a door opens for riders within 2–200 m");
        opening.reach = *reach;
      }
      part.opens = opening;
    }
  }

  OBJModel::Mesh buildMesh(const std::string& material, const std::vector<Corner>& corners) const {
    OBJModel::Mesh mesh;
    mesh.material = material;
    const bool hasUVs =
        std::any_of(corners.begin(), corners.end(), [](const Corner& c) { return c.vt >= 0; });
    std::unordered_map<Corner, std::uint32_t, CornerHash> seen;
    std::vector<bool> fromFile;
    mesh.indices.reserve(corners.size());
    for (const Corner& corner : corners) {
      auto [it, isNew] = seen.try_emplace(corner, static_cast<std::uint32_t>(mesh.positions.size()));
      if (isNew) {
        const auto v = static_cast<std::size_t>(corner.v);
        mesh.positions.push_back(positions_[v]);
        if (anyColour_) {
          const std::optional<Float3>& c = colours_[v];
          mesh.colors.push_back(c ? Float3{linearFromSRGB(c->x), linearFromSRGB(c->y), linearFromSRGB(c->z)}
                                  : Float3{1, 1, 1});
        }
        if (hasUVs) {
          const bool named = corner.vt >= 0;
          mesh.uvs.push_back(named ? uvs_[static_cast<std::size_t>(corner.vt)] : Float2{});
          if (anyUVW_) mesh.sway.push_back(named ? uvw_[static_cast<std::size_t>(corner.vt)] : 0.0f);
        }
        if (corner.vn >= 0) {
          mesh.normals.push_back(normals_[static_cast<std::size_t>(corner.vn)]);
          fromFile.push_back(true);
        } else {
          mesh.normals.push_back(Float3{});
          fromFile.push_back(false);
        }
      }
      mesh.indices.push_back(it->second);
    }
    mesh.normalsFromFile = std::all_of(fromFile.begin(), fromFile.end(), [](bool b) { return b; });
    if (mesh.normalsFromFile) return mesh;

    std::vector<Float3> sums(mesh.positions.size());
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
      const std::uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
      const Float3 a = mesh.positions[i1] - mesh.positions[i0];
      const Float3 b = mesh.positions[i2] - mesh.positions[i0];
      const Float3 cross{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
      for (std::uint32_t i : {i0, i1, i2}) {
        if (!fromFile[i]) sums[i] = sums[i] + cross;
      }
    }
    for (std::size_t i = 0; i < sums.size(); ++i) {
      if (fromFile[i]) continue;
      const Float3 s = sums[i];
      const float length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
      mesh.normals[i] = length > 1e-20f && std::isfinite(length)
                            ? Float3{s.x / length, s.y / length, s.z / length}
                            : Float3{0, 1, 0};
    }
    return mesh;
  }

  OBJModel build() {
    line_ = 0;
    OBJModel model;
    for (const PartBuilder& builder : parts_) {
      OBJModel::Part part;
      for (std::size_t slot = 0; slot < builder.lists.size(); ++slot) {
        if (!builder.lists[slot].empty())
          part.meshes.push_back(buildMesh(builder.order[slot], builder.lists[slot]));
      }
      if (part.meshes.empty()) continue;
      part.name = builder.name;
      part.pivot = builder.pivot;
      part.opens = builder.opens;
      model.parts.push_back(std::move(part));
    }
    if (triangles_ == 0) fail("the model has no faces");
    for (const std::string& keyword : ignored_)
      model.warnings.push_back("\"" + keyword + "\" lines were ignored");
    return model;
  }

  OBJLimits limits_;
  std::int64_t line_ = 0;
  std::vector<Float3> positions_;
  std::vector<std::optional<Float3>> colours_;
  bool anyColour_ = false;
  std::vector<Float2> uvs_;
  std::vector<float> uvw_;
  bool anyUVW_ = false;
  std::vector<Float3> normals_;
  std::vector<PartBuilder> parts_;
  std::string material_;
  std::set<std::string, std::less<>> materials_;
  std::int64_t triangles_ = 0;
  bool pivotDue_ = false;
  std::vector<std::string> ignored_;
};

}  // namespace

bool ModelNames::isValid(std::string_view name) {
  return isValid(asBytes(name));
}

bool ModelNames::isValid(ByteView name) {
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), isModelNameByte);
}

OBJModel OBJModel::read(ByteView bytes, const OBJLimits& limits) {
  return OBJReader(limits).read(bytes);
}

std::int64_t OBJModel::Part::triangles() const {
  std::int64_t count = 0;
  for (const Mesh& mesh : meshes) count += mesh.triangles();
  return count;
}

std::int64_t OBJModel::triangles() const {
  std::int64_t count = 0;
  for (const Part& part : parts) count += part.triangles();
  return count;
}

std::vector<std::string> OBJModel::materials() const {
  std::vector<std::string> names;
  std::set<std::string, std::less<>> seen;
  for (const Part& part : parts) {
    for (const Mesh& mesh : part.meshes) {
      if (seen.insert(mesh.material).second) names.push_back(mesh.material);
    }
  }
  return names;
}

OBJModel::Bounds OBJModel::bounds() const {
  constexpr float big = std::numeric_limits<float>::max();
  Float3 lo{big, big, big};
  Float3 hi{-big, -big, -big};
  bool any = false;
  for (const Part& part : parts) {
    for (const Mesh& mesh : part.meshes) {
      for (const Float3& p : mesh.positions) {
        const Float3 q = part.pivot + p;
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
        any = true;
      }
    }
  }
  if (!any) return {};
  return {lo, hi};
}

bool OBJModel::hasVertexColours() const {
  for (const Part& part : parts) {
    for (const Mesh& mesh : part.meshes) {
      if (!mesh.colors.empty()) return true;
    }
  }
  return false;
}

const std::set<std::string, std::less<>>& OBJModel::movingParts() {
  // A function-local static: made once, safely when two threads ask at once.
  static const std::set<std::string, std::less<>> names = {
      "crank", "wheel-front", "wheel-rear", "leg-left", "leg-right", "arm-left", "arm-right",
      "sails", "rotor",       "propeller",  "door",     "stage-1",   "stage-2",  "flag",
  };
  return names;
}

}  // namespace rivok

std::size_t std::hash<rivok::OBJModel::Opening>::operator()(
    const rivok::OBJModel::Opening& opening) const noexcept {
  rivok::Hasher hasher;
  hasher.add(rawValue(opening.way));
  hasher.add(static_cast<double>(opening.amount));
  hasher.add(static_cast<double>(opening.reach));
  return hasher.value();
}
