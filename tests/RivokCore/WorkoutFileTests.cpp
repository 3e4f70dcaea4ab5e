#include "RivokCore/Workout/WorkoutFile.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokCore/Workout/WorkoutOutline.hpp"

namespace rivok {
namespace {

using Role = WorkoutStep::Role;

const std::string oneStep = R"([{ "type": "work", "duration": 60, "power": 100 }])";

/// A valid document with the given steps; `head` is spliced in before "steps".
std::string doc(const std::string& steps = oneStep, const std::string& head = "") {
  return R"({ "format": "rivok-workout", "version": 1, "id": "w", "name": "W", )" + head + R"( "steps": )" +
         steps + " }";
}

/// A document whose only step is `step`.
std::string withStep(const std::string& step) {
  return doc("[" + step + "]");
}

/// A document whose only step is a set holding `steps` (and `extra` keys).
std::string withSet(const std::string& steps, const std::string& extra = "") {
  return doc(R"([{ "type": "set", )" + extra + R"( "steps": )" + steps + " }]");
}

/// A document whose one work step carries `calls`.
std::string withCalls(const std::string& calls) {
  return withStep(R"({ "type": "work", "duration": "5:00", "power": 100, "calls": )" + calls + " }");
}

WorkoutFile::Entry decodeText(const std::string& text, Workout::Origin origin = Workout::Origin::imported) {
  return WorkoutFile::decode(asBytes(text), origin);
}

std::string problemOf(const std::string& text) {
  try {
    decodeText(text);
  } catch (const WorkoutFile::Problem& problem) {
    return problem.message();
  }
  return "(no problem)";
}

std::string encodeText(const Workout& workout, std::optional<std::int64_t> order = std::nullopt) {
  return toString(WorkoutFile::encode(workout, order));
}

WorkoutStep makeStep(Role role, double seconds, double from, double to) {
  WorkoutStep step;
  step.role = role;
  step.seconds = seconds;
  step.from = from;
  step.to = to;
  step.cue = WorkoutFile::defaultCue(role);
  step.label = WorkoutFile::defaultLabel(role, step.cue, 0);
  return step;
}

// MARK: Problems

struct ProblemCase {
  const char* what;
  std::string text;
  std::string message;
};

const std::string durationAdvice = "needs a \"duration\": seconds (90) or minutes and seconds (\"1:30\").";
const std::string targetAdvice =
    "give either \"power\" (one target) or \"from\" and \"to\" (a ramp), as a percentage of FTP.";
const std::string oneAnchor =
    "give exactly one of \"at\" (seconds after the step starts), \"toGo\" (before it ends) or "
    "\"before\" (before it starts).";
const std::string notJson = ": check for a missing comma, quote or bracket.";

std::vector<ProblemCase> problemCases() {
  const std::string id61(61, 'a');
  const std::string name61(61, 'n');
  return {
      // The JSON itself.
      {"empty file", "", "Not valid JSON (line 1)" + notJson},
      {"lone number", "5", "Not valid JSON (line 1)" + notJson},
      {"lone value after blank lines", "\n\n\"text\"", "Not valid JSON (line 3)" + notJson},
      {"syntax error on line 3", "{\n\"format\": \"rivok-workout\",\n\"version\" 1\n}",
       "Not valid JSON (line 3)" + notJson},
      {"syntax error after a byte-order mark", "\xEF\xBB\xBF{\n\"format\": \"rivok-workout\",\n\"version\" 1\n}",
       "Not valid JSON (line 3)" + notJson},
      {"lone value after a byte-order mark", "\xEF\xBB\xBF\n5", "Not valid JSON (line 2)" + notJson},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + doc(), "Not valid JSON (line 1)" + notJson},
      {"repeated key, the last one wrong", R"({ "format": "rivok-workout", "version": 1, "version": 2 })",
       "Written for a newer Rivok (version 2); this one reads version 1."},
      {"repeated step key, the last one wrong", withStep(R"({ "type": "work", "duration": 60, "duration": 0, "power": 90 })"),
       "step 1: " + durationAdvice},
      {"list at the top", "[]", "Should be one JSON object, { \u2026 }, holding a workout."},
      // The document's head.
      {"no format", R"({ "version": 1 })", "Not a Rivok workout: it needs \"format\": \"rivok-workout\"."},
      {"other format", R"({ "format": "zwo" })",
       "Not a Rivok workout: it needs \"format\": \"rivok-workout\"."},
      {"no version", R"({ "format": "rivok-workout" })", "Needs \"version\": 1."},
      {"newer version", R"({ "format": "rivok-workout", "version": 2 })",
       "Written for a newer Rivok (version 2); this one reads version 1."},
      {"version 0", R"({ "format": "rivok-workout", "version": 0 })",
       "Has \"version\": 0; the first version is 1."},
      {"version as text", R"({ "format": "rivok-workout", "version": "1" })",
       "\"version\" should be a number."},
      {"fractional version", R"({ "format": "rivok-workout", "version": 1.5 })",
       "\"version\" should be a whole number."},
      {"huge version", R"({ "format": "rivok-workout", "version": 2e9 })", "\"version\" is out of range."},
      {"no id", R"({ "format": "rivok-workout", "version": 1 })",
       "Needs an \"id\", like \"my-hill-repeats\"."},
      {"id with a capital", R"({ "format": "rivok-workout", "version": 1, "id": "My-Workout" })",
       "The id \"My-Workout\" won't do: use lowercase letters, digits and single hyphens, like "
       "\"my-hill-repeats\"."},
      {"id with a double hyphen", R"({ "format": "rivok-workout", "version": 1, "id": "a--b" })",
       "The id \"a--b\" won't do: use lowercase letters, digits and single hyphens, like "
       "\"my-hill-repeats\"."},
      {"id ending in a hyphen", R"({ "format": "rivok-workout", "version": 1, "id": "a-" })",
       "The id \"a-\" won't do: use lowercase letters, digits and single hyphens, like "
       "\"my-hill-repeats\"."},
      {"id of 61 characters", R"({ "format": "rivok-workout", "version": 1, "id": ")" + id61 + R"(" })",
       "The id \"" + id61 +
           "\" won't do: use lowercase letters, digits and single hyphens, like "
           "\"my-hill-repeats\"."},
      {"no name", R"({ "format": "rivok-workout", "version": 1, "id": "w" })",
       "Needs a \"name\", like \"My Hill Repeats\"."},
      {"blank name", R"({ "format": "rivok-workout", "version": 1, "id": "w", "name": " \n\t" })",
       "Needs a \"name\", like \"My Hill Repeats\"."},
      {"long name", R"({ "format": "rivok-workout", "version": 1, "id": "w", "name": ")" + name61 + R"(" })",
       "The name is over 60 characters."},
      {"other test", doc(oneStep, R"("test": "ftp",)"), "\"test\" can only be \"ramp\" (the FTP ramp test)."},
      {"unknown focus", doc(oneStep, R"("focus": "Tempo",)"),
       "unknown focus \"Tempo\". Use one of: recovery, endurance, tempo, sweet-spot, threshold, "
       "vo2, anaerobic, sprint, cadence, climbing, mixed, test."},
      {"summary of the wrong type", doc(oneStep, R"("summary": 3,)"),
       "\"summary\" should be text in quotes."},
      {"fractional order", doc(oneStep, R"("order": 1.5,)"), "\"order\" should be a whole number."},
      {"no steps", R"({ "format": "rivok-workout", "version": 1, "id": "w", "name": "W" })",
       "Needs \"steps\": a list of at least one step."},
      {"empty steps", doc("[]"), "Needs \"steps\": a list of at least one step."},
      {"steps not a list", doc("{}"), "\"steps\" should be a list, [ \u2026 ]."},
      {"unknown document keys after the steps", doc(oneStep, R"("colour": 1,)"), "unknown field \"colour\"."},
      {"a bad step is reported before unknown document keys",
       doc(R"([{ "type": "work" }])", R"("colour": 1,)"), "step 1: " + durationAdvice},
      {"over six hours", withStep(R"({ "type": "steady", "duration": "6:00:01", "power": 60 })"),
       "It's 6:00:01 long; a workout can be up to six hours."},
      {"over six hours after unfolding",
       withSet(R"([{ "type": "work", "duration": "1:00:00", "power": 60 }])", R"("repeat": 7,)"),
       "It's 7:00:00 long; a workout can be up to six hours."},
      // Steps.
      {"step not an object", doc(R"([{ "type": "work", "duration": 60, "power": 90 }, 3])"),
       "step 2 should be an object, { \"type\": \u2026 }."},
      {"no type", withStep(R"({ "duration": 60, "power": 90 })"),
       "step 1: needs a \"type\": warmup, work, rest, steady, cooldown, ramp, set."},
      {"type not text", withStep(R"({ "type": 1 })"), "step 1: \"type\" should be text in quotes."},
      {"unknown type", withStep(R"({ "type": "Work" })"),
       "step 1: unknown type \"Work\". Use warmup, work, rest, steady, cooldown, ramp, set."},
      {"ramp outside a ramp test", withStep(R"({ "type": "ramp", "duration": 60, "power": 90 })"),
       "step 1: \"ramp\" steps belong to the ramp test (\"test\": \"ramp\")."},
      {"second step without a duration",
       doc(R"([{ "type": "work", "duration": 60, "power": 90 }, { "type": "rest", "power": 50 }])"),
       "step 2: " + durationAdvice},
      {"zero duration", withStep(R"({ "type": "work", "duration": 0, "power": 90 })"),
       "step 1: " + durationAdvice},
      {"negative duration", withStep(R"({ "type": "work", "duration": -5, "power": 90 })"),
       "step 1: " + durationAdvice},
      {"duration text without a colon", withStep(R"({ "type": "work", "duration": "90", "power": 90 })"),
       "step 1: \"duration\" should be seconds (90) or minutes and seconds (\"1:30\")."},
      {"sixty seconds in a clock", withStep(R"({ "type": "work", "duration": "1:60", "power": 90 })"),
       "step 1: \"duration\" should be seconds (90) or minutes and seconds (\"1:30\")."},
      {"four clock parts", withStep(R"({ "type": "work", "duration": "1:00:00:00", "power": 90 })"),
       "step 1: \"duration\" should be seconds (90) or minutes and seconds (\"1:30\")."},
      {"empty clock part", withStep(R"({ "type": "work", "duration": "1:", "power": 90 })"),
       "step 1: \"duration\" should be seconds (90) or minutes and seconds (\"1:30\")."},
      {"negative clock part", withStep(R"({ "type": "work", "duration": "-1:00", "power": 90 })"),
       "step 1: \"duration\" should be seconds (90) or minutes and seconds (\"1:30\")."},
      {"duration as true", withStep(R"({ "type": "work", "duration": true, "power": 90 })"),
       "step 1: \"duration\" should be seconds (90) or minutes and seconds (\"1:30\")."},
      {"huge duration", withStep(R"({ "type": "work", "duration": 2e9, "power": 90 })"),
       "step 1: \"duration\" is out of range."},
      {"huge clock duration", withStep(R"({ "type": "work", "duration": "300000:00:00", "power": 90 })"),
       "step 1: \"duration\" is out of range."},
      {"power as a share", withStep(R"({ "type": "work", "duration": 60, "power": 0.95 })"),
       "step 1: a target of 0.95% is out of range: use 20 to 300 (percent of FTP, so 95 not "
       "0.95)."},
      {"ramp end out of range", withStep(R"({ "type": "work", "duration": 60, "from": 50, "to": 301 })"),
       "step 1: a target of 301% is out of range: use 20 to 300 (percent of FTP, so 95 not 0.95)."},
      {"power as true", withStep(R"({ "type": "work", "duration": 60, "power": true })"),
       "step 1: \"power\" should be a number."},
      {"power and from", withStep(R"({ "type": "work", "duration": 60, "power": 90, "from": 80 })"),
       "step 1: " + targetAdvice},
      {"from without to", withStep(R"({ "type": "work", "duration": 60, "from": 80 })"),
       "step 1: " + targetAdvice},
      {"no target", withStep(R"({ "type": "rest", "duration": 60 })"), "step 1: " + targetAdvice},
      {"unknown cue", withStep(R"({ "type": "work", "duration": 60, "power": 90, "cue": "hard" })"),
       "step 1: unknown cue \"hard\". Use effort, sprint, climb, spin, steady."},
      {"slow cadence", withStep(R"({ "type": "work", "duration": 60, "power": 90, "cadence": 29 })"),
       "step 1: a cadence of 29 rpm is out of range (30 to 200)."},
      {"heart zone 6", withStep(R"({ "type": "work", "duration": 60, "power": 90, "heartZone": 6 })"),
       "step 1: \"heartZone\" should be a heart-rate zone from 1 to 5."},
      {"free as a number", withStep(R"({ "type": "work", "duration": 60, "power": 90, "free": 1 })"),
       "step 1: \"free\" should be true or false."},
      {"label not text", withStep(R"({ "type": "work", "duration": 60, "power": 90, "label": 2 })"),
       "step 1: \"label\" should be text in quotes."},
      {"firstCalls outside a set",
       withStep(R"({ "type": "work", "duration": 60, "power": 90, "firstCalls": [] })"),
       "step 1: \"firstCalls\" and \"lastCalls\" belong to steps in a set."},
      {"unknown step keys, sorted",
       withStep(R"({ "type": "work", "duration": 60, "power": 90, "zeta": 1, "alpha": 2 })"),
       "step 1: unknown fields \"alpha\", \"zeta\"."},
      // Sets.
      {"repeat 51", withSet(R"([{ "type": "work", "duration": 60, "power": 90 }])", R"("repeat": 51,)"),
       "step 1: \"repeat\" should be from 1 to 50."},
      {"repeat 0", withSet(R"([{ "type": "work", "duration": 60, "power": 90 }])", R"("repeat": 0,)"),
       "step 1: \"repeat\" should be from 1 to 50."},
      {"set without steps", doc(R"([{ "type": "set" }])"),
       "step 1: a set needs \"steps\": what to ride each time round."},
      {"set without work", withSet(R"([{ "type": "rest", "duration": 60, "power": 50 }])"),
       "step 1: a set needs at least one \"work\" step."},
      {"set inside a set", withSet(R"([{ "type": "set", "steps": [] }])"),
       "step 1, step 1: a set can't hold another set."},
      {"bad step inside a set",
       withSet(R"([{ "type": "work", "duration": 60, "power": 90 }, { "type": "rest", "power": 50 }])"),
       "step 1, step 2: " + durationAdvice},
      {"bad step between repetitions",
       withSet(R"([{ "type": "work", "duration": 60, "power": 90 }])",
               R"("between": [{ "type": "rest", "duration": 60, "power": 5 }],)"),
       "step 1, between step 1: a target of 5% is out of range: use 20 to 300 (percent of FTP, so "
       "95 not 0.95)."},
      {"unknown set key", withSet(R"([{ "type": "work", "duration": 60, "power": 90 }])", R"("reps": 2,)"),
       "step 1: unknown field \"reps\"."},
      // Calls.
      {"call not an object", withCalls("[1]"),
       "step 1, call 1 should be an object, { \"at\": 0, \"text\": \u2026 }."},
      {"negative at", withCalls(R"([{ "at": -5, "text": "Go" }])"),
       "step 1, call 1: \"at\" can't be negative."},
      {"at and toGo", withCalls(R"([{ "at": 0, "toGo": 10, "text": "Go" }])"),
       "step 1, call 1: " + oneAnchor},
      {"no anchor", withCalls(R"([{ "text": "Go" }])"), "step 1, call 1: " + oneAnchor},
      {"unknown style", withCalls(R"([{ "at": 0, "style": "fast", "text": "Go" }])"),
       "step 1, call 1: unknown style \"fast\". Use go, push, info, relax, done."},
      {"blank text", withCalls(R"([{ "at": 0, "text": " \t" }])"),
       "step 1, call 1: needs \"text\": the big words on screen."},
      {"long text", withCalls(R"([{ "at": 0, "text": ")" + std::string(41, 'x') + R"(" }])"),
       "step 1, call 1: \"text\" is 41 characters; keep it to about 22 (40 at most)."},
      {"long detail",
       withCalls(R"([{ "at": 0, "text": "Go", "detail": ")" + std::string(101, 'x') + R"(" }])"),
       "step 1, call 1: \"detail\" is 101 characters; keep it to about 48 (100 at most)."},
      {"long say", withCalls(R"([{ "at": 0, "text": "Go", "say": ")" + std::string(241, 'x') + R"(" }])"),
       "step 1, call 1: \"say\" is 241 characters; keep it to a sentence or two."},
      {"unknown call key", withCalls(R"([{ "at": 0, "text": "Go", "colour": "red" }])"),
       "step 1, call 1: unknown field \"colour\"."},
      {"second call of the first step of the third element",
       doc(R"([{ "type": "work", "duration": 60, "power": 90 },
               { "type": "rest", "duration": 60, "power": 50 },
               { "type": "set", "steps": [{ "type": "work", "duration": 60, "power": 90,
                 "calls": [{ "at": 0, "text": "Go" }, { "at": 0, "text": "" }] }] }])"),
       "step 3, step 1, call 2: needs \"text\": the big words on screen."},
      {"bad lastCalls entry",
       withSet(R"([{ "type": "work", "duration": 60, "power": 90, "lastCalls": [{ "at": 0 }] }])"),
       "step 1, step 1, lastCalls 1: needs \"text\": the big words on screen."},
      // The finish call.
      {"finish not an object", doc(oneStep, R"("finish": "Done",)"),
       "\"finish\" should be an object, { \u2026 }."},
      {"finish with a style", doc(oneStep, R"("finish": { "text": "Done", "style": "go" },)"),
       "finish: unknown field \"style\"."},
      {"finish without text", doc(oneStep, R"("finish": { "detail": "x" },)"),
       "finish: needs \"text\": the big words on screen."},
  };
}

TEST(WorkoutFileReader, RefusesEachProblemWithItsMessage) {
  for (const ProblemCase& c : problemCases()) {
    EXPECT_EQ(problemOf(c.text), c.message) << c.what;
  }
}

TEST(WorkoutFileReader, RefusesOversizedBytesBeforeParsing) {
  // Valid JSON padded past the limit: the size alone decides.
  std::string text = doc();
  text.append(WorkoutFile::maxFileBytes + 1 - text.size(), ' ');
  EXPECT_EQ(problemOf(text), "The file is over 1 MiB; a workout file can be at most 1 MiB.");
  text.pop_back();
  EXPECT_NO_THROW(decodeText(text));
  // Below the file limit no text is too long for the JSON reader.
  const std::string note(100'000, 'n');
  EXPECT_EQ(decodeText(doc(oneStep, R"("note": ")" + note + R"(",)")).workout.note(), note);
}

// Riders save these files from editors that add a byte-order mark, and edit
// them by hand, sometimes leaving a key in twice.
TEST(WorkoutFileReader, ReadsWhatEditorsWrite) {
  const std::string text = doc(R"([{ "type": "work", "duration": 60, "power": 100 },
                                    { "type": "rest", "duration": 120, "power": 50 }])");
  const Workout plain = decodeText(text).workout;
  EXPECT_EQ(decodeText("\xEF\xBB\xBF" + text).workout, plain);

  const Workout twice = decodeText(doc(R"([{ "type": "work", "duration": 30, "power": 100, "duration": 60 },
                                           { "type": "rest", "duration": 120, "power": 50 }])"))
                            .workout;
  EXPECT_EQ(twice, plain);
  EXPECT_EQ(twice.steps().at(0).seconds, 60);
  // The whole document's keys too: the last name counts.
  EXPECT_EQ(decodeText(doc(oneStep, R"("name": "First", "name": "Second",)")).workout.name(), "Second");
}

TEST(WorkoutFileReader, CountsCharactersAsTheRiderSeesThem) {
  // "é" written as e + combining acute is one character; 60 of them fit.
  std::string name;
  for (int i = 0; i < 60; ++i) name += "e\xCC\x81";
  const std::string head = R"({ "format": "rivok-workout", "version": 1, "id": "w", "name": ")";
  EXPECT_EQ(decodeText(head + name + R"(", "steps": )" + oneStep + " }").workout.name(), name);
  EXPECT_EQ(problemOf(head + name + "e" + R"(", "steps": )" + oneStep + " }"),
            "The name is over 60 characters.");
  EXPECT_EQ(decodeText(withCalls(R"([{ "at": 0, "text": ")" + std::string(40, 'x') + R"(" }])"))
                .workout.steps()[0]
                .calls->at(0)
                .call.text.size(),
            40u);
}

// MARK: Values

TEST(WorkoutFileReader, ReadsDurationsInEveryForm) {
  const std::vector<std::pair<std::string, double>> cases = {
      {"90", 90},
      {"90.5", 90.5},
      {"\"1:30\"", 90},
      {"\"1:02:03\"", 3723},
      {"\"90:00\"", 5400},
      {"\"0:05\"", 5},
      {"\" 1 : +05\"", 65},
      {"\"\\t2:00\\t\"", 120},
      {"\"1:00:00\"", 3600},
  };
  for (const auto& [text, seconds] : cases) {
    const auto entry = decodeText(withStep(R"({ "type": "work", "power": 90, "duration": )" + text + " }"));
    EXPECT_EQ(entry.workout.steps()[0].seconds, seconds) << text;
  }
}

TEST(WorkoutFileReader, ReadsTargetsAsPercentages) {
  const Workout power = decodeText(withStep(R"({ "type": "work", "duration": 60, "power": 95 })")).workout;
  EXPECT_EQ(power.steps()[0].from, 0.95);
  EXPECT_EQ(power.steps()[0].to, 0.95);
  const Workout ramp =
      decodeText(withStep(R"({ "type": "warmup", "duration": 60, "from": 20, "to": 300 })")).workout;
  EXPECT_EQ(ramp.steps()[0].from, 0.2);
  EXPECT_EQ(ramp.steps()[0].to, 3.0);
}

TEST(WorkoutFileReader, FillsDefaultsAndKeepsGivenValues) {
  const Workout w = decodeText(doc(R"([
      { "type": "warmup", "duration": 60, "power": 50 },
      { "type": "warmup", "duration": 60, "power": 50, "cue": "spin" },
      { "type": "work", "duration": 60, "power": 90, "cadence": 95, "heartZone": 4, "free": false },
      { "type": "rest", "duration": 60, "power": 50, "label": "Spin easy" },
      { "type": "steady", "duration": 60, "power": 70, "free": true },
      { "type": "cooldown", "duration": 60, "power": 40, "label": null }])"))
                        .workout;
  const auto& s = w.steps();
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s[0].label, "Warm up");
  EXPECT_EQ(s[0].cue, WorkoutStep::Cue::steady);
  EXPECT_EQ(s[1].label, "Opener");
  EXPECT_EQ(s[2].label, "Effort");
  EXPECT_EQ(s[2].cue, WorkoutStep::Cue::effort);
  EXPECT_EQ(s[2].cadence, 95);
  EXPECT_EQ(s[2].heartZone, 4);
  EXPECT_EQ(s[2].free, false);
  EXPECT_EQ(s[3].label, "Spin easy");
  EXPECT_EQ(s[4].free, true);
  EXPECT_EQ(s[4].label, "Steady");
  EXPECT_EQ(s[5].label, "Cool down");
  EXPECT_FALSE(s[0].free.has_value());
  EXPECT_FALSE(s[0].calls.has_value());
}

TEST(WorkoutFileReader, TellsAnEmptyCallListFromNone) {
  const Workout w = decodeText(doc(R"([
      { "type": "work", "duration": 60, "power": 90, "calls": [] },
      { "type": "work", "duration": 60, "power": 90, "calls": null }])"))
                        .workout;
  ASSERT_TRUE(w.steps()[0].calls.has_value());
  EXPECT_TRUE(w.steps()[0].calls->empty());
  EXPECT_FALSE(w.steps()[1].calls.has_value());
}

TEST(WorkoutFileReader, ReadsCallsWithAnchorsAndDefaultStyles) {
  const Workout w = decodeText(doc(R"([
      { "type": "work", "duration": "5:00", "power": 100, "calls": [
        { "at": 0, "text": "  Go\n " },
        { "at": 10, "text": "Push", "detail": "d", "say": "s" },
        { "toGo": 0, "text": "Last" },
        { "before": "1:00", "text": "Soon" },
        { "at": 5, "style": "relax", "text": "Easy" }] },
      { "type": "rest", "duration": 60, "power": 50, "calls": [{ "at": 0, "text": "Rest" }] }])"))
                        .workout;
  const auto& calls = *w.steps()[0].calls;
  ASSERT_EQ(calls.size(), 5u);
  using Kind = ScriptLine::Anchor::Kind;
  using Style = CoachCall::Style;
  EXPECT_EQ(calls[0].anchor, (ScriptLine::Anchor{Kind::start, 0}));
  EXPECT_EQ(calls[0].call.style, Style::go);
  EXPECT_EQ(calls[0].call.text, "Go\n");  // spaces trimmed, the line break stays
  EXPECT_EQ(calls[1].call, (CoachCall{"Push", "d", Style::push, "s"}));
  EXPECT_EQ(calls[2].anchor, (ScriptLine::Anchor{Kind::end, 0}));
  EXPECT_EQ(calls[2].call.style, Style::push);
  EXPECT_EQ(calls[3].anchor, (ScriptLine::Anchor{Kind::ahead, 60}));
  EXPECT_EQ(calls[3].call.style, Style::info);
  EXPECT_EQ(calls[4].call.style, Style::relax);
  EXPECT_EQ(w.steps()[1].calls->at(0).call.style, Style::relax);
}

TEST(WorkoutFileReader, BuildsTheWorkoutFromTheHead) {
  const auto entry = decodeText(R"({ "format": "rivok-workout", "version": 1, "id": "w",
      "name": "  My Hill Repeats \n", "focus": "sweetSpot", "summary": "", "note": "n", "order": 4,
      "finish": { "text": "Done", "detail": "d", "say": "s" }, "steps": )" +
                                    oneStep + " }",
                                Workout::Origin::library);
  const Workout& w = entry.workout;
  EXPECT_EQ(w.id(), "w");
  EXPECT_EQ(w.name(), "My Hill Repeats");
  EXPECT_EQ(w.focus(), Workout::Focus::sweetSpot);
  EXPECT_EQ(w.summary(), "");
  EXPECT_EQ(w.note(), "n");
  EXPECT_EQ(w.origin(), Workout::Origin::library);
  EXPECT_EQ(w.finish(), (CoachCall{"Done", "d", CoachCall::Style::done, "s"}));
  EXPECT_EQ(entry.order, 4);
  EXPECT_EQ(w.duration(), 60);
}

TEST(WorkoutFileReader, ChoosesTheFocus) {
  auto focusOf = [](const std::string& head) { return decodeText(doc(oneStep, head)).workout.focus(); };
  EXPECT_EQ(focusOf(R"("focus": "sweet-spot",)"), Workout::Focus::sweetSpot);
  EXPECT_EQ(focusOf(R"("focus": "sweetSpot",)"), Workout::Focus::sweetSpot);
  EXPECT_EQ(focusOf(R"("focus": "vo2",)"), Workout::Focus::vo2);
  // Without a focus it is worked out from the steps: one minute at 100 % is threshold work.
  EXPECT_EQ(focusOf(""), Workout::Focus::threshold);
}

TEST(WorkoutFileReader, ARampTestIsATestWhateverItsFocus) {
  const auto entry = decodeText(doc(R"([
      { "type": "ramp", "duration": 60, "power": 50 },
      { "type": "ramp", "duration": 60, "power": 56, "label": "Mine" },
      { "type": "ramp", "duration": 60, "power": 62 },
      { "type": "ramp", "duration": 60, "power": 68 }])",
                                    R"("test": "ramp", "focus": "endurance",)"),
                                Workout::Origin::library);
  EXPECT_EQ(entry.workout.focus(), Workout::Focus::test);
  EXPECT_EQ(entry.workout.origin(), Workout::Origin::test);
  std::vector<std::string> labels;
  for (const WorkoutStep& step : entry.workout.steps()) labels.push_back(step.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Step 1", "Mine", "Step 3", "Step 4"}));
}

TEST(WorkoutFileReader, GeneratesAMissingSummaryButKeepsAnEmptyOne) {
  const Workout generated = decodeText(doc(oneStep, R"("summary": null,)")).workout;
  EXPECT_FALSE(generated.summary().empty());
  EXPECT_EQ(generated.summary(), described(Workout("w", "W", Workout::Focus::mixed, "", generated.steps(),
                                                   Workout::Origin::imported))
                                     .summary());
  EXPECT_EQ(decodeText(doc(oneStep, R"("summary": "",)")).workout.summary(), "");
}

TEST(WorkoutFileReader, AcceptsExactlySixHours) {
  EXPECT_EQ(
      decodeText(withStep(R"({ "type": "steady", "duration": "6:00:00", "power": 60 })")).workout.duration(),
      21600);
}

// MARK: Sets

std::vector<Role> rolesOf(const Workout& w) {
  std::vector<Role> roles;
  for (const WorkoutStep& step : w.steps()) roles.push_back(step.role);
  return roles;
}

TEST(WorkoutFileReader, UnfoldsASetAndNumbersItsEfforts) {
  const Workout w =
      decodeText(withSet(R"([
      { "type": "work", "duration": "3:00", "power": 105 },
      { "type": "rest", "duration": "2:00", "power": 55 }])",
                         R"("repeat": 3, "between": [{ "type": "steady", "duration": 60, "power": 60 }],)"))
          .workout;
  EXPECT_EQ(rolesOf(w), (std::vector<Role>{Role::work, Role::rest, Role::steady, Role::work, Role::rest,
                                           Role::steady, Role::work, Role::rest}));
  for (int r = 0; r < 3; ++r) {
    const WorkoutStep& work = w.steps()[static_cast<std::size_t>(r * 3)];
    EXPECT_EQ(work.set, 1);
    EXPECT_EQ(work.setCount, 1);
    EXPECT_EQ(work.rep, r + 1);
    EXPECT_EQ(work.repCount, 3);
    EXPECT_EQ(work.work, r + 1);
  }
  EXPECT_FALSE(w.steps()[1].set.has_value());
  EXPECT_EQ(w.duration(), 3 * 300 + 2 * 60);
}

TEST(WorkoutFileReader, NumbersSetsAndLoneEffortsInFileOrder) {
  const Workout w = decodeText(doc(R"([
      { "type": "work", "duration": 60, "power": 90 },
      { "type": "set", "repeat": 2, "steps": [{ "type": "work", "duration": 60, "power": 90 }] },
      { "type": "work", "duration": 60, "power": 90 }])"))
                        .workout;
  std::vector<std::pair<int, int>> setRep;
  for (const WorkoutStep& step : w.steps()) setRep.emplace_back(*step.set, *step.rep);
  EXPECT_EQ(setRep, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {2, 2}, {3, 1}}));
  EXPECT_EQ(w.steps()[0].setCount, 3);
}

std::vector<std::string> callTexts(const Workout& w) {
  std::vector<std::string> texts;
  for (const WorkoutStep& step : w.steps()) {
    if (!step.calls) {
      texts.push_back("-");
      continue;
    }
    for (const ScriptLine& line : *step.calls) {
      texts.push_back(line.call.text + (line.call.detail ? "/" + *line.call.detail : "") +
                      (line.call.spoken ? "/" + *line.call.spoken : ""));
    }
  }
  return texts;
}

TEST(WorkoutFileReader, ChoosesFirstAndLastCallsAndFillsPlaceholders) {
  const Workout w =
      decodeText(withSet(R"([{ "type": "work", "duration": 60, "power": 90,
        "calls": [{ "at": 0, "text": "Interval {rep} of {reps}", "detail": "{rep}{rep}", "say": "{reps}" }],
        "firstCalls": [{ "at": 0, "text": "First" }],
        "lastCalls": [{ "at": 0, "text": "Last of {reps}" }] }])",
                         R"("repeat": 4, "between": [{ "type": "rest", "duration": 60, "power": 50,
        "firstCalls": [{ "at": 0, "text": "Rest first" }],
        "lastCalls": [{ "at": 0, "text": "Rest last {rep}" }] }],)"))
          .workout;
  EXPECT_EQ(callTexts(w), (std::vector<std::string>{"First", "Rest first", "Interval 2 of 4/22/4", "-",
                                                    "Interval 3 of 4/33/4", "Rest last 3", "Last of 4"}));
}

TEST(WorkoutFileReader, LastCallsWinInASetOfOne) {
  const Workout w = decodeText(withSet(R"([{ "type": "work", "duration": 60, "power": 90,
        "calls": [{ "at": 0, "text": "Interval {rep} of {reps}" }],
        "firstCalls": [{ "at": 0, "text": "First" }],
        "lastCalls": [{ "at": 0, "text": "Last" }] }])"))
                        .workout;
  EXPECT_EQ(callTexts(w), (std::vector<std::string>{"Last"}));
  EXPECT_EQ(callTexts(decodeText(withCalls(R"([{ "at": 0, "text": "Interval {rep} of {reps}" }])")).workout),
            (std::vector<std::string>{"Interval 1 of 1"}));
}

TEST(WorkoutFileReader, CountsARampStepInASetOnce) {
  const Workout w = decodeText(doc(R"([
      { "type": "set", "repeat": 2, "steps": [
        { "type": "work", "duration": 60, "power": 90 },
        { "type": "ramp", "duration": 60, "power": 60 }] },
      { "type": "ramp", "duration": 60, "power": 60 }])",
                                   R"("test": "ramp",)"))
                        .workout;
  EXPECT_EQ(w.steps()[1].label, "Step 1");
  EXPECT_EQ(w.steps()[3].label, "Step 1");
  EXPECT_EQ(w.steps()[4].label, "Step 2");
}

// MARK: Shared texts

TEST(WorkoutFile, NumberText) {
  const std::vector<std::pair<double, std::string>> cases = {
      {95, "95"},     {95.0000001, "95"}, {87.5, "87.5"},  {87.65, "87.65"}, {87.654, "87.65"},
      {0.25, "0.25"}, {-0.001, "0"},      {1e15, "1e+15"}, {0.005, "0.01"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(WorkoutFile::number(value), text) << value;
}

TEST(WorkoutFile, DurationText) {
  struct Case {
    double seconds;
    bool clock;
    std::string text;
  };
  const std::vector<Case> cases = {
      {30, true, "\"0:30\""},      {30, false, "30"},
      {59, false, "59"},           {60, false, "\"1:00\""},
      {90, true, "\"1:30\""},      {3599, true, "\"59:59\""},
      {3725, true, "\"1:02:05\""}, {36000, true, "\"10:00:00\""},
      {90.5, true, "90.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(WorkoutFile::durationText(c.seconds, c.clock), c.text) << c.seconds;
}

TEST(WorkoutFile, JsonQuoting) {
  EXPECT_EQ(WorkoutFile::jsonQuoted("a\tb\nc\rd\"e\\f/g\x01h\x1fi"),
            "\"a\\tb\\nc\\rd\\\"e\\\\f/g\\u0001h\\u001fi\"");
  EXPECT_EQ(WorkoutFile::jsonQuoted("VO\u2082 \u00e9"), "\"VO\u2082 \u00e9\"");
}

TEST(WorkoutFile, FocusNamesAndDefaults) {
  EXPECT_EQ(WorkoutFile::focusName(Workout::Focus::sweetSpot), "sweet-spot");
  EXPECT_EQ(WorkoutFile::focusName(Workout::Focus::vo2), "vo2");
  for (Workout::Focus focus : allCases<Workout::Focus>()) {
    EXPECT_EQ(WorkoutFile::focusNamed(WorkoutFile::focusName(focus)), focus);
    EXPECT_EQ(WorkoutFile::focusNamed(rawValue(focus)), focus);
  }
  EXPECT_FALSE(WorkoutFile::focusNamed("Tempo"));
  EXPECT_FALSE(WorkoutFile::focusNamed("sweet_spot"));
  EXPECT_EQ(WorkoutFile::defaultLabel(Role::ramp, WorkoutStep::Cue::effort, 7), "Step 7");
  using Kind = ScriptLine::Anchor::Kind;
  EXPECT_EQ(WorkoutFile::defaultStyle(Role::work, {Kind::start, 0}), CoachCall::Style::go);
  EXPECT_EQ(WorkoutFile::defaultStyle(Role::work, {Kind::start, 1}), CoachCall::Style::push);
  EXPECT_EQ(WorkoutFile::defaultStyle(Role::work, {Kind::end, 0}), CoachCall::Style::push);
  EXPECT_EQ(WorkoutFile::defaultStyle(Role::work, {Kind::ahead, 0}), CoachCall::Style::info);
  EXPECT_EQ(WorkoutFile::defaultStyle(Role::ramp, {Kind::start, 0}), CoachCall::Style::push);
  EXPECT_EQ(WorkoutFile::defaultStyle(Role::cooldown, {Kind::start, 0}), CoachCall::Style::relax);
}

// MARK: Writer

TEST(WorkoutFileWriter, WritesTheDocumentedLayout) {
  WorkoutStep work = makeStep(Role::work, 180, 1.05, 1.05);
  work.set = 1;
  WorkoutStep lastWork = work;
  lastWork.calls = std::vector<ScriptLine>{ScriptLine::toGo(
      60, CoachCall{"One minute to go", "Almost done. One minute.", CoachCall::Style::info, {}})};
  const Workout workout(
      "my-hill-repeats", "My Hill Repeats", Workout::Focus::threshold, "",
      Workout::numbered({makeStep(Role::warmup, 300, 0.55, 0.55), work, makeStep(Role::rest, 120, 0.55, 0.55),
                         lastWork, makeStep(Role::rest, 120, 0.55, 0.55)}),
      Workout::Origin::library, std::nullopt,
      CoachCall{"Cool down now. You've earned it.", {}, CoachCall::Style::done, {}});
  EXPECT_EQ(encodeText(workout), R"({
  "format": "rivok-workout",
  "version": 1,
  "id": "my-hill-repeats",
  "name": "My Hill Repeats",
  "focus": "threshold",
  "steps": [
    { "type": "warmup", "duration": "5:00", "power": 55 },
    {
      "type": "set",
      "steps": [
        { "type": "work", "duration": "3:00", "power": 105 },
        { "type": "rest", "duration": "2:00", "power": 55 },
        {
          "type": "work", "duration": "3:00", "power": 105,
          "calls": [
            { "toGo": "1:00", "style": "info", "text": "One minute to go", "detail": "Almost done. One minute." }
          ]
        }
      ]
    },
    { "type": "rest", "duration": "2:00", "power": 55 }
  ],
  "finish": { "text": "Cool down now. You've earned it." }
}
)");
}

TEST(WorkoutFileWriter, WritesStepFieldsOnlyWhenTheyDifferFromDefaults) {
  WorkoutStep opener = makeStep(Role::warmup, 30, 0.9, 0.9);
  opener.cue = WorkoutStep::Cue::spin;
  opener.label = "Opener";
  WorkoutStep ramp = makeStep(Role::steady, 45.5, 0.5, 0.75);
  ramp.cadence = 95;
  ramp.heartZone = 2;
  ramp.free = false;
  WorkoutStep lone = makeStep(Role::work, 3725, 0.8765, 0.8765);
  lone.set = 1;
  lone.label = "Hill";
  lone.calls = std::vector<ScriptLine>{};
  const Workout workout("w", "W", Workout::Focus::sweetSpot, "A summary", {opener, ramp, lone},
                        Workout::Origin::built, std::string());
  EXPECT_EQ(encodeText(workout, 3), R"({
  "format": "rivok-workout",
  "version": 1,
  "id": "w",
  "name": "W",
  "focus": "sweet-spot",
  "summary": "A summary",
  "note": "",
  "order": 3,
  "steps": [
    { "type": "warmup", "duration": "0:30", "power": 90, "cue": "spin" },
    { "type": "steady", "duration": 45.5, "from": 50, "to": 75, "cadence": 95, "heartZone": 2, "free": false },
    { "type": "work", "duration": "1:02:05", "power": 87.65, "label": "Hill", "calls": [] }
  ]
}
)");
}

TEST(WorkoutFileWriter, WritesCallFieldsAndRampTests) {
  WorkoutStep ramp1 = makeStep(Role::ramp, 60, 0.5, 0.5);
  ramp1.label = "Step 1";
  WorkoutStep ramp2 = makeStep(Role::ramp, 60, 0.56, 0.56);
  ramp2.label = "Step 1";  // not the default of the second ramp step
  ramp2.calls = std::vector<ScriptLine>{
      ScriptLine::at(0, CoachCall{"Up", {}, CoachCall::Style::push, {}}),
      ScriptLine::ahead(90, CoachCall{"Soon", "d", CoachCall::Style::go, "Say \"it\""})};
  const Workout workout("ramp-test", "Ramp", Workout::Focus::test, "", {ramp1, ramp2}, Workout::Origin::test);
  EXPECT_EQ(encodeText(workout), R"({
  "format": "rivok-workout",
  "version": 1,
  "id": "ramp-test",
  "name": "Ramp",
  "test": "ramp",
  "steps": [
    { "type": "ramp", "duration": "1:00", "power": 50 },
    {
      "type": "ramp", "duration": "1:00", "power": 56, "label": "Step 1",
      "calls": [
        { "at": 0, "text": "Up" },
        { "before": "1:30", "style": "go", "text": "Soon", "detail": "d", "say": "Say \"it\"" }
      ]
    }
  ]
}
)");
}

TEST(WorkoutFileWriter, GroupsSharedSetsAndLeavesLoneEffortsAlone) {
  // repeat 3 of [work, rest]: the set holds work, rest, work, rest, work; the
  // last rest follows as a lone step; a lone effort is never a set of one.
  const Workout w = decodeText(doc(R"([
      { "type": "set", "repeat": 3, "steps": [
        { "type": "work", "duration": 60, "power": 90 },
        { "type": "rest", "duration": 60, "power": 50 }] },
      { "type": "work", "duration": 60, "power": 120 }])"))
                        .workout;
  const std::string text = encodeText(w);
  EXPECT_NE(text.find(R"(    {
      "type": "set",
      "steps": [
        { "type": "work", "duration": "1:00", "power": 90 },
        { "type": "rest", "duration": "1:00", "power": 50 },
        { "type": "work", "duration": "1:00", "power": 90 },
        { "type": "rest", "duration": "1:00", "power": 50 },
        { "type": "work", "duration": "1:00", "power": 90 }
      ]
    },
    { "type": "rest", "duration": "1:00", "power": 50 },
    { "type": "work", "duration": "1:00", "power": 120 }
  ]
}
)"),
            std::string::npos)
      << text;
  EXPECT_EQ(decodeText(text).workout.steps(), w.steps());
}

TEST(WorkoutFileWriter, InterleavedSetsStillReadBack) {
  // Set 1's efforts around set 2's: one group holds all three; a step that
  // shares a set already written goes out as a set of its own.
  WorkoutStep a = makeStep(Role::work, 60, 1, 1);
  a.set = 1;
  WorkoutStep b = makeStep(Role::work, 60, 1.1, 1.1);
  b.set = 2;
  WorkoutStep c = a;
  WorkoutStep d = b;
  const Workout w("w", "W", Workout::Focus::vo2, "s", Workout::numbered({a, b, c, d}),
                  Workout::Origin::imported);
  const Workout back = decodeText(encodeText(w)).workout;
  ASSERT_EQ(back.steps().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(back.steps()[i].from, w.steps()[i].from);
    EXPECT_EQ(back.steps()[i].role, Role::work);
  }
  EXPECT_EQ(back.steps()[3].set, 2);
}

TEST(WorkoutFileWriter, ReadingBackGivesTheSameWorkout) {
  // Fractions of seconds and targets survive to a hundredth; every optional
  // field and call comes back.
  WorkoutStep warm = makeStep(Role::warmup, 61.25, 0.45, 0.755);
  WorkoutStep work = makeStep(Role::work, 30, 1.7, 1.7);
  work.cue = WorkoutStep::Cue::sprint;
  work.free = true;
  work.label = "Sprint \"now\"\n\u00e9";
  work.calls =
      std::vector<ScriptLine>{ScriptLine::at(0, CoachCall{"Go", {}, CoachCall::Style::go, {}}),
                              ScriptLine::toGo(10.5, CoachCall{"Ten", "d", CoachCall::Style::relax, "s"}),
                              ScriptLine::ahead(5, CoachCall{"Soon", {}, CoachCall::Style::info, {}})};
  WorkoutStep rest = makeStep(Role::rest, 90, 0.5, 0.5);
  rest.heartZone = 2;
  rest.cadence = 85;
  const Workout w("round-trip", "Round Trip", Workout::Focus::sprint, "Summary",
                  Workout::numbered({warm, work, rest, makeStep(Role::cooldown, 300, 0.5, 0.4)}),
                  Workout::Origin::imported, std::string("A note"),
                  CoachCall{"Done", "well", CoachCall::Style::done, "said"});
  EXPECT_EQ(decodeText(encodeText(w, 9)).workout, w);
  EXPECT_EQ(decodeText(encodeText(w, 9)).order, 9);
}

}  // namespace
}  // namespace rivok
