#include "RivokCore/Workout/WorkoutImport.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "RivokPlatform/Text/NumberText.hpp"
#include "Support/LocalizedTexts.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

using IRole = WorkoutStep::Role;
using Failure = WorkoutImport::Failure;

std::string importFixture(const std::string& name) {
  std::ifstream file(testing::testDataDir() / "workouts-import" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Workout importText(std::string_view text, std::string_view filename, double ftp = 200) {
  return WorkoutImport::read(asBytes(text), filename, ftp);
}

std::optional<Failure> importFailureOf(std::string_view text, std::string_view filename, double ftp = 200) {
  try {
    importText(text, filename, ftp);
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

// role seconds from>to label, for whole tables of steps.
std::vector<std::string> importLines(const std::vector<WorkoutStep>& steps) {
  std::vector<std::string> lines;
  for (const WorkoutStep& s : steps) {
    lines.push_back(std::string(rawValue(s.role)) + " " + formatShortest(s.seconds) + " " +
                    formatShortest(s.from) + ">" + formatShortest(s.to) + " " + s.label +
                    (s.set ? " set" + formatInteger(*s.set) : ""));
  }
  return lines;
}

std::string ergOf(std::string_view header, std::string_view data) {
  return "[COURSE HEADER]\n" + std::string(header) + "[END COURSE HEADER]\n[COURSE DATA]\n" +
         std::string(data) + "[END COURSE DATA]\n";
}

constexpr std::string_view importExampleData = "0 125\n10 125\n10 250\n15 250\n15 125\n20 125\n";

// MARK: Formats by name

TEST(WorkoutImport, ReadsZwoFilesInAnyCaseOfTheExtension) {
  const Workout hills = importText(importFixture("Hills.ZWO"), "Hills.ZWO");
  EXPECT_EQ(hills.id(), "import-e19b5c7bb7614b87");
  EXPECT_EQ(hills.name(), "Hills");
  EXPECT_EQ(hills.note(), "Three climbs.");
  EXPECT_EQ(hills.origin(), Workout::Origin::imported);
  EXPECT_EQ(hills.focus(), Workout::Focus::vo2);
  EXPECT_EQ(hills.summary(), "3 efforts of up to 2:00, to 110%");
  EXPECT_EQ(hills.duration(), 1140);
  EXPECT_EQ(hills.starts()[1], 300);
  EXPECT_EQ(hills.steps()[1].repCount, 3);
  EXPECT_EQ(hills.steps()[5].rep, 3);
  EXPECT_FALSE(hills.finish().has_value());

  // The same bytes as .xml give the same workout.
  EXPECT_EQ(importText(importFixture("Hills.ZWO"), "Hills.xml"), hills);
}

TEST(WorkoutImport, UnknownExtensionsAreJudgedFromTheNameAlone) {
  const auto fit = importFailureOf("not even looked at", "plan.fit");
  ASSERT_TRUE(fit.has_value());
  EXPECT_EQ(*fit, Failure::unknownFormat("fit"));
  EXPECT_EQ(std::string(fit->what()),
            "Rivok reads its own .json workout files and .zwo, .erg and .mrc ones, not .fit.");
  EXPECT_EQ(importFailureOf("", "README"), Failure::unknownFormat(""));
  EXPECT_EQ(importFailureOf("", "plan.JSON"), Failure::unknownFormat("json"));
  EXPECT_EQ(importFailureOf("", "archive.zwo.gz"), Failure::unknownFormat("gz"));
  EXPECT_NE(Failure::unknownFormat("fit"), Failure::unknownFormat("gz"));

  // Oversized files are refused before reading, but only once the name passed.
  const std::string huge(WorkoutImport::maxFileBytes + 1, ' ');
  EXPECT_EQ(importFailureOf(huge, "big.fit"), Failure::unknownFormat("fit"));
  EXPECT_EQ(importFailureOf(huge, "big.zwo"), Failure::unreadable());
  EXPECT_EQ(importFailureOf(huge, "big.erg"), Failure::unreadable());
}

TEST(WorkoutImport, FailuresOfTheZwoReader) {
  EXPECT_EQ(importFailureOf("<workout_file><workout>", "a.zwo"), Failure::unreadable());
  EXPECT_EQ(importFailureOf("<workout_file><name>N</name></workout_file>", "a.zwo"), Failure::unreadable());
  EXPECT_EQ(importFailureOf("<workout_file><workout><SteadyState Duration=\"0.5\"/></workout></workout_file>",
                            "a.zwo"),
            Failure::empty());
}

using ImportFailureTexts = ::rivok::testing::LocalizedTextsTest;

TEST_F(ImportFailureTexts, AreLookedUp) {
  expectTexts({
      {[] { return Failure::unreadable().errorDescription(); }, "That file couldn't be read as a workout."},
      {[] { return Failure::empty().errorDescription(); }, "That file has no workout steps in it."},
      {[] { return Failure::tooLong().errorDescription(); }, "That workout is over six hours long."},
  });
}

TEST_F(ImportFailureTexts, UnknownFormatFillsInTheExtension) {
  EXPECT_EQ(Failure::unknownFormat("fit").errorDescription(),
            "Rivok reads its own .json workout files and .zwo, .erg and .mrc ones, not .fit.");
  Localizer::shared().setStrings(
      StringsTable(std::map<std::string, std::string>{
          {"Rivok reads its own .json workout files and .zwo, .erg and .mrc ones, not .%@.",
           "Rivok liest eigene .json-Dateien sowie .zwo, .erg und .mrc, aber nicht .%@."}}),
      "de");
  Localizer::shared().setLanguage(*AppLanguage::named("de"));
  EXPECT_EQ(Failure::unknownFormat("fit").errorDescription(),
            "Rivok liest eigene .json-Dateien sowie .zwo, .erg und .mrc, aber nicht .fit.");
  // The English text of the exception stays English.
  EXPECT_EQ(std::string(Failure::unknownFormat("fit").what()),
            "Rivok reads its own .json workout files and .zwo, .erg and .mrc ones, not .fit.");
}

// MARK: Course files

TEST(WorkoutImport, ReadsTheErgExample) {
  const Workout erg = importText(importFixture("example.erg"), "example.erg", 300);
  EXPECT_EQ(importLines(erg.steps()),
            (std::vector<std::string>{"warmup 600 0.5>0.5 Warm up", "work 300 1>1 Threshold set1",
                                      "cooldown 300 0.5>0.5 Cool down"}));
  EXPECT_EQ(erg.name(), "example");
  EXPECT_EQ(erg.note(), std::nullopt);
  EXPECT_EQ(erg.id(), "import-5a6e52aabff5fbed");
}

TEST(WorkoutImport, CourseFileScales) {
  struct Case {
    std::string header;
    std::string data;
    double riderFtp;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      // No FTP line: the rider's threshold power.
      {"MINUTES WATTS\n",
       std::string(importExampleData),
       200,
       {"warmup 600 0.625>0.625 Warm up", "work 300 1.25>1.25 Anaerobic set1",
        "cooldown 300 0.625>0.625 Cool down"}},
      // An FTP under 50 W counts as 50 W; targets are held to 30 % … 250 %.
      {"MINUTES WATTS\nFTP = 20\n",
       std::string(importExampleData),
       200,
       {"work 600 2.5>2.5 Anaerobic set1", "work 300 2.5>2.5 Anaerobic set2",
        "work 300 2.5>2.5 Anaerobic set3"}},
      {"MINUTES WATTS\n",
       std::string(importExampleData),
       20,
       {"work 600 2.5>2.5 Anaerobic set1", "work 300 2.5>2.5 Anaerobic set2",
        "work 300 2.5>2.5 Anaerobic set3"}},
      // An FTP that is no number leaves the rider's; the last line counts.
      {"MINUTES WATTS\nFTP = 250\nFTP = lots\n",
       std::string(importExampleData),
       500,
       {"warmup 600 0.3>0.3 Warm up", "rest 300 0.5>0.5 Easy", "cooldown 300 0.3>0.3 Cool down"}},
      // Percentages: 300 % and 10 % are held to 2.5 and 0.3.
      {"MINUTES PERCENT\n",
       "0 300\n1 300\n1 10\n2 10\n",
       200,
       {"work 60 2.5>2.5 Anaerobic set1", "cooldown 60 0.3>0.3 Cool down"}},
      // A later MINUTES line wins; commas and extra columns are fine; points
      // less than a second apart or going back make no step.
      {"MINUTES PERCENT\nMINUTES WATTS\n",
       "0, 100, x\n0 100\n5 100\n4 200\n9 200\n",
       200,
       {"warmup 300 0.5>0.5 Warm up", "work 300 1>1 Threshold set1"}},
      // Repeated efforts of one length and target form one set.
      {"MINUTES PERCENT\n",
       "0 50\n2 50\n2 100\n4 100\n4 50\n5 50\n5 101\n7 101\n7 50\n8 50\n8 110\n10 110\n",
       200,
       {"warmup 120 0.5>0.5 Warm up", "work 120 1>1 Threshold set1", "rest 60 0.5>0.5 Easy",
        "work 120 1.01>1.01 Threshold set1", "rest 60 0.5>0.5 Easy", "work 120 1.1>1.1 VO₂ set2"}},
      // A ramp takes its kind from its higher end.
      {"MINUTES PERCENT\n", "0 40\n10 90\n", 200, {"work 600 0.4>0.9 Sweet spot set1"}},
  };
  for (const Case& c : cases) {
    const Workout workout = importText(ergOf(c.header, c.data), "c.erg", c.riderFtp);
    EXPECT_EQ(importLines(workout.steps()), c.steps) << c.header << c.data;
  }
  // Without a data section, or with fewer than two points, there are no steps.
  EXPECT_EQ(importFailureOf("MINUTES WATTS\n0 100\n", "a.erg"), Failure::empty());
  EXPECT_EQ(importFailureOf(ergOf("", "0 100\n"), "a.mrc"), Failure::empty());
  EXPECT_EQ(importFailureOf(ergOf("", "0 100\n0.001 100\n"), "a.txt"), Failure::empty());
}

TEST(WorkoutImport, CourseFileNamesAndText) {
  struct Case {
    std::string text;
    std::string name;
  };
  const std::string data = "[COURSE DATA]\n0 50\n10 50\n[END COURSE DATA]\n";
  const std::vector<Case> cases = {
      {"DESCRIPTION = Tempo Builder\nFILE NAME = other.erg\n" + data, "Tempo Builder"},
      {"FILE NAME = other.erg\nDESCRIPTION = Tempo Builder\n" + data, "Tempo Builder"},
      {"File Name=C:\\plans\\Over.Unders.erg\n" + data, "C:\\plans\\Over.Unders"},
      {"DESCRIPTION =  \n" + data, "Course"},
      {data, "Course"},
      // A description after the data section still names the workout.
      {data + "description = Late", "Late"},
      // Latin-1, with NEL (0x85) as a line break.
      {"DESCRIPTION = Caf\xE9 au lait\x85" + data, "Café au lait"},
      // Carriage returns alone, and U+2028 between lines.
      {"DESCRIPTION = Old Mac\r[COURSE DATA]\r0 50\r10 50\r", "Old Mac"},
      {"DESCRIPTION = Separated\u2028[COURSE DATA]\u20280 50\u202810 50", "Separated"},
  };
  for (const Case& c : cases) {
    const Workout workout = importText(c.text, "Course.txt");
    EXPECT_EQ(workout.name(), c.name) << c.text;
    EXPECT_EQ(workout.steps().size(), 1u) << c.text;
  }
}

// MARK: Ids, names, notes

TEST(WorkoutImport, IdsAreContentDigests) {
  // Pinned from an FNV-1a computation made apart from this code; the scales
  // are multiplied (201 × 0.01 × 1000 cuts to 2010, 201 ÷ 100 × 1000 to 2009).
  const std::string percent = ergOf("MINUTES PERCENT\n", "0 50\n5 50\n5 201\n10 201\n10 50\n15 50\n");
  EXPECT_EQ(importText(percent, "pct.mrc").id(), "import-2a903b087405c5a3");
  const std::string watts =
      ergOf("MINUTES WATTS\nFTP=200\n", "0 100\n5 100\n5 201\n10 201\n10 100\n15 100\n");
  EXPECT_EQ(importText(watts, "watts.erg").id(), "import-1e6e20e5a730055b");

  // One target 1 % higher is another workout.
  std::string changed = importFixture("example.erg");
  changed.replace(changed.find("10\t250\r\n15\t250"), 14, "10\t252.5\r\n15\t252.5");
  EXPECT_EQ(importText(changed, "example.erg").steps()[1].from, 1.01);
  EXPECT_NE(importText(changed, "example.erg").id(), "import-5a6e52aabff5fbed");

  WorkoutStep step;
  step.role = IRole::work;
  step.seconds = 180.9;
  step.from = 1.1;
  step.to = 1.1;
  // FNV-1a of "work|180|1100|1100" with no name.
  EXPECT_EQ(WorkoutImport::importID("", {step}), "98e6c4a47af44c07");
  EXPECT_EQ(WorkoutImport::importID("", {}), "cbf29ce484222325");
}

TEST(WorkoutImport, NamesAndNotesAreTrimmedAndShortened) {
  std::string longName;
  for (int i = 0; i < 70; ++i) longName += "e\u0301";  // 70 characters, 140 scalars
  std::string longNote(450, 'n');
  const std::string document = "<workout_file><name>\n\u3000 " + longName + "\t\n</name><description> " +
                               longNote +
                               " </description><workout><SteadyState Duration=\"60\"/>"
                               "</workout></workout_file>";
  const Workout workout = importText(document, "x.zwo");
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "e\u0301";
  EXPECT_EQ(workout.name(), sixty);
  EXPECT_EQ(workout.note(), std::string(400, 'n'));
  // The id is made from the whole name.
  EXPECT_EQ(workout.id(),
            "import-" + WorkoutImport::importID(longName, WorkoutImport::tidy(workout.steps())));

  // A name of white space gives the file's base name; the note may be empty.
  const Workout unnamed = importText(
      "<workout_file><name> </name><description/><workout><SteadyState Duration=\"60\"/>"
      "</workout></workout_file>",
      "My.Plan.zwo");
  EXPECT_EQ(unnamed.name(), "My.Plan");
  EXPECT_EQ(unnamed.note(), "");
}

// MARK: Checks and tidying

TEST(WorkoutImport, SixHoursAtMost) {
  const auto zwo = [](std::string_view seconds) {
    return "<workout_file><workout><SteadyState Duration=\"" + std::string(seconds) +
           "\" Power=\"0.7\"/><SteadyState Duration=\"" + std::string(seconds) +
           "\" Power=\"0.7\"/></workout></workout_file>";
  };
  EXPECT_EQ(importText(zwo("10800"), "six.zwo").duration(), 21'600);
  const auto over = importFailureOf(zwo("10800.5"), "over.zwo");
  ASSERT_TRUE(over.has_value());
  EXPECT_EQ(*over, Failure::tooLong());
  EXPECT_EQ(std::string(over->what()), "That workout is over six hours long.");

  // A small file of many repeats fails the same way, without unfolding them all.
  std::string many = "<workout_file><workout>";
  for (int i = 0; i < 20'000; ++i) many += "<IntervalsT Repeat=\"100\"/>";
  many += "</workout></workout_file>";
  EXPECT_EQ(importFailureOf(many, "many.zwo"), Failure::tooLong());

  std::string course = "MINUTES WATTS\n[COURSE DATA]\n";
  for (int minute = 0; minute <= 361; minute += 1) course += formatInteger(minute) + " 100\n";
  EXPECT_EQ(importFailureOf(course, "long.erg"), Failure::tooLong());
}

TEST(WorkoutImport, Tidying) {
  const auto make = [](IRole role, double seconds, double from, double to) {
    WorkoutStep s;
    s.role = role;
    s.seconds = seconds;
    s.from = from;
    s.to = to;
    s.label = "As read";
    s.cadence = 90;
    return s;
  };
  struct Case {
    std::vector<WorkoutStep> steps;
    std::vector<std::string> tidied;
  };
  const std::vector<Case> cases = {
      {{make(IRole::rest, 300, 0.4, 0.4), make(IRole::steady, 1200, 0.7, 0.7)},
       {"warmup 300 0.4>0.4 Warm up", "cooldown 1200 0.7>0.7 Cool down"}},
      {{make(IRole::rest, 600, 0.5, 0.5)}, {"warmup 600 0.5>0.5 Warm up"}},
      {{make(IRole::steady, 0.99, 0.5, 0.5), make(IRole::work, 60, 0.1, 3.0),
        make(IRole::steady, 60, 0.7, 0.85), make(IRole::rest, 0, 0.5, 0.5)},
       {"work 60 0.3>2.5 As read", "steady 60 0.7>0.85 As read"}},
      {{make(IRole::warmup, 60, 0.9, 0.9), make(IRole::cooldown, 60, 0.2, 0.2)},
       {"warmup 60 0.9>0.9 As read", "cooldown 60 0.3>0.3 As read"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    const auto tidied = WorkoutImport::tidy(c.steps);
    EXPECT_EQ(importLines(tidied), c.tidied);
    for (const WorkoutStep& s : tidied) EXPECT_EQ(s.cadence, 90);
  }

  // The same through a file: a rest at 0.4 and a steady block at 0.7.
  const Workout both = importText(
      "<workout_file><workout><SteadyState Duration=\"300\" Power=\"0.4\"/>"
      "<SteadyState Duration=\"1200\" Power=\"0.7\"/></workout></workout_file>",
      "Easy Spin.zwo");
  EXPECT_EQ(importLines(both.steps()),
            (std::vector<std::string>{"warmup 300 0.4>0.4 Warm up", "cooldown 1200 0.7>0.7 Cool down"}));
  EXPECT_EQ(both.name(), "Easy Spin");
  EXPECT_EQ(both.summary(), "25 min of steady riding");
}

TEST(WorkoutImport, TheNumberRule) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  for (const Case& c :
       {Case{"60", 60.0}, Case{" \t60.5\t ", 60.5}, Case{"+1e3", 1000.0}, Case{"-1e6", -1e6},
        Case{"0x10", 16.0}, Case{"1e6", 1e6}, Case{"1000000.5", std::nullopt}, Case{"inf", std::nullopt},
        Case{"nan", std::nullopt}, Case{"", std::nullopt}, Case{"6 0", std::nullopt},
        Case{"1,5", std::nullopt}, Case{"\n60", std::nullopt}, Case{"60W", std::nullopt}}) {
    EXPECT_EQ(WorkoutImport::number(c.text), c.value) << c.text;
  }
}

}  // namespace
}  // namespace rivok
