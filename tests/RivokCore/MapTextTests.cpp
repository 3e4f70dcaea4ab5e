#include "RivokCore/Text/MapText.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "RivokCore/Text/NameRules.hpp"

namespace rivok {
namespace {

using TextKind = MapText::Kind;

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The probe's letters with `separator` between them.
std::string spacedOut(std::string_view word, std::string_view separator) {
  std::string out;
  for (char c : word) {
    if (!out.empty()) out += separator;
    out += c;
  }
  return out;
}

const std::string probe(MapText::nameRulesProbe);

TEST(MapText, ProblemTable) {
  const std::string titleMarks = "-'\u2019.&,()!";
  const std::string blurbMarks = ".,;:!?'\u2019\"\u201C\u201D()-\u2013\u2014/&%+\u00B0";
  struct Case {
    std::string text;
    TextKind kind;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      // Too short.
      {"", TextKind::label, "can't be empty"},
      {"", TextKind::title, "at least 2 characters"},
      {"A", TextKind::title, "at least 2 characters"},
      {"\u00C9", TextKind::title, "at least 2 characters"},
      {"e\u0301x", TextKind::title,
       "\u201C\u0301\u201D isn't allowed: Latin letters, digits, spaces and " + titleMarks + " only"},
      {"", TextKind::blurb, std::nullopt},
      {"", TextKind::credits, std::nullopt},
      // Too long, in characters rather than bytes.
      {repeated("a", 41), TextKind::title, "40 characters at most (this is 41)"},
      {repeated("\u00E9", 40), TextKind::title, std::nullopt},
      {repeated("a", 49), TextKind::label, "48 characters at most (this is 49)"},
      {repeated("ab ", 199) + "abc", TextKind::blurb, std::nullopt},
      {repeated("a", 201), TextKind::credits, "200 characters at most (this is 201)"},
      // Characters.
      {"Up/Down", TextKind::title,
       "\u201C/\u201D isn't allowed: Latin letters, digits, spaces and " + titleMarks + " only"},
      {"Up/Down", TextKind::label, std::nullopt},
      {"Go!", TextKind::label,
       "\u201C!\u201D isn't allowed: Latin letters, digits, spaces and -'\u2019.&,()/ only"},
      {"\u00A9 Mia 2024", TextKind::credits, std::nullopt},
      {"\u00A9 Mia 2024", TextKind::blurb,
       "\u201C\u00A9\u201D isn't allowed: Latin letters, digits, spaces and " + blurbMarks + " only"},
      {"Steep \u2013 10% at 5\u00B0C, \u201Cslow\u201D", TextKind::blurb, std::nullopt},
      {"Ana \u00D7 Bo", TextKind::title,
       "\u201C\u00D7\u201D isn't allowed: Latin letters, digits, spaces and " + titleMarks + " only"},
      {"Ana \u00F7 Bo", TextKind::label,
       "\u201C\u00F7\u201D isn't allowed: Latin letters, digits, spaces and -'\u2019.&,()/ only"},
      {"\u00FFvoir \u0141\u00F3d\u017A", TextKind::title, std::nullopt},
      {"Col\tdu", TextKind::label,
       "\u201C\t\u201D isn't allowed: Latin letters, digits, spaces and -'\u2019.&,()/ only"},
      {"Col\ndu", TextKind::blurb,
       "\u201C\n\u201D isn't allowed: Latin letters, digits, spaces and " + blurbMarks + " only"},
      {"Col\u00A0du", TextKind::label,
       "\u201C\u00A0\u201D isn't allowed: Latin letters, digits, spaces and -'\u2019.&,()/ only"},
      {"Caf\u00E9 \u0416", TextKind::blurb,
       "\u201C\u0416\u201D isn't allowed: Latin letters, digits, spaces and " + blurbMarks + " only"},
      // Spaces.
      {" Col", TextKind::title, "has extra spaces (at the ends, or two in a row)"},
      {"Col ", TextKind::label, "has extra spaces (at the ends, or two in a row)"},
      {"Col  du", TextKind::blurb, "has extra spaces (at the ends, or two in a row)"},
      {"   ", TextKind::label, "has extra spaces (at the ends, or two in a row)"},
      // Links.
      {"Ride example.com today", TextKind::blurb, "no links, addresses or handles"},
      {"Photos: example.org", TextKind::credits, "no links, addresses or handles"},
      // The word filter: whole for titles and labels, word by word for long texts.
      {"Col " + probe, TextKind::title, "has a word Rivok doesn't allow"},
      {probe.substr(0, 2) + " " + probe.substr(2), TextKind::label, "has a word Rivok doesn't allow"},
      {probe.substr(0, 2) + " " + probe.substr(2), TextKind::blurb, std::nullopt},
      {spacedOut(probe, " "), TextKind::blurb, "has a word Rivok doesn't allow"},
      {"York Road", TextKind::title, std::nullopt},
      {"Scunthorpe & Penistone (classic)", TextKind::title, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapText::problem(c.text, c.kind), c.problem) << c.text << " as kind " << static_cast<int>(c.kind);
  }
}

TEST(MapText, HasLinkTable) {
  struct Case {
    const char* text;
    bool link;
  };
  const Case cases[] = {
      {"see example.com", true},
      {"(example.com)", true},
      {"at example.com, daily", true},
      {"\u201Cexample.org\u201D", true},
      {"abc1.de", true},
      {"Visit WWW.Example", true},
      {"ftp://host", true},
      {"mia@home", true},
      {"@mia", true},
      {"End of the climb.Then descend", true},  // a missing space reads as a domain
      {"caf\u00E9.fr", true},
      {"e.g. this", false},
      {"i.e. that", false},
      {"St. Ives", false},
      {"version 1.2.3", false},
      {".hidden", false},
      {"a.b", false},
      {"end.toolong", false},
      {"1.5km", false},
      {"ok. Next", false},
      {"", false},
      {"   ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MapText::hasLink(c.text), c.link) << c.text;
}

TEST(MapText, IdentifiersAndNodeIDs) {
  EXPECT_TRUE(MapText::isIdentifier("ab"));
  EXPECT_TRUE(MapText::isIdentifier("ab-"));
  EXPECT_TRUE(MapText::isIdentifier("a--b"));
  EXPECT_TRUE(MapText::isIdentifier("0-9z"));
  EXPECT_TRUE(MapText::isIdentifier(repeated("a", 40)));
  EXPECT_FALSE(MapText::isIdentifier(repeated("a", 41)));
  EXPECT_FALSE(MapText::isIdentifier("a"));
  EXPECT_FALSE(MapText::isIdentifier("-ab"));
  EXPECT_FALSE(MapText::isIdentifier("Ab"));
  EXPECT_FALSE(MapText::isIdentifier("a_b"));
  EXPECT_FALSE(MapText::isIdentifier("caf\u00E9"));

  EXPECT_TRUE(MapText::isNodeID("Node_A-12"));
  EXPECT_TRUE(MapText::isNodeID("x"));
  EXPECT_TRUE(MapText::isNodeID(repeated("Z", 40)));
  EXPECT_FALSE(MapText::isNodeID(repeated("Z", 41)));
  EXPECT_FALSE(MapText::isNodeID(""));
  EXPECT_FALSE(MapText::isNodeID("n\u00E9"));
  EXPECT_FALSE(MapText::isNodeID("a b"));
}

TEST(MapText, DatesHaveTheIsoShape) {
  struct Case {
    const char* text;
    bool date;
  };
  const Case cases[] = {
      {"2024-05-01", true},
      {"2024-05-01T10:30Z", true},
      {"2024-05-01T10:30:15Z", true},
      {"2024-05-01T10:30:15.123456789+02:00", true},
      {"2024-05-01T10:30-05:30", true},
      {"2024-13-45", true},  // only the shape is checked
      {"2024-05-01T10:30", false},
      {"2024-05-01T10:30:15", false},
      {"2024-5-01", false},
      {"2024-05-1", false},
      {"24-05-01", false},
      {"2024-05-01T10:30:15.1234567890Z", false},
      {"2024-05-01T10:30:15.Z", false},
      {"2024-05-01T10:30.5Z", false},
      {"2024-05-01t10:30Z", false},
      {"2024-05-01T10:30z", false},
      {"2024-05-01T10:30+0200", false},
      {"2024-05-01 ", false},
      {"2024-05-01\n", false},
      {"\u0662\u0660\u0662\u0664-\u0660\u0665-\u0660\u0661", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MapText::isDate(c.text), c.date) << c.text;
}

TEST(MapText, WordFilterTestsWordsAndRunsOfSpacedLetters) {
  EXPECT_TRUE(MapText::isOffensive("Col du " + probe, false));
  EXPECT_TRUE(MapText::isOffensive(spacedOut(probe, " "), false));
  EXPECT_TRUE(MapText::isOffensive(spacedOut(probe, "."), false));
  EXPECT_TRUE(MapText::isOffensive("A climb: " + spacedOut(probe, "-") + " then home", false));
  // A word of two letters or more closes a run.
  EXPECT_FALSE(MapText::isOffensive(spacedOut(probe.substr(0, 3), " ") + " up " + spacedOut(probe.substr(3), " "), false));
  // Across a word boundary only the whole text shows it.
  const std::string split = probe.substr(0, 2) + " " + probe.substr(2);
  EXPECT_FALSE(MapText::isOffensive(split, false));
  EXPECT_TRUE(MapText::isOffensive(split, true));
  EXPECT_FALSE(MapText::isOffensive("York Road", true));
  EXPECT_FALSE(MapText::isOffensive("", true));
}

TEST(MapText, AbusiveIsALinkOrAWordWholeUpTo48Characters) {
  const std::string split = probe.substr(0, 2) + " " + probe.substr(2);
  EXPECT_TRUE(MapText::isAbusive("ride at example.com"));
  EXPECT_TRUE(MapText::isAbusive(split));
  const std::string padded = split + " " + repeated("a", 47 - static_cast<int>(split.size()));
  ASSERT_EQ(padded.size(), 48u);
  EXPECT_TRUE(MapText::isAbusive(padded));
  EXPECT_FALSE(MapText::isAbusive(padded + "a"));
  EXPECT_FALSE(MapText::isAbusive("Over the top by York Road"));
}

TEST(MapText, FallbackFilter) {
  EXPECT_FALSE(MapText::Fallback::isOffensive("York Road"));
  EXPECT_TRUE(MapText::Fallback::isOffensive(probe));
  EXPECT_TRUE(MapText::Fallback::isOffensive("Qu" + spacedOut(probe, "  ") + "ly"));
  for (std::string_view word : MapText::Fallback::allowed) {
    EXPECT_FALSE(MapText::Fallback::isOffensive("Tour de " + std::string(word))) << word;
  }
  for (std::string_view word : MapText::Fallback::blockedWords) {
    EXPECT_TRUE(MapText::Fallback::isOffensive("Mia " + std::string(word))) << word;
    EXPECT_FALSE(MapText::Fallback::isOffensive("Mia " + std::string(word) + "qu")) << word;
  }
  for (std::string_view entry : MapText::Fallback::blockedAnywhere) {
    const std::string squeezed = NameRules::normalise(entry);
    if (squeezed.size() >= 3) {
      EXPECT_TRUE(MapText::Fallback::isOffensive("Qu" + std::string(entry) + "ly")) << entry;
      continue;
    }
    // The repeated letter is refused only as the exact word, where the
    // rider-name filter also refuses its squeezed single letter.
    EXPECT_TRUE(MapText::Fallback::isOffensive("Mia " + std::string(entry))) << entry;
    EXPECT_FALSE(MapText::Fallback::isOffensive("Mia " + squeezed)) << entry;
    EXPECT_FALSE(MapText::Fallback::isOffensive("Mia " + std::string(entry) + std::string(entry))) << entry;
    EXPECT_TRUE(NameRules::isOffensive("Mia " + squeezed)) << entry;
  }
}

TEST(MapText, KindRules) {
  EXPECT_EQ(MapText::rules(TextKind::title).shortest, 2u);
  EXPECT_EQ(MapText::rules(TextKind::label).longest, 48u);
  EXPECT_EQ(MapText::rules(TextKind::blurb).longest, 600u);
  // 21 marks for descriptions, the same and © for credits.
  const std::string blurb(MapText::rules(TextKind::blurb).punctuation);
  const std::string credits(MapText::rules(TextKind::credits).punctuation);
  EXPECT_EQ(credits, blurb + "\u00A9");
  EXPECT_TRUE(MapText::nameRulesSound());
}

}  // namespace
}  // namespace rivok
