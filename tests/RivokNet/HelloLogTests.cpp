#include <gtest/gtest.h>

#include "RivokNet/Mesh/HelloLog.hpp"

namespace rivok {
namespace {

const Endpoint helloV4 = Endpoint::fromV4(0x2E010203, 4000);
const Endpoint helloV6(0x20010DB800010002ULL, 0x1111, 4000);

HelloLog::Sent sentAt(double at) {
  return HelloLog::Sent{at, LinkExchange(), std::nullopt};
}

TEST(HelloLog, AnswersFindTheirHelloByEndpointOrHost) {
  struct Case {
    const char* name;
    std::optional<Endpoint> filed;
    std::optional<Endpoint> from;
    double age;
    bool found;
  };
  const Case cases[] = {
      {"the same endpoint", helloV4, helloV4, 0, true},
      {"another port of the IPv4 host", helloV4, Endpoint::fromV4(0x2E010203, 5123), 1, true},
      {"another IPv4 address", helloV4, Endpoint::fromV4(0x2E010204, 4000), 1, false},
      {"the same IPv6 /64, another interface and port", helloV6, Endpoint(0x20010DB800010002ULL, 0x9999, 1),
       1, true},
      {"another IPv6 /64", helloV6, Endpoint(0x20010DB800010003ULL, 0x1111, 4000), 1, false},
      {"IPv4 against IPv6", helloV4, helloV6, 1, false},
      {"relayed answer, relayed hello", std::nullopt, std::nullopt, 1, true},
      {"relayed answer, direct hello", helloV4, std::nullopt, 1, false},
      {"direct answer, relayed hello", std::nullopt, helloV4, 1, false},
      {"29.9 s old", helloV4, helloV4, 29.9, true},
      {"30 s old", helloV4, helloV4, 30, false},
      {"30 s old, other port", helloV4, Endpoint::fromV4(0x2E010203, 1), 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HelloLog log;
    log.record(77, c.filed, sentAt(100));
    const auto match = log.match(77, c.from, 100 + c.age);
    ASSERT_EQ(match.has_value(), c.found);
    if (c.found) {
      EXPECT_EQ(*match, c.filed);
    }
    EXPECT_FALSE(log.match(78, c.from, 100 + c.age));  // another time
  }
}

TEST(HelloLog, TakingRemovesTheEntryAndAnEmptyTime) {
  HelloLog log;
  const Endpoint other = Endpoint::fromV4(0x2E090909, 7);
  // Two hellos within one millisecond to two endpoints: both kept.
  log.record(5, helloV4, sentAt(10));
  log.record(5, other, sentAt(10));
  ASSERT_EQ(log.byTime.at(5).size(), 2u);

  const auto taken = log.take(5, Endpoint::fromV4(0x2E010203, 9), 11);  // another port
  ASSERT_TRUE(taken);
  EXPECT_EQ(log.byTime.at(5).size(), 1u);
  EXPECT_FALSE(log.take(5, helloV4, 11));
  ASSERT_TRUE(log.take(5, other, 11));
  EXPECT_TRUE(log.byTime.empty());

  // A miss leaves the log as it was; a hello filed again replaces the first.
  log.record(6, helloV4, sentAt(10));
  log.record(6, helloV4, sentAt(20));
  EXPECT_TRUE(log.take(6, helloV4, 45));
}

TEST(HelloLog, PruneKeepsOnlyLiveEntries) {
  HelloLog log;
  log.record(1, helloV4, sentAt(0));
  log.record(1, helloV6, sentAt(20));
  log.record(2, std::nullopt, sentAt(-1));
  log.prune(30);
  ASSERT_EQ(log.byTime.size(), 1u);
  EXPECT_EQ(log.byTime.at(1).count(helloV6), 1u);
  log.prune(50);
  EXPECT_TRUE(log.byTime.empty());
}

}  // namespace
}  // namespace rivok
