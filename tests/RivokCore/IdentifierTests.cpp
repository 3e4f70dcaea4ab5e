#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokCore/Text/Identifiers.hpp"

namespace rivok {
namespace {

struct NameCase {
  std::string text;
  bool slug;
  bool symbol;
};

TEST(Identifiers, LowercaseSlugAndSymbolNameTable) {
  const std::vector<NameCase> cases = {
      {"alps_2", true, false},
      {"kestrel-vale", true, false},
      {std::string(64, 'a'), true, true},
      {std::string(65, 'a'), false, false},
      {"", false, false},
      {"Alps", false, false},
      {"-alps", false, false},
      {"_alps", false, false},
      {"alps-", true, false},
      {"a b", false, false},
      {"caf\xC3\xA9", false, false},
      {"figure.outdoor.cycle", false, true},
      {"leaf", true, true},
      {".bike", false, false},
      {"Bike", false, false},
      {"bike_2", true, false},
      {"bike.", false, true},
      {"9", true, true},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isLowercaseSlug(c.text), c.slug);
    EXPECT_EQ(isSymbolName(c.text), c.symbol);
  }
}

}  // namespace
}  // namespace rivok
