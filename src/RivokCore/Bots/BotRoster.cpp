#include "RivokCore/Bots/BotRoster.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "RivokCore/Bots/BotNames.hpp"
#include "RivokCore/Bots/BotProfile.hpp"
#include "RivokPlatform/Crypto/Crypto.hpp"
#include "RivokPlatform/Encoding/Base64.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "RivokPlatform/Text/StableHash.hpp"

namespace rivok {
namespace {

/// Runs `work(i)` for i in 0 ..< count on up to one thread per core and
/// waits for all of them.
void inParallel(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = std::min(cores, count);
  std::atomic<std::size_t> next{0};
  auto loop = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(loop);
  loop();
  for (std::thread& thread : pool) thread.join();
}

std::string exportedKeyText(const Identity& identity) {
  return base64(identity.exported());
}

bool countsAsWoman(const BotRecord& record) {
  return record.resolvedGender() == RiderGender::woman;
}

}  // namespace

// ---- records ----

std::optional<Identity> BotRecord::identity() const {
  const auto bytes = dataFromBase64(key);
  if (!bytes) return std::nullopt;
  return Identity::fromExported(*bytes);
}

std::optional<RiderGender> BotRecord::resolvedGender() const {
  if (gender) return gender;
  if (profile) {
    if (auto persona = BotProfile::find(*profile)) return persona->gender();
  }
  if (auto named = BotNames::gender(name)) return named;
  return hashValueStable(key) % 2 == 0 ? RiderGender::woman : RiderGender::man;
}

std::optional<CastMember> BotRecord::castMember() const {
  if (cast) {
    if (auto member = BotCast::find(*cast)) return member;
  }
  if (auto member = BotCast::findByName(name); member && member->style == style) return member;
  return std::nullopt;
}

Json BotRecord::toJson() const {
  // Keys in sorted order: the file is written with sorted keys.
  RecordWriter out("bot");
  if (cast) out.putText("cast", *cast);
  out.putText("flag", flag);
  if (gender) out.putText("gender", rawValue(*gender));
  out.putText("key", key).putText("name", name);
  if (profile) out.putText("profile", *profile);
  out.putNumber("seed", seed).putText("style", rawValue(style));
  return std::move(out).take();
}

BotRecord BotRecord::fromJson(const Json& value) {
  const RecordReader in(value, "bot");
  BotRecord out;
  out.key = in.require<std::string>("key");
  out.name = in.require<std::string>("name");
  out.flag = in.require<std::string>("flag");
  out.style = in.requireCase<BotStyle>("style");
  out.seed = in.require<double>("seed");
  out.profile = in.optional<std::string>("profile");
  out.gender = in.optionalCase<RiderGender>("gender");
  out.cast = in.optional<std::string>("cast");
  return out;
}

// ---- the file ----

Json BotRoster::toJson() const {
  Json list = Json::array();
  for (const BotRecord& record : bots) list.push_back(record.toJson());
  Json root = Json::object();
  root["bots"] = std::move(list);
  return root;
}

BotRoster BotRoster::fromJson(const Json& value) {
  if (!value.is_object()) throw RecordError("bots.json: expected an object");
  const auto found = value.find("bots");
  if (found == value.end() || !found->is_array()) throw RecordError("bots.json: bots must be a list");
  BotRoster out;
  for (const Json& item : *found) out.bots.push_back(BotRecord::fromJson(item));
  return out;
}

std::string BotRoster::encoded() const {
  return dumpJson(toJson(), 2);
}

BotRoster BotRoster::decode(std::string_view text) {
  return fromJson(parseJson(text));
}

BotRoster BotRoster::load(const std::filesystem::path& directory) {
  const std::filesystem::path file = directory / fileName;
  try {
    const Data bytes = readFileBounded(file, maxFileBytes);
    return decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } catch (const FileError& error) {
    if (error.kind() == FileErrorKind::missing) return {};
  } catch (const RecordError&) {
  }
  // Keep the keys it may hold; a failure here leaves the file where it was.
  try {
    setFileAside(file);
  } catch (const FileError&) {
  }
  return {};
}

void BotRoster::save(const std::filesystem::path& directory) const {
  std::error_code ignored;
  std::filesystem::create_directories(directory, ignored);
  std::string text;
  try {
    text = encoded();
  } catch (const RecordError&) {
    return;
  }
  try {
    writeTextFileAtomically(directory / fileName, text, 0600);
  } catch (const FileError&) {
  }
}

// ---- identities ----

BotRoster::Sources BotRoster::Sources::system() {
  return {[](int bits) { return Identity::generate(bits); },
          [] { return static_cast<double>(crypto::randomUInt64() >> 11) * 0x1p-53; }};
}

bool BotRoster::meetWork(int bits) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < bots.size(); ++i) {
    auto identity = bots[i].identity();
    if (identity && !identity->meetsWork(bits)) positions.push_back(i);
  }
  if (positions.empty()) return false;
  std::mutex lock;
  std::map<std::size_t, std::string> upgraded;
  inParallel(positions.size(), [&](std::size_t item) {
    const std::size_t position = positions[item];
    const Identity stronger = bots[position].identity()->meetingWork(bits);
    std::string text = exportedKeyText(stronger);
    const std::lock_guard<std::mutex> guard(lock);
    upgraded.emplace(position, std::move(text));
  });
  for (auto& [position, text] : upgraded) bots[position].key = std::move(text);
  return true;
}

std::vector<BotRecord> BotRoster::assign(const std::vector<BotStyle>& styles,
                                         const std::optional<std::vector<bool>>& women, int bits,
                                         const std::vector<Identity>& spare,
                                         const std::function<void(int, int)>& progress,
                                         const Sources& sources) {
  const std::size_t slotCount = styles.size();
  std::vector<bool> usable(bots.size());
  std::vector<bool> woman(bots.size());
  for (std::size_t r = 0; r < bots.size(); ++r) {
    usable[r] = bots[r].identity().has_value();
    woman[r] = countsAsWoman(bots[r]);
  }
  auto fits = [&](std::size_t r, std::size_t s) {
    if (bots[r].style != styles[s] || !usable[r]) return false;
    if (women && s < women->size()) return woman[r] == (*women)[s];
    return true;
  };

  std::vector<std::optional<std::size_t>> slots(slotCount);
  std::vector<bool> used(bots.size());
  for (std::size_t s = 0; s < std::min(slotCount, bots.size()); ++s) {
    if (fits(s, s)) {
      slots[s] = s;
      used[s] = true;
    }
  }
  for (std::size_t s = 0; s < slotCount; ++s) {
    if (slots[s]) continue;
    for (std::size_t r = 0; r < bots.size(); ++r) {
      if (!used[r] && fits(r, s)) {
        slots[s] = r;
        used[r] = true;
        break;
      }
    }
  }

  const auto empty = static_cast<std::size_t>(std::count(slots.begin(), slots.end(), std::nullopt));
  std::set<Data> known;
  for (const BotRecord& record : bots) {
    if (auto identity = record.identity()) known.insert(identity->publicKey());
  }
  std::vector<Identity> identities;
  for (const Identity& identity : spare) {
    if (identities.size() == empty) break;
    if (!known.contains(identity.publicKey())) identities.push_back(identity);
  }
  if (identities.size() < empty) {
    const std::size_t toMake = empty - identities.size();
    std::mutex lock;
    std::vector<Identity> made;
    inParallel(toMake, [&](std::size_t) {
      Identity identity = sources.generate(bits);
      std::size_t madeSoFar = 0;
      {
        const std::lock_guard<std::mutex> guard(lock);
        made.push_back(std::move(identity));
        madeSoFar = made.size();
      }
      if (progress) progress(static_cast<int>(madeSoFar), static_cast<int>(toMake));
    });
    identities.insert(identities.end(), made.begin(), made.end());
  }

  std::set<std::string> taken;
  for (const BotRecord& record : bots) taken.insert(record.name);
  std::size_t nextIdentity = 0;
  for (std::size_t s = 0; s < slotCount; ++s) {
    if (slots[s]) continue;
    const Identity& identity = identities[nextIdentity++];
    std::optional<RiderGender> gender;
    if (women && s < women->size()) gender = (*women)[s] ? RiderGender::woman : RiderGender::man;
    BotNames::Pick pick = BotNames::next(styles[s], gender, taken);
    taken.insert(pick.name);
    BotRecord record;
    record.key = exportedKeyText(identity);
    record.name = std::move(pick.name);
    record.flag = std::move(pick.flag);
    record.style = styles[s];
    record.seed = sources.seed();
    record.profile = std::move(pick.profile);
    record.gender = gender;
    record.cast = std::move(pick.cast);
    bots.push_back(std::move(record));
    used.push_back(true);
    slots[s] = bots.size() - 1;
  }

  std::vector<BotRecord> result;
  result.reserve(slotCount);
  for (const auto& slot : slots) result.push_back(bots[*slot]);
  std::vector<BotRecord> next = result;
  std::size_t kept = 0;
  for (std::size_t r = 0; r < bots.size() && kept < keepSpare; ++r) {
    if (used[r]) continue;
    next.push_back(bots[r]);
    ++kept;
  }
  bots = std::move(next);
  return result;
}

}  // namespace rivok
