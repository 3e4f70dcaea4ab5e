#include "RivokCore/Bots/BotRoster.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RivokCore/Bots/BotNames.hpp"
#include "RivokPlatform/Encoding/Base64.hpp"
#include "RivokPlatform/Text/StableHash.hpp"
#include "Support/TemporaryFolder.hpp"

// Keys are private: these tests compare them with EXPECT_TRUE so that a
// failure never prints one.

namespace rivok {
namespace {

constexpr int kRosterBits = 8;

Identity rosterIdentity() {
  return Identity::generate(kRosterBits);
}

BotRecord rosterRecord(BotStyle style, const std::string& name, const Identity& identity) {
  BotRecord record;
  record.key = base64(identity.exported());
  record.name = name;
  record.flag = "GB";
  record.style = style;
  record.seed = 0.25;
  return record;
}

/// Sources that count what they make, so a test can say none were made.
struct CountingSources {
  std::atomic<int> made{0};
  BotRoster::Sources sources() {
    return {[this](int bits) {
              ++made;
              return Identity::generate(bits);
            },
            [] { return 0.5; }};
  }
};

bool sameKeys(const std::vector<BotRecord>& a, const std::vector<BotRecord>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].key != b[i].key) return false;
  }
  return true;
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(BotRoster, MatchingRecordsStayInPlace) {
  const std::vector<BotStyle> styles{
      BotStyle::climber, BotStyle::sprinter,   BotStyle::rouleur,      BotStyle::puncheur, BotStyle::pace,
      BotStyle::climber, BotStyle::allRounder, BotStyle::timeTrialist, BotStyle::rouleur,  BotStyle::pace};
  BotRoster roster;
  for (std::size_t i = 0; i < styles.size(); ++i) {
    roster.bots.push_back(rosterRecord(styles[i], "Kept " + std::to_string(i), rosterIdentity()));
  }
  const BotRoster before = roster;
  CountingSources counting;
  const auto result = roster.assign(styles, std::nullopt, kRosterBits, {}, nullptr, counting.sources());
  EXPECT_EQ(counting.made, 0);
  EXPECT_TRUE(result == before.bots);
  EXPECT_TRUE(roster == before);
}

TEST(BotRoster, RecordsInAnotherOrderAreReusedInSlotOrder) {
  BotRoster roster;
  roster.bots.push_back(rosterRecord(BotStyle::pace, "P", rosterIdentity()));
  roster.bots.push_back(rosterRecord(BotStyle::climber, "C", rosterIdentity()));
  roster.bots.push_back(rosterRecord(BotStyle::sprinter, "S", rosterIdentity()));
  const BotRoster before = roster;
  CountingSources counting;
  const auto result = roster.assign({BotStyle::climber, BotStyle::sprinter, BotStyle::pace}, std::nullopt,
                                    kRosterBits, {}, nullptr, counting.sources());
  EXPECT_EQ(counting.made, 0);
  EXPECT_TRUE(sameKeys(result, {before.bots[1], before.bots[2], before.bots[0]}));
  EXPECT_TRUE(sameKeys(roster.bots, result));
}

TEST(BotRoster, GendersOfSlotsAndNewRecords) {
  BotRoster roster;
  // A man by his name: he fits a man's slot only.
  roster.bots.push_back(rosterRecord(BotStyle::rouleur, "Nils Bot", rosterIdentity()));
  CountingSources counting;
  const auto result =
      roster.assign({BotStyle::rouleur, BotStyle::rouleur, BotStyle::rouleur}, std::vector<bool>{true, false},
                    kRosterBits, {}, nullptr, counting.sources());
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(counting.made, 2);
  EXPECT_EQ(result[0].gender, RiderGender::woman);
  EXPECT_EQ(result[0].resolvedGender(), RiderGender::woman);
  EXPECT_EQ(result[1].name, "Nils Bot");
  EXPECT_EQ(result[2].gender, std::nullopt);  // past the end of the list
  std::set<std::string> names;
  for (const BotRecord& record : result) {
    EXPECT_TRUE(names.insert(record.name).second);
    EXPECT_TRUE(record.identity().has_value());
    EXPECT_TRUE(record.identity()->meetsWork(kRosterBits));
    EXPECT_EQ(record.style, BotStyle::rouleur);
  }
  EXPECT_EQ(result[0].seed, 0.5);

  BotRoster fresh;
  const auto none =
      fresh.assign({BotStyle::climber}, std::nullopt, kRosterBits, {}, nullptr, counting.sources());
  EXPECT_EQ(none[0].gender, std::nullopt);
  EXPECT_TRUE(none[0].cast.has_value());  // the first free climber of the cast
  EXPECT_EQ(none[0].castMember()->id, *none[0].cast);
}

TEST(BotRoster, SparesFirstNeverTwiceAndProgressOnlyWhenMaking) {
  BotRoster roster;
  const Identity inUse = rosterIdentity();
  roster.bots.push_back(rosterRecord(BotStyle::pace, "Busy", inUse));
  std::vector<Identity> spare{inUse};
  for (int i = 0; i < 20; ++i) spare.push_back(rosterIdentity());
  int calls = 0;
  CountingSources counting;
  const auto result = roster.assign(
      std::vector<BotStyle>(5, BotStyle::climber), std::nullopt, kRosterBits, spare,
      [&](int, int) { ++calls; }, counting.sources());
  EXPECT_EQ(counting.made, 0);
  EXPECT_EQ(calls, 0);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(result[i].key == base64(spare[i + 1].exported())) << i;

  std::mutex lock;
  std::set<std::pair<int, int>> seen;
  BotRoster empty;
  const auto made = empty.assign(
      std::vector<BotStyle>(3, BotStyle::pace), std::nullopt, kRosterBits, {},
      [&](int done, int total) {
        const std::lock_guard<std::mutex> guard(lock);
        seen.insert({done, total});
      },
      counting.sources());
  EXPECT_EQ(counting.made, 3);
  EXPECT_EQ(seen, (std::set<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(made.size(), 3u);
}

TEST(BotRoster, KeepsAtMost300UnusedRecords) {
  BotRoster roster;
  for (int i = 0; i < 400; ++i)
    roster.bots.push_back(rosterRecord(BotStyle::pace, "Old " + std::to_string(i), rosterIdentity()));
  roster.bots.push_back(rosterRecord(BotStyle::climber, "Broken", rosterIdentity()));
  roster.bots.back().key = "not base64";
  const BotRoster before = roster;
  CountingSources counting;
  const auto result = roster.assign(std::vector<BotStyle>(10, BotStyle::sprinter), std::nullopt, kRosterBits,
                                    {}, nullptr, counting.sources());
  ASSERT_EQ(roster.bots.size(), 310u);
  EXPECT_TRUE(sameKeys({roster.bots.begin(), roster.bots.begin() + 10}, result));
  EXPECT_TRUE(sameKeys({roster.bots.begin() + 10, roster.bots.end()},
                       {before.bots.begin(), before.bots.begin() + 300}));
}

TEST(BotRoster, MeetWorkUpgradesDecodableKeysOnly) {
  BotRoster roster;
  std::vector<Data> publicKeys;
  for (int i = 0; i < 6; ++i) {
    // Nonce 0 rarely meets 8 bits; the identity is what counts.
    const Identity weak(crypto::Ed25519PrivateKey::generate(), 0);
    publicKeys.push_back(weak.publicKey());
    roster.bots.push_back(rosterRecord(BotStyle::pace, "W" + std::to_string(i), weak));
  }
  roster.bots.push_back(rosterRecord(BotStyle::pace, "Broken", rosterIdentity()));
  roster.bots.back().key = "AAAA";
  bool anyWeak = false;
  for (int i = 0; i < 6; ++i) anyWeak = anyWeak || !roster.bots[i].identity()->meetsWork(kRosterBits);
  ASSERT_TRUE(anyWeak);

  EXPECT_TRUE(roster.meetWork(kRosterBits));
  for (int i = 0; i < 6; ++i) {
    const auto identity = roster.bots[i].identity();
    ASSERT_TRUE(identity.has_value());
    EXPECT_TRUE(identity->meetsWork(kRosterBits));
    EXPECT_TRUE(identity->publicKey() == publicKeys[i]);
  }
  EXPECT_TRUE(roster.bots.back().key == "AAAA");
  EXPECT_FALSE(roster.meetWork(kRosterBits));
}

TEST(BotRoster, ResolvedGenderAndCastMember) {
  BotRecord record = rosterRecord(BotStyle::climber, "Femi Bot", rosterIdentity());
  EXPECT_EQ(record.resolvedGender(),
            hashValueStable(record.key) % 2 == 0 ? RiderGender::woman : RiderGender::man);
  record.profile = "unit7";
  EXPECT_EQ(record.resolvedGender(), std::nullopt);  // the persona has none
  record.gender = RiderGender::woman;
  EXPECT_EQ(record.resolvedGender(), RiderGender::woman);

  BotRecord sara = rosterRecord(BotStyle::climber, "Sara Bot", rosterIdentity());
  EXPECT_EQ(sara.castMember()->id, "sara");
  sara.style = BotStyle::pace;
  EXPECT_FALSE(sara.castMember());
  sara.cast = "hugo";
  EXPECT_EQ(sara.castMember()->id, "hugo");
}

TEST(BotRoster, FileRoundTripModeAndBadFiles) {
  const testing::TemporaryFolder folder("rivok-roster");
  const auto directory = folder.path() / "engine";
  EXPECT_TRUE(BotRoster::load(directory).bots.empty());

  BotRoster roster;
  roster.bots.push_back(rosterRecord(BotStyle::timeTrialist, "Ava Bot", rosterIdentity()));
  BotRecord full = rosterRecord(BotStyle::climber, "Sara Bot", rosterIdentity());
  full.profile = "viri";
  full.gender = RiderGender::woman;
  full.cast = "sara";
  roster.bots.push_back(full);
  roster.save(directory);
  const auto file = directory / BotRoster::fileName;
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(BotRoster::load(directory) == roster);
  const std::string text = fileText(file);
  EXPECT_NE(text.find("\"style\": \"time-trialist\""), std::string::npos);
  EXPECT_NE(text.find("\"gender\": \"F\""), std::string::npos);
  // Sorted keys: in the full record each key follows the one before.
  std::size_t at = text.find("\"cast\"");
  for (const char* key :
       {"\"flag\"", "\"gender\"", "\"key\"", "\"name\"", "\"profile\"", "\"seed\"", "\"style\""}) {
    const std::size_t next = text.find(key, at);
    EXPECT_NE(next, std::string::npos) << key;
    at = next;
  }
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n') > 4, true);

  // One bad record: the whole file is unreadable. It is kept aside, never
  // overwritten by the next save.
  const std::string bad =
      "{\"bots\": [{\"key\": \"AAAA\", \"name\": \"X\", \"flag\": \"GB\", "
      "\"style\": \"tourist\", \"seed\": 0.5}]}";
  {
    std::ofstream out(file);
    out << bad;
  }
  EXPECT_TRUE(BotRoster::load(directory).bots.empty());
  EXPECT_FALSE(std::filesystem::exists(file));
  std::vector<std::filesystem::path> aside;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().filename().string().starts_with("bots.json.corrupt-")) aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(fileText(aside[0]), bad);
  roster.save(directory);
  EXPECT_TRUE(BotRoster::load(directory) == roster);
}

TEST(BotRoster, DecodingRules) {
  const std::string good = R"({"bots": [{"key": "k", "name": "N", "flag": "GB", "style": "pace", "seed": 1,
                                  "other": true, "gender": "M"}], "version": 2})";
  const BotRoster roster = BotRoster::decode(good);
  ASSERT_EQ(roster.bots.size(), 1u);
  EXPECT_EQ(roster.bots[0].gender, RiderGender::man);
  EXPECT_FALSE(roster.bots[0].identity());
  for (
      const char* bad :
      {R"({})", R"([])", R"({"bots": {}})",
       R"({"bots": [{"key": "k", "name": "N", "flag": "GB", "style": "pace"}]})",
       R"({"bots": [{"key": "k", "name": "N", "flag": "GB", "style": "pace", "seed": "1"}]})",
       R"({"bots": [{"key": "k", "name": "N", "flag": "GB", "style": "pace", "seed": 1, "gender": "X"}]})"}) {
    EXPECT_THROW(BotRoster::decode(bad), RecordError) << bad;
  }
}

}  // namespace
}  // namespace rivok
