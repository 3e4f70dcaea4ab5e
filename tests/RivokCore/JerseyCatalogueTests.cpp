#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RivokCore/Kit/JerseyCatalogue.hpp"
#include "RivokCore/Vocabulary/Kit.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "Support/LocalizedTexts.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

// MARK: Catalogue files

const std::string solidEntry = R"({"id": "solid", "name": "Plain", "unlock": {"level": 1}})";
const std::string worldsEntry = R"({"id": "neon", "name": "Worlds", "unlock": {"worn": "worlds"}})";
const std::string komEntry = R"({"id": "polka", "name": "Climbs", "unlock": {"worn": "kom"}})";
const std::string sprintEntry = R"({"id": "green", "name": "Sprints", "unlock": {"worn": "sprint"}})";

std::string catalogueText(const std::vector<std::string>& entries,
                          const std::string& head = R"("format": "rivok-jerseys", "version": 1)") {
  std::string text = "{" + head + ", \"jerseys\": [";
  for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? ", " : "") + entries[i];
  return text + "]}";
}

// The smallest valid file with `entry` as jerseys[2].
std::string withEntry(const std::string& entry) {
  return catalogueText({solidEntry, worldsEntry, entry, komEntry, sprintEntry});
}

std::string cadenceEntry(const std::string& fields) {
  return R"({"id": "cadence-cola", "name": "Cadence Cola", )" + fields + "}";
}

std::string paddedTo(std::string text, std::size_t size, char pad) {
  text.resize(size, pad);
  return text;
}

JerseyCatalogue readCatalogueText(const std::string& text,
                                  const std::optional<std::set<std::string>>& files = std::nullopt) {
  return JerseyCatalogue::read(asBytes(text), files, std::nullopt);
}

TEST(JerseyCatalogueFile, EachFaultHasItsMessage) {
  const std::string p = "jerseys[2] (cadence-cola): ";
  const std::string pngMessage = p + "art should be a PNG's file name, like \"cadence-cola.png\"";
  const std::string levelMessage = p + "level should be 1 to 99";
  const std::string shapeMessage =
      p + "unlock should be one of {\"level\": n}, {\"feat\": \u2026} or {\"worn\": \u2026}";
  const std::string nameMessage = p + "the name should be 1\u201324 characters";
  std::vector<std::string> manyEntries(129, solidEntry);
  std::string e25;
  for (int i = 0; i < 25; ++i) e25 += "\u00E9";

  struct Case {
    std::string what;
    std::string text;
    std::string message;
    std::optional<std::set<std::string>> files = std::nullopt;
  };
  const std::vector<Case> cases{
      {"one byte over the limit, never parsed", paddedTo("{", 262'145, 'x'), "jerseys.json is over 256 KB"},
      {"string over 256 bytes", withEntry(R"({"id": "a", "name": ")" + std::string(257, 'n') + "\"}"),
       "<parse>"},
      {"not an object", "[]", "jerseys.json should be an object"},
      {"empty object", "{}", "format should be \"rivok-jerseys\""},
      {"format wrong", catalogueText({solidEntry}, R"("format": "rivok-maps", "version": 1)"),
       "format should be \"rivok-jerseys\""},
      {"version as text", catalogueText({solidEntry}, R"("format": "rivok-jerseys", "version": "1")"),
       "version should be 1"},
      {"extra field after a bad version",
       catalogueText({solidEntry}, R"("format": "rivok-jerseys", "notes": 1)"), "version should be 1"},
      {"extra field", catalogueText({solidEntry}, R"("format": "rivok-jerseys", "version": 1, "notes": "x")"),
       "\"notes\" isn't a field of jerseys.json"},
      {"jerseys not a list", R"({"format": "rivok-jerseys", "version": 1, "jerseys": {}})",
       "jerseys should be a list"},
      {"no designs", catalogueText({}), "jerseys should have 1 to 128 designs"},
      {"129 designs", catalogueText(manyEntries), "jerseys should have 1 to 128 designs"},
      {"entry not an object", withEntry("3"), "jerseys[2] should be an object"},
      {"entry field unknown", withEntry(R"({"id": "x", "colour": 1})"),
       "jerseys[2]: \"colour\" isn't a field of a jersey"},
      {"id upper case", withEntry(R"({"id": "Cadence", "name": "C", "unlock": {"level": 2}})"),
       "jerseys[2]: needs an id of 1\u201340 lower-case letters and digits in words joined by hyphens, like "
       "\"cadence-cola\""},
      {"name missing", withEntry(R"({"id": "cadence-cola", "unlock": {"level": 2}})"), p + "needs a name"},
      {"name not text", withEntry(R"({"id": "cadence-cola", "name": 5, "unlock": {"level": 2}})"),
       p + "needs a name"},
      {"name of 25 accented letters",
       withEntry(R"({"id": "cadence-cola", "name": ")" + e25 + R"(", "unlock": {"level": 2}})"), nameMessage},
      {"name empty", withEntry(R"({"id": "cadence-cola", "name": "", "unlock": {"level": 2}})"), nameMessage},
      {"name of spaces", withEntry(R"({"id": "cadence-cola", "name": "   ", "unlock": {"level": 2}})"),
       nameMessage},
      {"name with a leading space",
       withEntry(R"({"id": "cadence-cola", "name": " Cola", "unlock": {"level": 2}})"), nameMessage},
      {"name with a trailing no-break space",
       withEntry(R"({"id": "cadence-cola", "name": "Cola\u00a0", "unlock": {"level": 2}})"), nameMessage},
      {"name with a line break",
       withEntry(R"({"id": "cadence-cola", "name": "Ca\nCola", "unlock": {"level": 2}})"), nameMessage},
      {"name with a zero-width space",
       withEntry(R"({"id": "cadence-cola", "name": "Ca\u200bCola", "unlock": {"level": 2}})"), nameMessage},
      {"art capitalised", withEntry(cadenceEntry(R"("art": "Cadence.png", "unlock": {"level": 2})")),
       pngMessage},
      {"art without a stem", withEntry(cadenceEntry(R"("art": ".png", "unlock": {"level": 2})")), pngMessage},
      {"art upper-case suffix", withEntry(cadenceEntry(R"("art": "cadence.PNG", "unlock": {"level": 2})")),
       pngMessage},
      {"art reaching out", withEntry(cadenceEntry(R"("art": "../x.png", "unlock": {"level": 2})")),
       pngMessage},
      {"tint bad", withEntry(cadenceEntry(R"("tint": "_t.png", "unlock": {"level": 2})")),
       p + "tint should be a PNG's file name, like \"cadence-cola-tint.png\""},
      {"art not listed", withEntry(cadenceEntry(R"("art": "cadence_cola.png", "unlock": {"level": 2})")),
       p + "art \"cadence_cola.png\" isn't beside jerseys.json", std::set<std::string>{"jerseys.json"}},
      {"level 0", withEntry(cadenceEntry(R"("unlock": {"level": 0})")), levelMessage},
      {"level 100", withEntry(cadenceEntry(R"("unlock": {"level": 100})")), levelMessage},
      {"level 2.5", withEntry(cadenceEntry(R"("unlock": {"level": 2.5})")), levelMessage},
      {"level as text", withEntry(cadenceEntry(R"("unlock": {"level": "3"})")), shapeMessage},
      {"level and feat", withEntry(cadenceEntry(R"("unlock": {"level": 3, "feat": "everest"})")),
       shapeMessage},
      {"unlock missing", withEntry(R"({"id": "cadence-cola", "name": "Cadence Cola"})"), shapeMessage},
      {"unlock unknown form", withEntry(cadenceEntry(R"("unlock": {"rides": 3})")), shapeMessage},
      {"feat unknown", withEntry(cadenceEntry(R"("unlock": {"feat": "everything"})")),
       p + "feat \"everything\" isn't one of rides-100, everest, first-win, series-win"},
      {"worn unknown", withEntry(cadenceEntry(R"("unlock": {"worn": "tour"})")),
       p + "worn \"tour\" isn't one of worlds, kom, sprint"},
      {"second solid", catalogueText({solidEntry, worldsEntry, komEntry, sprintEntry, solidEntry}),
       "jerseys[4]: the id \"solid\" is used twice"},
      {"solid with art",
       catalogueText({R"({"id": "solid", "name": "P", "art": "solid.png", "unlock": {"level": 1}})",
                      worldsEntry, komEntry, sprintEntry}),
       "needs \"solid\": the plain jersey (no pictures), at level 1"},
      {"solid at level 2",
       catalogueText(
           {R"({"id": "solid", "name": "P", "unlock": {"level": 2}})", worldsEntry, komEntry, sprintEntry}),
       "needs \"solid\": the plain jersey (no pictures), at level 1"},
      {"two kom designs", withEntry(R"({"id": "dots", "name": "Dots", "unlock": {"worn": "kom"}})"),
       "needs exactly one design worn as \"kom\" (has 2)"},
      {"worlds missing and kom twice",
       catalogueText(
           {solidEntry, komEntry, sprintEntry, R"({"id": "dots", "name": "D", "unlock": {"worn": "kom"}})"}),
       "needs exactly one design worn as \"worlds\" (has 0)"},
  };
  for (const Case& c : cases) {
    try {
      readCatalogueText(c.text, c.files);
      ADD_FAILURE() << c.what << ": read";
    } catch (const JerseyCatalogue::Problem& problem) {
      if (c.message == "<parse>") {
        EXPECT_TRUE(problem.message.starts_with("jerseys.json isn't valid JSON ("))
            << c.what << ": " << problem.message;
        EXPECT_TRUE(problem.message.ends_with(")")) << c.what;
      } else {
        EXPECT_EQ(problem.message, c.message) << c.what;
        EXPECT_EQ(problem.description(), c.message);
      }
    }
  }
}

TEST(JerseyCatalogueFile, AcceptedEdges) {
  std::string e24;
  for (int i = 0; i < 24; ++i) e24 += (i % 2 ? "e\u0301" : "\u00E9");  // precomposed and combining alike
  const std::string listed =
      withEntry(cadenceEntry(R"("art": "cadence_cola.png", "tint": "t-1.png", "unlock": {"level": 2.0})"));
  struct Case {
    std::string what;
    std::string text;
    std::optional<std::set<std::string>> files = std::nullopt;
  };
  const std::vector<Case> cases{
      {"exactly 262,144 bytes", paddedTo(withEntry(cadenceEntry(R"("unlock": {"level": 2})")), 262'144, ' ')},
      {"version 1.0", catalogueText({solidEntry, worldsEntry, komEntry, sprintEntry},
                                    R"("version": 1.0, "format": "rivok-jerseys")")},
      {"24 accented letters",
       withEntry(R"({"id": "cadence-cola", "name": ")" + e24 + R"(", "unlock": {"feat": "everest"}})")},
      {"pictures listed", listed, std::set<std::string>{"cadence_cola.png", "t-1.png"}},
      {"pictures not checked without a listing", listed},
  };
  for (const Case& c : cases) {
    EXPECT_NO_THROW(readCatalogueText(c.text, c.files)) << c.what;
  }
  const JerseyCatalogue read = readCatalogueText(listed);
  ASSERT_EQ(read.designs().size(), 5u);
  EXPECT_EQ(read.designs()[2], (JerseyDesign{*JerseyPattern::make("cadence-cola"), "Cadence Cola",
                                             "cadence_cola.png", "t-1.png", JerseyUnlock::level(2)}));
  EXPECT_EQ(read.designs()[1].unlock, JerseyUnlock::worn(JerseyWorn::worlds));
  EXPECT_EQ(read.folder(), std::nullopt);
}

// MARK: Queries

JerseyDesign designOf(const std::string& id, JerseyUnlock unlock) {
  return JerseyDesign{*JerseyPattern::make(id), id, std::nullopt, std::nullopt, unlock};
}

std::vector<std::string> idsOf(const std::vector<JerseyDesign>& designs) {
  std::vector<std::string> ids;
  for (const auto& d : designs) ids.push_back(d.id.rawValue());
  return ids;
}

JerseyCatalogue lettersCatalogue() {
  return JerseyCatalogue(
      {designOf("a", JerseyUnlock::feat(JerseyFeat::everest)), designOf("b", JerseyUnlock::level(5)),
       designOf("c", JerseyUnlock::worn(JerseyWorn::kom)), designOf("d", JerseyUnlock::level(1)),
       designOf("e", JerseyUnlock::feat(JerseyFeat::rides100)), designOf("f", JerseyUnlock::level(5))},
      std::nullopt);
}

TEST(JerseyCatalogue, KitPageOrderAndUnlocks) {
  const JerseyCatalogue catalogue = lettersCatalogue();
  EXPECT_EQ(idsOf(catalogue.choosable()), (std::vector<std::string>{"d", "b", "f", "e", "a"}));
  EXPECT_EQ(idsOf(catalogue.worn()), (std::vector<std::string>{"c"}));
  EXPECT_EQ(catalogue.worn(JerseyWorn::kom).rawValue(), "c");
  EXPECT_EQ(catalogue.worn(JerseyWorn::sprint), JerseyPattern::green());
  EXPECT_EQ(JerseyCatalogue().worn(JerseyWorn::worlds), JerseyPattern::neon());

  const JerseyFacts level4{.level = 4};
  JerseyFacts level5 = level4;
  level5.level = 5;
  EXPECT_EQ(idsOf(catalogue.newlyUnlocked(level4, level5)), (std::vector<std::string>{"b", "f"}));
  JerseyFacts climbed = level5;
  climbed.climbed = 8848.0;
  EXPECT_EQ(idsOf(catalogue.newlyUnlocked(level5, climbed)), (std::vector<std::string>{"a"}));
  EXPECT_EQ(idsOf(catalogue.unlocked(climbed)), (std::vector<std::string>{"d", "b", "f", "a"}));
  EXPECT_TRUE(catalogue.mayWear(*JerseyPattern::make("a"), climbed));
  EXPECT_FALSE(catalogue.mayWear(*JerseyPattern::make("c"), climbed));
  EXPECT_FALSE(catalogue.mayWear(*JerseyPattern::make("zz"), climbed));
}

TEST(JerseyCatalogue, FeatThresholds) {
  JerseyFacts facts;
  facts.rides = 99;
  EXPECT_FALSE(met(JerseyFeat::rides100, facts));
  facts.rides = 100;
  EXPECT_TRUE(met(JerseyFeat::rides100, facts));
  facts.climbed = 8847.9;
  EXPECT_FALSE(met(JerseyFeat::everest, facts));
  facts.climbed = 8848.0;
  EXPECT_TRUE(met(JerseyFeat::everest, facts));
  EXPECT_FALSE(met(JerseyFeat::firstWin, facts));
  facts.raceWins = 1;
  EXPECT_TRUE(met(JerseyFeat::firstWin, facts));
  EXPECT_FALSE(met(JerseyFeat::seriesWin, facts));
}

TEST(JerseyCatalogue, DrawnPatterns) {
  const JerseyCatalogue empty;
  EXPECT_EQ(empty.drawn(JerseyPattern::flames()), JerseyPattern::flames());
  EXPECT_EQ(empty.drawn(JerseyPattern::neon()), JerseyPattern::solid());
  EXPECT_EQ(empty.drawn(*JerseyPattern::make("cadence-cola")), JerseyPattern::solid());
  const JerseyCatalogue letters = lettersCatalogue();
  EXPECT_EQ(letters.drawn(*JerseyPattern::make("b")).rawValue(), "b");
  EXPECT_EQ(letters.drawn(*JerseyPattern::make("c")), JerseyPattern::solid());  // worn as kom
  EXPECT_EQ(letters.drawn(JerseyPattern::flames()), JerseyPattern::solid());    // not in this catalogue
}

TEST(JerseyCatalogue, RepeatedIdKeepsFirstPosition) {
  const JerseyCatalogue catalogue(
      {designOf("x", JerseyUnlock::level(2)), designOf("x", JerseyUnlock::level(9))}, std::nullopt);
  EXPECT_EQ(catalogue.byID().at(*JerseyPattern::make("x")), 0u);
  EXPECT_EQ(catalogue.design(*JerseyPattern::make("x"))->unlock, JerseyUnlock::level(2));
  EXPECT_NE(std::hash<JerseyUnlock>{}(JerseyUnlock::level(2)),
            std::hash<JerseyUnlock>{}(JerseyUnlock::level(9)));
}

TEST(JerseyCatalogue, PatternLookupsFollowTheSharedCatalogue) {
  const JerseyPattern cola = *JerseyPattern::make("cadence-cola");
  {
    const JerseyCatalogue::TestCatalogue scoped{JerseyCatalogue()};
    EXPECT_EQ(cola.title(), "Cadence Cola");
    EXPECT_EQ(JerseyPattern::make("a1-2b")->title(), "A1 2b");
    EXPECT_EQ(cola.design(), std::nullopt);
    EXPECT_EQ(cola.unlockLevel(), std::nullopt);
  }
  const JerseyCatalogue::TestCatalogue scoped{
      JerseyCatalogue({JerseyDesign{cola, "Cola & Co", std::nullopt, std::nullopt, JerseyUnlock::level(7)},
                       designOf("laurel", JerseyUnlock::feat(JerseyFeat::firstWin))},
                      std::nullopt)};
  EXPECT_EQ(cola.title(), "Cola & Co");
  EXPECT_EQ(cola.unlockLevel(), 7);
  EXPECT_EQ(JerseyPattern::make("laurel")->unlockLevel(), std::nullopt);
}

class JerseyTexts : public testing::LocalizedTextsTest {};

TEST_F(JerseyTexts, UnlockLabels) {
  expectTexts({
      {[] { return JerseyUnlock::feat(JerseyFeat::everest).label(); }, "Everest"},
      {[] { return JerseyUnlock::feat(JerseyFeat::rides100).blurb(); }, "Finish 100 rides"},
      {[] { return JerseyUnlock::worn(JerseyWorn::worlds).blurb(); },
       "Win your category's Worlds; wear it until the next"},
      {[] { return JerseyUnlock::worn(JerseyWorn::kom).label(); }, "King of the mountains"},
  });
  Localizer::shared().resetForTesting();
  EXPECT_EQ(JerseyUnlock::level(12).label(), "Level 12");
  EXPECT_EQ(JerseyUnlock::level(12).blurb(), "Reach level 12");
}

// MARK: Loading

TEST(JerseyCatalogueLoading, FaultyCandidateIsLoggedAndTheNextRead) {
  testing::TemporaryFolder folder;
  std::filesystem::create_directories(folder.path() / "one");
  std::filesystem::create_directories(folder.path() / "two");
  std::ofstream(folder.path() / "one" / "jerseys.json") << "{}";
  // The second names a picture that its folder holds.
  std::ofstream(folder.path() / "two" / "jerseys.json")
      << withEntry(cadenceEntry(R"("art": "cola.png", "unlock": {"level": 3})"));
  std::ofstream(folder.path() / "two" / "cola.png") << "png";

  std::ostringstream log;
  const JerseyCatalogue catalogue =
      JerseyCatalogue::load({folder.path() / "missing" / "jerseys.json",
                             folder.path() / "one" / "jerseys.json", folder.path() / "two" / "jerseys.json"},
                            log);
  EXPECT_EQ(log.str(), "[jerseys] jerseys.json: format should be \"rivok-jerseys\"\n");
  EXPECT_EQ(catalogue.designs().size(), 5u);
  EXPECT_EQ(catalogue.folder(), folder.path() / "two");

  std::ostringstream none;
  EXPECT_TRUE(JerseyCatalogue::load({folder.path() / "one" / "jerseys.json"}, none).isEmpty());
  EXPECT_FALSE(none.str().empty());
}

TEST(JerseyCatalogueLoading, ShippedCatalogueIsShared) {
  const JerseyCatalogue& shared = JerseyCatalogue::shared();
  ASSERT_FALSE(shared.isEmpty());
  EXPECT_EQ(shared.folder()->filename(), "jerseys");
  for (const JerseyPattern& classic : JerseyPattern::classic()) EXPECT_EQ(shared.drawn(classic), classic);
  EXPECT_EQ(shared.worn(JerseyWorn::worlds), JerseyPattern::neon());
  EXPECT_EQ(shared.worn(JerseyWorn::kom), JerseyPattern::polka());
  EXPECT_EQ(shared.worn(JerseyWorn::sprint), JerseyPattern::green());
  for (JerseyFeat feat : allCases<JerseyFeat>()) {
    EXPECT_EQ(std::count_if(shared.designs().begin(), shared.designs().end(),
                            [&](const JerseyDesign& d) { return d.unlock.feat() == feat; }),
              1);
  }
  EXPECT_EQ(JerseyPattern::chevrons().unlockLevel(), 4);
}

// MARK: Kit

TEST(Kit, DecodingDegradesFieldByField) {
  const Kit defaults;
  EXPECT_EQ(Kit::fromJson(Json::object()), defaults);

  Kit blue = defaults;
  blue.colorHex = 0x0000FF;
  EXPECT_EQ(Kit::fromJson(parseJson(R"({"pattern": "polka", "colorHex": 255})")), blue);

  Kit stripes = defaults;
  stripes.pattern = JerseyPattern::stripes();
  EXPECT_EQ(Kit::fromJson(parseJson(R"({"pattern": "stripes", "colorHex": "255", "extra": true})")), stripes);

  for (const char* text :
       {R"({"pattern": "Stripes"})", R"({"pattern": "two words"})", R"({"pattern": 4})",
        R"({"pattern": "neon"})", R"({"pattern": "rainbow"})", R"({"pattern": "green"})"}) {
    EXPECT_EQ(Kit::fromJson(parseJson(text)), defaults) << text;
  }
  for (const char* bad : {"-1", "1.5", "4294967296", "null", "true", "[1]"}) {
    EXPECT_EQ(Kit::fromJson(parseJson(std::string(R"({"skinHex": )") + bad + "}")).skinHex, defaults.skinHex)
        << bad;
  }
  // Values are used as stored, top byte and all.
  EXPECT_EQ(Kit::fromJson(parseJson(R"({"bikeHex": 4294967295, "shoesHex": 3.0})")).bikeHex, 0xFFFFFFFFu);
  EXPECT_EQ(Kit::fromJson(parseJson(R"({"shoesHex": 3.0})")).shoesHex, 3u);
  EXPECT_THROW(Kit::fromJson(Json::array()), RecordError);
}

TEST(Kit, EncodingAndIdentity) {
  const Json encoded = Kit().toJson();
  EXPECT_EQ(
      dumpJson(encoded),
      R"({"pattern":"solid","colorHex":2286847,"accentHex":16777215,"helmetHex":16054010,"shortsHex":1447452,)"
      R"("socksHex":16053494,"shoesHex":15921906,"bikeHex":2764088,"skinHex":15251862})");
  EXPECT_EQ(Kit::fromJson(encoded), Kit());
  Kit other;
  other.pattern = JerseyPattern::chevrons();
  other.skinHex = Kit::skins[0];
  EXPECT_EQ(Kit::fromJson(other.toJson()), other);

  Kit skin = Kit();
  skin.skinHex = Kit::skins[4];
  EXPECT_NE(skin, Kit());
  EXPECT_NE(std::hash<Kit>{}(skin), std::hash<Kit>{}(Kit()));
  EXPECT_EQ(Kit().colorHex, Kit::colors[0]);
  EXPECT_EQ(Kit().skinHex, Kit::skins[2]);
  EXPECT_EQ(Kit::migrated(JerseyPattern::chevrons()), JerseyPattern::chevrons());
  EXPECT_EQ(Kit::migrated(JerseyPattern::neon()), JerseyPattern::solid());
}

}  // namespace
}  // namespace rivok
