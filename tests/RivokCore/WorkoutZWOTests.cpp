#include "RivokCore/Workout/WorkoutZWO.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <string>
#include <vector>

#include "RivokCore/Workout/ZWOReader.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok {
namespace {

using ZRole = WorkoutStep::Role;
using ZCue = WorkoutStep::Cue;

WorkoutStep zwoTestStep(ZRole role, double seconds, double from, double to = -1) {
  WorkoutStep s;
  s.role = role;
  s.seconds = seconds;
  s.from = from;
  s.to = to < 0 ? from : to;
  s.cue = role == ZRole::work ? ZCue::effort : ZCue::steady;
  s.label = "Step";
  return s;
}

Workout zwoTestWorkout(std::vector<WorkoutStep> steps, Workout::Focus focus = Workout::Focus::vo2,
                       std::string name = "Test", std::string summary = "") {
  return Workout("zwo-test", std::move(name), focus, std::move(summary), Workout::numbered(std::move(steps)),
                 Workout::Origin::built);
}

std::string zwoText(const Data& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> zwoTags(const Workout& workout) {
  std::vector<std::string> tags;
  for (const auto& element : WorkoutZWO::elements(workout)) tags.push_back(element.tag);
  return tags;
}

// The first example: a rising warm-up, 5 × (3 min at 1.10, 2 min at 0.50)
// and a falling cool-down, with coach calls that land inside elements.
Workout zwoFiveByThree() {
  std::vector<WorkoutStep> steps;
  WorkoutStep warmup = zwoTestStep(ZRole::warmup, 600, 0.45, 0.75);
  warmup.calls = std::vector<ScriptLine>{ScriptLine::at(30.5, CoachCall::info("Settle in"))};
  steps.push_back(warmup);
  for (int k = 0; k < 5; ++k) {
    WorkoutStep work = zwoTestStep(ZRole::work, 180, 1.1);
    if (k == 2) {
      work.calls = std::vector<ScriptLine>{
          ScriptLine::toGo(10, CoachCall::push("Hold it", std::string("Ten seconds")))};
    }
    steps.push_back(work);
    steps.push_back(zwoTestStep(ZRole::rest, 120, 0.5));
  }
  WorkoutStep cooldown = zwoTestStep(ZRole::cooldown, 300, 0.6, 0.4);
  cooldown.calls =
      std::vector<ScriptLine>{ScriptLine::at(0, CoachCall::relax("Spin \"easy\" & relax", std::string("")))};
  steps.push_back(cooldown);
  return zwoTestWorkout(std::move(steps), Workout::Focus::vo2, "Five by Three & More");
}

constexpr std::string_view zwoFiveByThreeText =
    "<workout_file>\n"
    "    <author>Rivok</author>\n"
    "    <name>Five by Three &amp; More</name>\n"
    "    <description></description>\n"
    "    <sportType>bike</sportType>\n"
    "    <tags>\n"
    "        <tag name=\"VO2\"/>\n"
    "    </tags>\n"
    "    <workout>\n"
    "        <Warmup Duration=\"600\" PowerLow=\"0.45\" PowerHigh=\"0.75\">\n"
    "            <textevent timeoffset=\"30\" message=\"Settle in\"/>\n"
    "        </Warmup>\n"
    "        <IntervalsT Repeat=\"5\" OnDuration=\"180\" OffDuration=\"120\" OnPower=\"1.1\" "
    "OffPower=\"0.5\">\n"
    "            <textevent timeoffset=\"770\" message=\"Hold it · Ten seconds\"/>\n"
    "        </IntervalsT>\n"
    "        <Cooldown Duration=\"300\" PowerLow=\"0.6\" PowerHigh=\"0.4\">\n"
    "            <textevent timeoffset=\"0\" message=\"Spin &quot;easy&quot; &amp; relax\"/>\n"
    "        </Cooldown>\n"
    "    </workout>\n"
    "</workout_file>\n";

// MARK: Writer

TEST(WorkoutZWO, WritesTheFirstExampleByteForByteInAnyProcessLocale) {
  const Workout workout = zwoFiveByThree();
  EXPECT_EQ(WorkoutZWO::fileName(workout), "zwo-test.zwo");
  EXPECT_EQ(zwoText(WorkoutZWO::encode(workout, "Rivok")), zwoFiveByThreeText);

  // Qt sets the user's locale; a German one must not turn 0.45 into 0,45.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "the de_DE.UTF-8 locale is installed by setup.sh";
  const std::string underGerman = zwoText(WorkoutZWO::encode(workout, "Rivok"));
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(underGerman, zwoFiveByThreeText);
}

TEST(WorkoutZWO, DescriptionAndTagFollowTheWorkout) {
  Workout workout =
      zwoTestWorkout({zwoTestStep(ZRole::steady, 60, 0.7)}, Workout::Focus::sweetSpot, "N", "Two blocks");
  workout.setNote(std::string("Keep \"cadence\" high"));
  const std::string text = zwoText(WorkoutZWO::encode(workout, "A <b>"));
  EXPECT_NE(text.find("    <author>A &lt;b&gt;</author>\n"), std::string::npos);
  EXPECT_NE(text.find("    <description>Two blocks. Keep &quot;cadence&quot; high</description>\n"),
            std::string::npos);
  EXPECT_NE(text.find("        <tag name=\"SWEET-SPOT\"/>\n"), std::string::npos);

  const Workout noSummary = Workout("x", "N", Workout::Focus::tempo, "", workout.steps(),
                                    Workout::Origin::built, std::string("Only the note"));
  EXPECT_NE(zwoText(WorkoutZWO::encode(noSummary, "")).find("    <description>Only the note</description>\n"),
            std::string::npos);
}

TEST(WorkoutZWO, NumberAndTextForms) {
  struct Fraction {
    double value;
    const char* text;
  };
  for (const Fraction& f :
       {Fraction{1.0, "1.0"}, Fraction{0.75, "0.75"}, Fraction{0.756, "0.756"}, Fraction{1.05, "1.05"},
        Fraction{0.7564, "0.756"}, Fraction{0.0, "0.0"}, Fraction{1.9996, "2.0"}, Fraction{2.5, "2.5"}}) {
    EXPECT_EQ(WorkoutZWO::fractionText(f.value), f.text) << f.value;
  }
  struct Seconds {
    double value;
    const char* text;
  };
  for (const Seconds& s : {Seconds{0.4, "1"}, Seconds{90.5, "91"}, Seconds{90.49, "90"}, Seconds{0, "1"},
                           Seconds{-30, "1"}, Seconds{3600, "3600"}}) {
    EXPECT_EQ(WorkoutZWO::secondsText(s.value), s.text) << s.value;
  }
  EXPECT_EQ(WorkoutZWO::escaped("a&b<c>d\"e'f\r\n\tg · é"), "a&amp;b&lt;c&gt;d&quot;e&apos;f   g · é");
}

TEST(WorkoutZWO, IntervalPairsFoldOnlyWhenRepeated) {
  const WorkoutStep work = zwoTestStep(ZRole::work, 240, 1.05);
  const WorkoutStep rest = zwoTestStep(ZRole::rest, 120, 0.5);
  WorkoutStep zoned = work;
  zoned.heartZone = 4;

  // Four pairs and a lone effort.
  const Workout four = zwoTestWorkout({work, rest, work, rest, work, rest, work, rest, work});
  EXPECT_EQ(zwoTags(four), (std::vector<std::string>{"IntervalsT", "SteadyState"}));
  const auto elements = WorkoutZWO::elements(four);
  EXPECT_EQ(elements[0].attributes, (std::vector<std::pair<std::string, std::string>>{{"Repeat", "4"},
                                                                                      {"OnDuration", "240"},
                                                                                      {"OffDuration", "120"},
                                                                                      {"OnPower", "1.05"},
                                                                                      {"OffPower", "0.5"}}));
  EXPECT_EQ(elements[0].seconds, 4 * 360);
  EXPECT_EQ(elements[1].start, 4 * 360);

  EXPECT_EQ(zwoTags(zwoTestWorkout({work, rest})), (std::vector<std::string>{"SteadyState", "SteadyState"}));
  EXPECT_EQ(zwoTags(zwoTestWorkout({zoned, rest, zoned, rest})),
            (std::vector<std::string>{"SteadyState", "SteadyState", "SteadyState", "SteadyState"}));

  // Seconds and targets that the file would write alike still fold; a
  // different cadence does not.
  WorkoutStep nearly = work;
  nearly.seconds = 240.4;
  nearly.from = nearly.to = 1.0504;
  EXPECT_EQ(zwoTags(zwoTestWorkout({work, rest, nearly, rest})), (std::vector<std::string>{"IntervalsT"}));
  WorkoutStep spinning = work;
  spinning.cadence = 100;
  EXPECT_EQ(zwoTags(zwoTestWorkout({work, rest, spinning, rest})).size(), 4u);

  // Cadences go to the efforts and the recoveries.
  WorkoutStep fastWork = work;
  fastWork.cadence = 95;
  WorkoutStep easyRest = rest;
  easyRest.cadence = 85;
  const auto withCadence = WorkoutZWO::elements(zwoTestWorkout({fastWork, easyRest, fastWork, easyRest}));
  ASSERT_EQ(withCadence.size(), 1u);
  EXPECT_EQ(withCadence[0].attributes[5], (std::pair<std::string, std::string>{"Cadence", "95"}));
  EXPECT_EQ(withCadence[0].attributes[6], (std::pair<std::string, std::string>{"CadenceResting", "85"}));
}

TEST(WorkoutZWO, OneStepElements) {
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  WorkoutStep held = zwoTestStep(ZRole::work, 300, 1.0);
  held.cadence = 95;
  EXPECT_EQ(WorkoutZWO::element(held, 0).attributes,
            (Attributes{{"Duration", "300"}, {"Power", "1.0"}, {"Cadence", "95"}}));

  WorkoutStep sprint = zwoTestStep(ZRole::work, 20, 1.7);
  sprint.free = true;
  WorkoutStep longFree = zwoTestStep(ZRole::work, 40, 1.5);
  longFree.free = true;
  WorkoutStep longSprint = longFree;
  longSprint.cue = ZCue::sprint;
  WorkoutStep freeRide = zwoTestStep(ZRole::steady, 600, 0.65);
  freeRide.free = true;
  struct Case {
    WorkoutStep step;
    const char* tag;
    Attributes attributes;
  };
  const std::vector<Case> cases = {
      {sprint, "MaxEffort", {{"Duration", "20"}}},
      {longFree, "FreeRide", {{"Duration", "40"}}},
      {longSprint, "MaxEffort", {{"Duration", "40"}}},
      {freeRide, "FreeRide", {{"Duration", "600"}}},
      {zwoTestStep(ZRole::cooldown, 300, 0.6, 0.7),
       "Cooldown",
       {{"Duration", "300"}, {"PowerLow", "0.6"}, {"PowerHigh", "0.7"}}},
      {zwoTestStep(ZRole::warmup, 300, 0.7, 0.5),
       "Warmup",
       {{"Duration", "300"}, {"PowerLow", "0.7"}, {"PowerHigh", "0.5"}}},
      {zwoTestStep(ZRole::warmup, 300, 0.5), "SteadyState", {{"Duration", "300"}, {"Power", "0.5"}}},
      {zwoTestStep(ZRole::rest, 90.5, 0.5, 0.4),
       "Ramp",
       {{"Duration", "91"}, {"PowerLow", "0.5"}, {"PowerHigh", "0.4"}}},
  };
  for (const Case& c : cases) {
    const WorkoutZWO::Element element = WorkoutZWO::element(c.step, 42);
    EXPECT_EQ(element.tag, c.tag);
    EXPECT_EQ(element.attributes, c.attributes) << c.tag;
    EXPECT_EQ(element.start, 42);
    EXPECT_EQ(element.seconds, c.step.seconds);
  }
}

TEST(WorkoutZWO, TextEventsFallInsideTheWorkout) {
  WorkoutStep first = zwoTestStep(ZRole::steady, 600, 0.7);
  WorkoutStep second = zwoTestStep(ZRole::work, 60, 1.1);
  second.heartZone = 3;
  second.calls = std::vector<ScriptLine>{
      ScriptLine::toGo(10, CoachCall::push("Ten to go")),
      ScriptLine::at(59, CoachCall::push("Too late")),
      ScriptLine::at(0, CoachCall::go("", std::string("Only detail"))),
      ScriptLine::ahead(5, CoachCall::info("Coming up")),
  };
  WorkoutStep last = zwoTestStep(ZRole::rest, 30, 0.5);
  last.calls = std::vector<ScriptLine>{ScriptLine::toGo(0, CoachCall::relax("At the very end"))};
  const Workout workout = zwoTestWorkout({first, second, last});
  EXPECT_EQ(WorkoutZWO::textEvents(workout),
            (std::vector<WorkoutZWO::TextEvent>{
                {595, "Coming up"}, {600, "Heart rate zone 3"}, {600, "Only detail"}, {650, "Ten to go"}}));
}

// MARK: Reader

std::string zwoStepLine(const WorkoutStep& s) {
  std::string line = std::string(rawValue(s.role)) + " " + formatShortest(s.seconds) + " " +
                     formatShortest(s.from) + ">" + formatShortest(s.to) + " " +
                     std::string(rawValue(s.cue)) + " " + s.label;
  if (s.cadence) line += " rpm" + formatInteger(*s.cadence);
  if (s.free) line += *s.free ? " free" : " held";
  if (s.set) line += " set" + formatInteger(*s.set);
  return line;
}

std::optional<std::vector<std::string>> zwoReadLines(std::string_view document) {
  const auto reading = ZWOReader::read(asBytes(document));
  if (!reading) return std::nullopt;
  std::vector<std::string> lines;
  for (const WorkoutStep& step : reading->steps) lines.push_back(zwoStepLine(step));
  return lines;
}

std::string zwoInWorkout(std::string_view body) {
  return "<workout_file><workout>" + std::string(body) + "</workout></workout_file>";
}

TEST(ZWOReader, StepElements) {
  using Lines = std::vector<std::string>;
  std::vector<std::string> hundred;
  for (int k = 0; k < 100; ++k) {
    hundred.push_back("work 30 1.3>1.3 effort Anaerobic set1");
    hundred.push_back("rest 30 0.5>0.5 steady Easy");
  }
  struct Case {
    std::string body;
    Lines steps;
  };
  const std::vector<Case> cases = {
      {R"(<IntervalsT Repeat="3" OnDuration="30" OffDuration="0" OnPower="1.3"/>)",
       {"work 30 1.3>1.3 effort Anaerobic set1", "work 30 1.3>1.3 effort Anaerobic set1",
        "work 30 1.3>1.3 effort Anaerobic set1"}},
      {R"(<IntervalsT Repeat="500" OnDuration="30" OffDuration="30" OnPower="1.3" OffPower="0.5"/>)",
       hundred},
      {R"(<IntervalsT Repeat="2.9" Cadence="95" CadenceResting="80"/><MaxEffort Duration="15" Cadence="120"/><IntervalsT/>)",
       {"work 60 1>1 effort Threshold rpm95 set1", "rest 60 0.5>0.5 steady Easy rpm80",
        "work 60 1>1 effort Threshold rpm95 set1", "rest 60 0.5>0.5 steady Easy rpm80",
        "work 15 1.7>1.7 sprint Max effort free set2", "work 60 1>1 effort Threshold set3",
        "rest 60 0.5>0.5 steady Easy"}},
      {R"(<IntervalsT Repeat="0" OnDuration="40" OffDuration="20" PowerHigh="0.9" PowerLow="0.4"/>)",
       {"work 40 0.9>0.9 effort Sweet spot set1", "rest 20 0.4>0.4 steady Easy"}},
      {R"(<SteadyState Duration="300" Power="0.55"/>)", {"rest 300 0.55>0.55 steady Easy"}},
      {R"(<SteadyState Duration="5400" Power="0.95"/>)", {"steady 5400 0.95>0.95 steady Threshold"}},
      {R"(<SteadyState Duration="600" Power="1.0"/>)", {"work 600 1>1 effort Threshold"}},
      {R"(<SteadyState Duration="600" PowerLow="0.7"/><SteadyState Duration="60"/>)",
       {"steady 600 0.7>0.7 steady Endurance", "steady 60 0.6>0.6 steady Endurance"}},
      {R"(<Cooldown Duration="300" PowerLow="0.4" PowerHigh="0.7"/><Cooldown Duration="60"/>)",
       {"cooldown 300 0.7>0.4 steady Cool down", "cooldown 60 0.6>0.4 steady Cool down"}},
      {R"(<Warmup Duration="600"/><Warmup Duration="60" PowerLow="0.5" PowerHigh="0.8" Cadence="90.7"/>)",
       {"warmup 600 0.45>0.7 steady Warm up", "warmup 60 0.5>0.8 steady Warm up rpm90"}},
      {R"(<Ramp Duration="600" PowerLow="0.5" PowerHigh="1.0"/><Ramp Duration="60" PowerLow="0.7"/><Ramp Duration="60" PowerLow="0.5" PowerHigh="0.3"/>)",
       {"work 600 0.5>1 effort Threshold", "steady 60 0.7>0.7 steady Endurance",
        "rest 60 0.5>0.3 steady Easy"}},
      {R"(<FreeRide Duration="900" Cadence="0.5"/>)", {"steady 900 0.65>0.65 steady Free ride free"}},
      // Names in any case; attributes too, the first of a name counting.
      {R"(<STEADYSTATE DURATION="60" power="0.7" Power="1.5"/><sTeAdYsTaTe Duration="60" POWER="0.8"/>)",
       {"steady 60 0.7>0.7 steady Endurance", "steady 60 0.8>0.8 steady Tempo"}},
      // The number rule: spaces and tabs trimmed, strtod's whole text, finite,
      // at most a million.
      {R"(<SteadyState Duration=" 1e2	" Power="0x1p-1"/><SteadyState Duration="60" Power="nan"/><SteadyState Duration="60" Power="2e6"/><SteadyState Duration="60" Power="0,7"/><SteadyState Duration="+60" Power=" .7 x"/>)",
       {"rest 100 0.5>0.5 steady Easy", "steady 60 0.6>0.6 steady Endurance",
        "steady 60 0.6>0.6 steady Endurance", "steady 60 0.6>0.6 steady Endurance",
        "steady 60 0.6>0.6 steady Endurance"}},
      // Steps shorter than a second, unknown and text elements leave nothing.
      {R"(<SteadyState Duration="0.9" Power="0.7"/><SteadyState Duration="60s"/><Unknown Duration="60"/><textevent timeoffset="0" message="hi"/>)",
       {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zwoReadLines(zwoInWorkout(c.body)), c.steps) << c.body;
  }
  // Elements outside the workout are not steps.
  EXPECT_EQ(zwoReadLines("<workout_file><SteadyState Duration=\"60\"/><workout/></workout_file>"), Lines{});
}

TEST(ZWOReader, NameAndDescriptionAreTheFirstAnywhere) {
  const std::string document =
      "<workout_file><author>Me</author><workout><Name>Inside</Name>"
      "<SteadyState Duration=\"60\"/></workout><name>Outside</name>"
      "<description>First &amp; only</description><DESCRIPTION>Second</DESCRIPTION></workout_file>";
  const auto reading = ZWOReader::read(asBytes(document));
  ASSERT_TRUE(reading.has_value());
  EXPECT_EQ(reading->name, "Inside");
  EXPECT_EQ(reading->note, "First & only");
  EXPECT_EQ(reading->steps.size(), 1u);
}

TEST(ZWOReader, DocumentsWithoutAWorkoutOrNotWellFormedAreUnreadable) {
  std::string laughs = "<!DOCTYPE w [<!ENTITY a0 \"steady\">";
  for (int i = 1; i <= 12; ++i) {
    laughs += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&a" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><workout_file><name>&a12;</name><workout/></workout_file>";
  const std::vector<std::string> documents = {
      "<workout_file><name>N</name><description>D</description></workout_file>",
      zwoInWorkout("<SteadyState Duration=\"60\">"),
      "<workout_file><workout/>",
      "",
      "SteadyState",
      laughs,
      "<!DOCTYPE w [<!ENTITY ext SYSTEM \"file:///etc/hostname\">]>"
      "<workout_file><name>&ext;</name><workout/></workout_file>",
  };
  for (const std::string& document : documents) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ZWOReader::read(asBytes(document)), std::nullopt) << document.substr(0, 80);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  }
  // A workout element with nothing in it reads, with no steps.
  const auto empty = ZWOReader::read(asBytes(std::string_view("<WORKOUT/>")));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->steps.empty());
}

TEST(ZWOReader, StopsKeepingStepsOncePastSixHoursButReadsToTheEnd) {
  std::string body;
  for (int i = 0; i < 2000; ++i) {
    body += R"(<IntervalsT Repeat="100" OnDuration="30" OffDuration="30"/>)";
  }
  const auto reading = ZWOReader::read(asBytes(zwoInWorkout(body)));
  ASSERT_TRUE(reading.has_value());
  EXPECT_TRUE(reading->overLong);
  EXPECT_EQ(reading->steps.size(), 721u);  // 21,630 s: the first step past six hours is kept

  // The same document broken at its end is still unreadable.
  EXPECT_EQ(ZWOReader::read(asBytes(zwoInWorkout(body) + "<")), std::nullopt);
}

TEST(ZWOReader, ReadsBackWhatTheWriterWrote) {
  std::vector<WorkoutStep> steps = {zwoTestStep(ZRole::warmup, 300.4, 0.4512, 0.7488)};
  for (int k = 0; k < 3; ++k) {
    steps.push_back(zwoTestStep(ZRole::work, 90.5, 1.0504));
    steps.push_back(zwoTestStep(ZRole::rest, 60, 0.5));
  }
  WorkoutStep sprint = zwoTestStep(ZRole::work, 12, 1.7);
  sprint.free = true;
  sprint.cue = ZCue::sprint;
  steps.push_back(sprint);
  steps.push_back(zwoTestStep(ZRole::cooldown, 240, 0.6, 0.4));
  const Workout workout = zwoTestWorkout(steps, Workout::Focus::threshold, "Back & forth <x>");
  const auto reading = ZWOReader::read(WorkoutZWO::encode(workout, "Rivok"));
  ASSERT_TRUE(reading.has_value());
  EXPECT_EQ(reading->name, "Back & forth <x>");
  EXPECT_EQ(reading->note, "");
  std::vector<std::string> lines;
  for (const WorkoutStep& step : reading->steps) lines.push_back(zwoStepLine(step));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "warmup 300 0.451>0.749 steady Warm up",
                       "work 91 1.05>1.05 effort Threshold set1",
                       "rest 60 0.5>0.5 steady Easy",
                       "work 91 1.05>1.05 effort Threshold set1",
                       "rest 60 0.5>0.5 steady Easy",
                       "work 91 1.05>1.05 effort Threshold set1",
                       "rest 60 0.5>0.5 steady Easy",
                       "work 12 1.7>1.7 sprint Max effort free set2",
                       "cooldown 240 0.6>0.4 steady Cool down",
                   }));
}

}  // namespace
}  // namespace rivok
