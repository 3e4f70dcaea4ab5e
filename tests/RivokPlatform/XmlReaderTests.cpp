#include "RivokPlatform/Xml/XmlReader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Support/TemporaryFolder.hpp"

namespace rivok {
namespace {

// Writes every event as one line; adjacent character pieces are joined.
class XmlEventLog final : public XmlHandler {
 public:
  std::vector<std::string> events;
  std::string throwAtElement;

  void elementStart(std::string_view name, std::span<const XmlAttribute> attributes) override {
    if (!throwAtElement.empty() && name == throwAtElement) throw std::runtime_error("stop here");
    std::string line = "<" + std::string(name);
    for (const XmlAttribute& attribute : attributes) {
      line += " " + std::string(attribute.name) + "=" + std::string(attribute.value);
    }
    events.push_back(line + ">");
  }
  void elementEnd(std::string_view name) override { events.push_back("</" + std::string(name) + ">"); }
  void characters(std::string_view text) override {
    if (!events.empty() && events.back().starts_with("text:")) {
      events.back() += text;
    } else {
      events.push_back("text:" + std::string(text));
    }
  }
};

std::optional<XmlError> readXmlText(std::string_view text, XmlHandler& handler) {
  return readXml(asBytes(text), handler);
}

TEST(XmlReader, ToldEventsInDocumentOrderAsUtf8) {
  XmlEventLog log;
  const auto error = readXmlText(
      "<?xml version=\"1.0\"?>\n"
      "<Root Kind=\"a &amp; b\" n='2'><Item/>x &lt;y&gt; &#233;<![CDATA[<raw>]]></Root>",
      log);
  EXPECT_EQ(error, std::nullopt);
  EXPECT_EQ(log.events, (std::vector<std::string>{"<Root Kind=a & b n=2>", "<Item>", "</Item>",
                                                  "text:x <y> é<raw>", "</Root>"}));

  // A Latin-1 document still reaches the handler as UTF-8.
  XmlEventLog latin;
  const std::string latinText = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>";
  EXPECT_EQ(readXmlText(latinText, latin), std::nullopt);
  EXPECT_EQ(latin.events, (std::vector<std::string>{"<a>", "text:café", "</a>"}));
}

TEST(XmlReader, DocumentsThatAreNotWellFormedGiveTheFirstErrorAndItsPlace) {
  struct Case {
    std::string text;
    std::uint64_t line;
  };
  for (const Case& c :
       {Case{"", 1}, Case{"<a>", 1}, Case{"<a>\n<b></a>", 2}, Case{"<a/><b/>", 1},
        Case{"<a x='1' x='2'/>", 1}, Case{"<a>\n\n&undeclared;</a>", 3}, Case{"just text", 1}}) {
    XmlEventLog log;
    const auto error = readXmlText(c.text, log);
    ASSERT_TRUE(error.has_value()) << c.text;
    EXPECT_FALSE(error->message.empty());
    EXPECT_EQ(error->line, c.line) << c.text;
  }
}

TEST(XmlReader, LargeDocumentsAreReadInPiecesWithoutSplittingCharacters) {
  // Over three expat pieces of 1 MiB, with two-byte characters on every
  // boundary whatever the offset.
  std::string body;
  while (body.size() < (std::size_t{3} << 20) + 7) body += "é";
  XmlEventLog log;
  EXPECT_EQ(readXmlText("<a>" + body + "</a>", log), std::nullopt);
  ASSERT_EQ(log.events.size(), 3u);
  EXPECT_EQ(log.events[1], "text:" + body);
}

TEST(XmlReader, InternalEntitiesExpandButNestedExpansionFailsQuickly) {
  XmlEventLog small;
  EXPECT_EQ(readXmlText("<!DOCTYPE a [<!ENTITY who \"world\">]><a>hello &who;</a>", small), std::nullopt);
  EXPECT_EQ(small.events[1], "text:hello world");

  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
  for (int i = 1; i <= 12; ++i) {
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&lol" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><lolz>&lol12;</lolz>";
  XmlEventLog log;
  const auto started = std::chrono::steady_clock::now();
  const auto error = readXmlText(laughs, log);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(error.has_value());
  EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(XmlReader, ExternalAndParameterEntitiesAreRefusedAndNeverFetched) {
  testing::TemporaryFolder folder;
  const auto secret = folder.path() / "secret.txt";
  {
    std::FILE* file = std::fopen(secret.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("SECRET", file);
    std::fclose(file);
  }
  const std::string url = "file://" + secret.string();
  const std::vector<std::string> documents = {
      "<!DOCTYPE a [<!ENTITY ext SYSTEM \"" + url + "\">]><a>&ext;</a>",
      "<!DOCTYPE a [<!ENTITY ext PUBLIC \"-//x\" \"" + url + "\">]><a>&ext;</a>",
      "<!DOCTYPE a [<!ENTITY % pe SYSTEM \"" + url + "\"> %pe;]><a/>",
      "<!DOCTYPE a [<!ENTITY % pe \"<!ENTITY x 'y'>\"> %pe;]><a>&x;</a>",
  };
  for (const std::string& document : documents) {
    XmlEventLog log;
    const auto error = readXmlText(document, log);
    ASSERT_TRUE(error.has_value()) << document;
    for (const std::string& event : log.events) EXPECT_EQ(event.find("SECRET"), std::string::npos);
  }

  // An external DTD subset is neither read nor a reason to refuse the document.
  XmlEventLog withSubset;
  EXPECT_EQ(readXmlText("<!DOCTYPE a SYSTEM \"" + url + "\"><a>plain</a>", withSubset), std::nullopt);
  EXPECT_EQ(withSubset.events, (std::vector<std::string>{"<a>", "text:plain", "</a>"}));
}

TEST(XmlReader, AnExceptionFromTheHandlerStopsTheReadingAndIsRethrown) {
  XmlEventLog log;
  log.throwAtElement = "b";
  EXPECT_THROW(readXmlText("<a><b/><c/></a>", log), std::runtime_error);
  EXPECT_EQ(log.events, (std::vector<std::string>{"<a>"}));
}

}  // namespace
}  // namespace rivok
