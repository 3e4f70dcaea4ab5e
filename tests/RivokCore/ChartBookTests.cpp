#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RivokCore/Books/ChartBook.hpp"
#include "RivokCore/Maps/JPEGHeader.hpp"
#include "RivokCore/Maps/MapTextureBudget.hpp"
#include "RivokPlatform/Files/FileIO.hpp"
#include "RivokPlatform/Json/JSONValue.hpp"
#include "Support/JsonEdit.hpp"
#include "Support/TestData.hpp"

namespace rivok {
namespace {

using ::rivok::testing::decodeRefusal;

ChartBook readChart(const std::string& text) {
  return ChartBook::read(asBytes(text));
}

/// A painted chart with `more` (top-level members) after its title.
std::string chartText(const std::string& more = "") {
  return R"({"title": "Coast", "painted": true)" + (more.empty() ? "" : ", " + more) + "}";
}

/// The 24 bytes the PNG size reader looks at.
Data chartPngHead(std::uint32_t width, std::uint32_t height) {
  Data out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  appendBE(out, width);
  appendBE(out, height);
  return out;
}

/// FF D8 and then the parts, as they are.
Data chartJpeg(std::initializer_list<Data> parts) {
  Data out{0xFF, 0xD8};
  for (const Data& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

/// A frame header of the marker's kind (C0 baseline, C2 progressive) for a picture of this size.
Data chartFrame(std::uint8_t marker, std::uint16_t width, std::uint16_t height) {
  Data out{0xFF, marker, 0, 11, 8};
  appendBE(out, height);
  appendBE(out, width);
  out.insert(out.end(), {1, 1, 0x11, 0});
  return out;
}

Data chartFixture(const char* file) {
  return readFileBounded(testing::testDataDir() / "pictures" / file, 1 << 20);
}

TEST(ChartBook, ReadsDefaultsAndTone) {
  const ChartBook coast = readChart(chartText());
  ChartBook expected("Coast");
  expected.painted = true;
  EXPECT_EQ(coast, expected);
  EXPECT_EQ(coast.card, (ChartBook::Tone{1, 1, false}));
  EXPECT_FALSE(coast.squares.has_value());

  EXPECT_EQ(readChart(chartText(R"("brightness": 2)")).tone.brightness, 2);
  EXPECT_EQ(readChart(chartText(R"("brightness": 0.5, "card": {})")).card, (ChartBook::Tone{0.5, 1, false}));
  const ChartBook shaded =
      readChart(chartText(R"("brightness": 0.5, "saturation": 3, "card": {"shade": true})"));
  EXPECT_EQ(shaded.tone, (ChartBook::Tone{0.5, 3, false}));
  EXPECT_EQ(shaded.card, (ChartBook::Tone{0.5, 3, true}));
  EXPECT_EQ(readChart(chartText(R"("card": null, "shade": true)")).card, (ChartBook::Tone{1, 1, true}));
  EXPECT_EQ(readChart(chartText(R"("squares": [])")).squares, std::vector<std::string>{});

  const ChartBook full =
      readChart(R"({"title": "Île de Ré", "picture": "chart.jpg", "subtitle": "{route} · coast loop",
      "labels": {"regions": "#FF8000", "villages": null, "hide": ["Old Town"]}, "squares": ["quay"],
      "landmarks": {"mill": {}, "tower": {"name": "Tour", "color": "#000000", "badge": ["star.fill", "star"],
      "mark": "tower", "rope": "main_path", "turning": {"Sails.1": "windmill"}}, "pier": {"badge": []}}})");
  EXPECT_EQ(full.title, "Île de Ré");
  EXPECT_EQ(full.picture, "chart.jpg");
  EXPECT_FALSE(full.painted);
  EXPECT_EQ(full.subtitle, "{route} · coast loop");
  EXPECT_EQ(full.regions, 0xFF8000u);
  EXPECT_FALSE(full.villages.has_value());
  EXPECT_EQ(full.hide, std::vector<std::string>{"Old Town"});
  EXPECT_EQ(full.landmarks.at("mill"), ChartBook::Landmark{});
  EXPECT_EQ(full.landmarks.at("mill").mark, "dot");
  EXPECT_EQ(full.landmarks.at("mill").color, 0xFFFFFFu);
  EXPECT_EQ(full.landmarks.at("tower"),
            (ChartBook::Landmark{
                "Tour", 0, {"star.fill", "star"}, "tower", "main_path", {{"Sails.1", "windmill"}}}));
  EXPECT_TRUE(full.landmarks.at("pier").badge.empty());
}

TEST(ChartBook, SubtitleForARoute) {
  ChartBook book("Coast");
  EXPECT_EQ(book.subtitleFor("Col de la Croix"), std::nullopt);
  book.subtitle = "{route} · coast loop";
  EXPECT_EQ(book.subtitleFor("Col de la Croix"), "COL DE LA CROIX · coast loop");
  book.subtitle = "{route} to {route}";
  EXPECT_EQ(book.subtitleFor("Straße über"), "STRASSE ÜBER to STRASSE ÜBER");
  book.subtitle = "coast loop";
  EXPECT_EQ(book.subtitleFor("Col"), "coast loop");
}

struct ChartFault {
  std::string text;
  std::string path;
  std::string message;
};

TEST(ChartBook, RefusesEachFaultAtItsPath) {
  std::string sixtyFive;
  for (int i = 0; i < 65; ++i) sixtyFive += std::string(i ? ", " : "") + "\"k" + std::to_string(i) + "\"";
  std::string kinds;
  for (int i = 0; i < 257; ++i) kinds += std::string(i ? ", " : "") + "\"k" + std::to_string(i) + "\": {}";
  std::string hidden;
  for (int i = 0; i < 257; ++i) hidden += std::string(i ? ", " : "") + "\"Town\"";
  std::string title25;
  for (int i = 0; i < 25; ++i) title25 += "é";
  const std::string title49(49, 'a');
  const std::string markList =
      "arch, castle, chapel, dishes, domes, dot, lighthouse, none, observatory, quay, tower, turbine, "
      "waterfall, "
      "windmill";

  const std::vector<ChartFault> faults = {
      {chartText() + std::string(262'144, ' '), "",
       "chart.json is " + std::to_string(chartText().size() + 262'144) + " bytes; it may be 262144"},
      {"[]", "", "expected an object { … }, found a list [ … ]"},
      {R"({"painted": true})", "title", "is missing (it's required)"},
      {R"({"title": "Coast"})", "picture",
       "a chart has a picture (chart.png or chart.jpg), or is painted (\"painted\": true), or both"},
      {R"({"title": "Coast", "picture": "chart.gif"})", "picture",
       "is chart.png or chart.jpg, beside chart.json"},
      {R"({"title": "Coast", "picture": "Chart.png"})", "picture",
       "is chart.png or chart.jpg, beside chart.json"},
      {R"({"title": ")" + title25 + R"(", "painted": true})", "title", "24 characters at most (this is 25)"},
      {R"({"title": ")" + title49 + R"(", "painted": true})", "title", "48 characters at most (this is 49)"},
      {R"({"title": "", "painted": true})", "title", "can't be empty"},
      {chartText(R"("subtitle": "{route} ~ loop")"), "subtitle",
       "“~” isn't allowed: Latin letters, digits, spaces and -'’.&,()/ only"},
      {R"({"title": "Coast", "picture": "chart.png", "painted": 1})", "painted",
       "expected true or false, found a number"},
      {chartText(R"("brightness": 2.5)"), "brightness", "2.5 is outside 0.25–2"},
      {chartText(R"("saturation": -1)"), "saturation", "-1 is outside 0–3"},
      {chartText(R"("card": 1)"), "card", "expected an object { … }, found a number"},
      {chartText(R"("card": {"brightness": 0.1})"), "card.brightness", "0.1 is outside 0.25–2"},
      {chartText(R"("card": {"tint": 1})"), "card.tint",
       "isn't a field of card (brightness, saturation, shade)"},
      {chartText(R"("labels": {"regions": "red"})"), "labels.regions",
       "“red” isn't a colour: write it as \"#rrggbb\""},
      {chartText(R"("labels": {"hide": [)" + hidden + "]}"), "labels.hide", "at most 256 names"},
      {chartText(R"("labels": {"hide": ["Town", " Port"]})"), "labels.hide",
       "“ Port”: has extra spaces (at the ends, or two in a row)"},
      {chartText(R"("labels": {"font": 1})"), "labels.font",
       "isn't a field of labels (regions, villages, hide)"},
      {chartText(R"("squares": ["-quay"])"), "squares", "“-quay” isn't a kind of village's name"},
      {chartText(R"("squares": [)" + sixtyFive + "]"), "squares", "at most 64 kinds"},
      {chartText(R"("squares": "quay")"), "squares", "expected a list [ … ], found a string"},
      {chartText(R"("landmarks": [])"), "landmarks", "expected an object of landmarks by kind"},
      {chartText(R"("landmarks": {)" + kinds + "}"), "landmarks", "at most 256 kinds"},
      {chartText(R"("landmarks": {"Tower": {}})"), "landmarks.Tower",
       "“Tower” isn't a landmark's kind (a–z, 0–9, - and _)"},
      {chartText(R"("landmarks": {"b": {"mark": "x"}, "a": {"rope": "X"}})"), "landmarks.a.rope",
       "“X” isn't a path's name (a–z, 0–9, - and _)"},
      {chartText(R"("landmarks": {"a": 3})"), "landmarks.a", "expected an object { … }, found a number"},
      {chartText(R"("landmarks": {"a": {"name": "Tour!"}})"), "landmarks.a.name",
       "“!” isn't allowed: Latin letters, digits, spaces and -'’.&,()/ only"},
      {chartText(R"("landmarks": {"a": {"color": "#fff"}})"), "landmarks.a.color",
       "“#fff” isn't a colour: write it as \"#rrggbb\""},
      {chartText(R"("landmarks": {"a": {"badge": ["a", "b", "c", "d", "e"]}})"), "landmarks.a.badge",
       "1–4 symbols' names, the first the system has"},
      {chartText(R"("landmarks": {"a": {"badge": [".star"]}})"), "landmarks.a.badge",
       "“.star” isn't a symbol's name (a–z, 0–9 and dots, as SF Symbols names them)"},
      {chartText(R"("landmarks": {"a": {"badge": ["Star"]}})"), "landmarks.a.badge",
       "“Star” isn't a symbol's name (a–z, 0–9 and dots, as SF Symbols names them)"},
      {chartText(R"("landmarks": {"a": {"mark": "spire"}})"), "landmarks.a.mark",
       "“spire” isn't a mark: " + markList},
      {chartText(R"("landmarks": {"a": {"turning": []}})"), "landmarks.a.turning",
       "expected an object: a mark for each turning part, by name"},
      {chartText(R"("landmarks": {"a": {"turning": {"sails": 3}}})"), "landmarks.a.turning.sails",
       "expected a string, found a number"},
      {chartText(R"("landmarks": {"a": {"turning": {"sails": "spinner"}}})"), "landmarks.a.turning.sails",
       "“spinner” isn't a mark"},
      {chartText(R"("landmarks": {"a": {"turning": {"sail blade": "dot"}}})"), "landmarks.a.turning",
       "“sail blade” isn't a part's name"},
      {chartText(R"("landmarks": {"a": {"size": 2}})"), "landmarks.a.size",
       "isn't a field of a landmark (name, color, badge, mark, rope, turning)"},
      {chartText(R"("zeta": 1, "alpha": 2)"), "alpha",
       "isn't a field of chart.json (title, subtitle, picture, painted, brightness, saturation, shade, card, "
       "labels, "
       "squares, landmarks)"},
  };
  for (const ChartFault& fault : faults) {
    const MapDecodeError error = decodeRefusal([&] { readChart(fault.text); });
    EXPECT_EQ(error.path, fault.path) << fault.text.substr(0, 200);
    EXPECT_EQ(error.message, fault.message) << fault.text.substr(0, 200);
  }
  // The cap itself is allowed.
  const std::string padded = chartText();
  EXPECT_NO_THROW(readChart(padded + std::string(262'144 - padded.size(), ' ')));
}

TEST(ChartBook, JpegSizeTakesSequentialFramesOnly) {
  EXPECT_EQ(JPEGHeader::size(chartFixture("baseline.jpg")), (PNGHeader::Size{37, 21}));
  EXPECT_EQ(JPEGHeader::size(chartFixture("fill.jpg")), (PNGHeader::Size{37, 21}));
  EXPECT_EQ(JPEGHeader::size(chartFixture("app1.jpg")), (PNGHeader::Size{37, 21}));
  EXPECT_EQ(JPEGHeader::size(chartFixture("progressive.jpg")), std::nullopt);

  // The billboards' walk takes any frame and stops ten bytes before the end;
  // the chart's takes C0 and C1 only and reads a frame that ends the bytes.
  const Data c0 = chartFrame(0xC0, 300, 200);
  const Data frameAtEnd(c0.begin(), c0.begin() + 9);
  struct Case {
    const char* what;
    Data bytes;
    std::optional<PNGHeader::Size> chart;
    std::optional<PNGHeader::Size> billboard;
  };
  const std::vector<Case> cases = {
      {"baseline", chartJpeg({c0}), PNGHeader::Size{300, 200}, PNGHeader::Size{300, 200}},
      {"extended", chartJpeg({chartFrame(0xC1, 5, 6)}), PNGHeader::Size{5, 6}, PNGHeader::Size{5, 6}},
      {"progressive", chartJpeg({chartFrame(0xC2, 5, 6), Data{0xFF, 0xDA, 0, 2}, c0}), std::nullopt,
       PNGHeader::Size{5, 6}},
      {"fill bytes", chartJpeg({Data{0xFF, 0xFF}, c0}), PNGHeader::Size{300, 200}, PNGHeader::Size{300, 200}},
      {"restart and table", chartJpeg({Data{0xFF, 0xD0, 0xFF, 0xC4, 0, 2}, c0}), PNGHeader::Size{300, 200},
       PNGHeader::Size{300, 200}},
      {"frame ends the bytes", chartJpeg({frameAtEnd}), PNGHeader::Size{300, 200}, std::nullopt},
      {"frame cut short", chartJpeg({Data(c0.begin(), c0.begin() + 8)}), std::nullopt, std::nullopt},
      {"D8 carries a length here", chartJpeg({Data{0xFF, 0xD8, 0, 4, 0xFF, 0xC0}, c0}),
       PNGHeader::Size{300, 200}, std::nullopt},
      {"scan first", chartJpeg({Data{0xFF, 0xDA, 0, 2}, c0}), std::nullopt, std::nullopt},
      {"end of image first", chartJpeg({Data{0xFF, 0xD9}, c0}), std::nullopt, std::nullopt},
      {"length below 2", chartJpeg({Data{0xFF, 0xE0, 0, 1}, c0}), std::nullopt, std::nullopt},
      {"zero width", chartJpeg({chartFrame(0xC0, 0, 6)}), std::nullopt, std::nullopt},
      {"no start marker", Data{0xFF, 0xD9, 0xFF, 0xC0, 0, 11, 8, 0, 1, 0, 1}, std::nullopt, std::nullopt},
      {"four bytes", Data{0xFF, 0xD8, 0xFF, 0xC0}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JPEGHeader::size(c.bytes), c.chart) << c.what;
    EXPECT_EQ(PictureHeader::size(c.bytes), c.billboard) << c.what;
  }

  // Only the first MiB is walked: comment segments push the frame past it.
  auto behindComments = [&](int count) {
    Data out{0xFF, 0xD8};
    for (int i = 0; i < count; ++i) {
      out.insert(out.end(), {0xFF, 0xFE, 0xFF, 0xFF});
      out.resize(out.size() + 0xFFFD, 0);
    }
    out.insert(out.end(), c0.begin(), c0.end());
    return out;
  };
  EXPECT_EQ(JPEGHeader::size(behindComments(15)), (PNGHeader::Size{300, 200}));
  EXPECT_EQ(JPEGHeader::size(behindComments(16)), std::nullopt);
}

TEST(ChartBook, PictureProblems) {
  struct Case {
    Data bytes;
    const char* name;
    std::optional<std::string> problem;
  };
  const std::vector<Case> cases = {
      {chartPngHead(4096, 4096), "chart.png", std::nullopt},
      {chartPngHead(256, 256), "chart.png", std::nullopt},
      {chartPngHead(4096, 4095), "chart.png",
       "is 4096×4095 px: a chart's picture is square, 256–4096 px a side"},
      {chartPngHead(4097, 4097), "chart.png",
       "is 4097×4097 px: a chart's picture is square, 256–4096 px a side"},
      {chartPngHead(255, 255), "chart.png", "is 255×255 px: a chart's picture is square, 256–4096 px a side"},
      {chartPngHead(0, 300), "chart.png", "isn't a PNG"},
      {chartPngHead(300, 300), "chart.jpg", "isn't a JPEG (or is a progressive one)"},
      {chartJpeg({chartFrame(0xC0, 300, 300)}), "chart.png", "isn't a PNG"},
      {chartJpeg({chartFrame(0xC0, 300, 300)}), "chart.jpg", std::nullopt},
      {chartJpeg({chartFrame(0xC2, 300, 300)}), "chart.jpg", "isn't a JPEG (or is a progressive one)"},
      {chartFixture("baseline.jpg"), "chart.jpg",
       "is 37×21 px: a chart's picture is square, 256–4096 px a side"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChartBook::pictureProblem(c.bytes, c.name), c.problem) << c.name;
}

TEST(ChartBook, CheckerIssuesInOrder) {
  using Kinds = std::optional<std::set<std::string>>;
  const auto kinds = [](std::set<std::string> names) { return Kinds(std::move(names)); };
  const std::string everything = R"({"title": "Coast", "picture": "chart.jpg", "painted": true,
      "landmarks": {"b": {}, "a": {}, "c": {}}, "squares": ["quay", "harbour", "mole"]})";
  const std::map<std::string, Data> files = {{"chart.png", chartPngHead(512, 512)},
                                             {"chart.jpg", chartFixture("progressive.jpg")}};
  const auto [book, issues] =
      ChartBook::check(asBytes(everything), files, false, kinds({"a"}), kinds({"quay"}));
  ASSERT_TRUE(book.has_value());
  EXPECT_EQ(issues,
            (std::vector<MapIssue>{
                MapIssue::error("chart.jpg", "isn't a JPEG (or is a progressive one)"),
                MapIssue::warning("chart.png", "isn't used: chart.json's picture doesn't name it"),
                MapIssue::warning("chart.json painted",
                                  "the painter needs a road network (world.network), which "
                                  "this map hasn't got: the picture is drawn instead"),
                MapIssue::warning("chart.json landmarks.b",
                                  "isn't a kind of landmark in landmarks.json: it's never drawn"),
                MapIssue::warning("chart.json landmarks.c",
                                  "isn't a kind of landmark in landmarks.json: it's never drawn"),
                MapIssue::warning("chart.json squares", "“harbour” isn't a kind of village in villages.json"),
                MapIssue::warning("chart.json squares", "“mole” isn't a kind of village in villages.json"),
            }));

  // A named picture that the map lacks; no landmarks book; every square unknown.
  const auto missing = ChartBook::check(asBytes(everything), {}, true, std::nullopt, kinds({}));
  EXPECT_EQ(missing.second,
            (std::vector<MapIssue>{
                MapIssue::error("chart.json picture", "chart.jpg isn't in the map"),
                MapIssue::warning("chart.json landmarks",
                                  "the map has no landmarks.json, so these are never drawn"),
                MapIssue::warning("chart.json squares", "“quay” isn't a kind of village in villages.json"),
                MapIssue::warning("chart.json squares", "“harbour” isn't a kind of village in villages.json"),
                MapIssue::warning("chart.json squares", "“mole” isn't a kind of village in villages.json"),
            }));
  EXPECT_EQ(
      ChartBook::check(asBytes(everything), {}, true, kinds({}), kinds({"quay", "harbour", "mole"})).second,
      (std::vector<MapIssue>{
          MapIssue::error("chart.json picture", "chart.jpg isn't in the map"),
          MapIssue::warning("chart.json landmarks.a",
                            "isn't a kind of landmark in landmarks.json: it's never drawn"),
          MapIssue::warning("chart.json landmarks.b",
                            "isn't a kind of landmark in landmarks.json: it's never drawn"),
          MapIssue::warning("chart.json landmarks.c",
                            "isn't a kind of landmark in landmarks.json: it's never drawn"),
      }));

  // A fit picture, painted false: nothing, even without a network.
  const std::map<std::string, Data> square = {{"chart.jpg", chartJpeg({chartFrame(0xC0, 1024, 1024)})}};
  EXPECT_TRUE(ChartBook::check(asBytes(R"({"title": "Coast", "picture": "chart.jpg"})"), square, false,
                               std::nullopt, std::nullopt)
                  .second.empty());
  // Painted only, without a network, and both pictures unused.
  const std::map<std::string, Data> both = {{"chart.png", chartPngHead(512, 512)}, {"chart.jpg", Data{}}};
  EXPECT_EQ(ChartBook::check(asBytes(chartText()), both, false, std::nullopt, std::nullopt).second,
            (std::vector<MapIssue>{
                MapIssue::warning("chart.png", "isn't used: chart.json's picture doesn't name it"),
                MapIssue::warning("chart.jpg", "isn't used: chart.json's picture doesn't name it"),
                MapIssue::warning("chart.json painted",
                                  "the painter needs a road network (world.network), which "
                                  "this map hasn't got: the map has no drawn map"),
            }));
  // A failed read is one error and no book.
  const auto failed =
      ChartBook::check(asBytes(chartText(R"("brightness": 3)")), {}, true, std::nullopt, std::nullopt);
  EXPECT_FALSE(failed.first.has_value());
  EXPECT_EQ(failed.second,
            std::vector<MapIssue>{MapIssue::error("chart.json brightness", "3 is outside 0.25–2")});
}

}  // namespace
}  // namespace rivok
