#include "RivokNet/Discovery/BValue.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace rivok {
namespace {

std::string nested(int depth, const std::string& core) {
  return std::string(static_cast<std::size_t>(depth), 'l') + core +
         std::string(static_cast<std::size_t>(depth), 'e');
}

std::string longString(std::size_t length) {
  return std::to_string(length) + ":" + std::string(length, 'x');
}

// BEP 5's example messages; their keys are sorted, so they come back byte
// for byte.
const char* const bep5Examples[] = {
    "d1:ad2:id20:abcdefghij0123456789e1:q4:ping1:t2:aa1:y1:qe",
    "d1:rd2:id20:mnopqrstuvwxyz123456e1:t2:aa1:y1:re",
    "d1:ad2:id20:abcdefghij01234567896:target20:mnopqrstuvwxyz123456e1:q9:find_node1:t2:aa1:y1:qe",
    "d1:rd2:id20:0123456789abcdefghij5:nodes9:def456...e1:t2:aa1:y1:re",
    "d1:ad2:id20:abcdefghij01234567899:info_hash20:mnopqrstuvwxyz123456e1:q9:get_peers1:t2:aa1:y1:qe",
    "d1:rd2:id20:abcdefghij01234567895:token8:aoeusnth6:valuesl6:axje.u6:idhtnmee1:t2:aa1:y1:re",
    "d1:rd2:id20:abcdefghij01234567895:nodes9:def456...5:token8:aoeusnthe1:t2:aa1:y1:re",
    // clang-format off
    "d1:ad2:id20:abcdefghij012345678912:implied_porti1e9:info_hash20:mnopqrstuvwxyz1234564:porti6881e5:token8:aoeusnthe1:q13:announce_peer1:t2:aa1:y1:qe",
    // clang-format on
    "d1:rd2:id20:mnopqrstuvwxyz123456e1:t2:aa1:y1:re",
    "d1:eli201e23:A Generic Error Ocurrede1:t2:aa1:y1:ee",
};

struct CodingCase {
  std::string name;
  std::string input;
  // The bytes the decoded value encodes to; nothing when the input is refused.
  std::optional<std::string> reencoded;
};

TEST(BValue, DecodesRefusesAndReencodes) {
  std::vector<CodingCase> cases = {
      {"integer", "i42e", "i42e"},
      {"negative", "i-3e", "i-3e"},
      {"negative zero", "i-0e", "i0e"},
      {"leading zeros", "i007e", "i7e"},
      {"zero with zeros", "i00e", "i0e"},
      {"smallest", "i-9223372036854775808e", "i-9223372036854775808e"},
      {"2^63 wraps", "i9223372036854775808e", "i-9223372036854775808e"},
      {"20 digits wrap", "i99999999999999999999e", "i7766279631452241919e"},
      {"2^64 + 1 wraps", "i18446744073709551617e", "i1e"},
      {"no digits", "ie", std::nullopt},
      {"sign only", "i-e", std::nullopt},
      {"no end", "i12", std::nullopt},
      {"sign inside", "i1-2e", std::nullopt},
      {"stray byte", "i1x", std::nullopt},
      {"empty string", "0:", "0:"},
      {"string", "3:abc", "3:abc"},
      {"zero-padded length", "003:abc", "3:abc"},
      {"too few bytes", "5:abc", std::nullopt},
      {"no colon", "3abc", std::nullopt},
      {"ends in length", "12", std::nullopt},
      {"longest string", longString(1048575), longString(1048575)},
      {"string of 2^20", "1048576:xyz", std::nullopt},
      {"padded 2^20", "0001048576:", std::nullopt},
      {"empty list", "le", "le"},
      {"open list", "li1e", std::nullopt},
      {"empty dict", "de", "de"},
      {"32 nested lists", nested(32, ""), nested(32, "")},
      {"33 nested lists", nested(33, ""), std::nullopt},
      {"31 lists round an integer", nested(31, "i1e"), nested(31, "i1e")},
      {"32 lists round an integer", nested(32, "i1e"), std::nullopt},
      {"dict in 31 lists", nested(31, "de"), nested(31, "de")},
      {"key at depth 32", nested(31, "d1:ai1ee"), std::nullopt},
      {"unsorted keys", "d1:b0:1:a0:2:ab0:e", "d1:a0:2:ab0:1:b0:e"},
      {"keys by unsigned bytes", "d2:\xC3\xA9i1e1:zi2ee", "d1:zi2e2:\xC3\xA9i1ee"},
      {"repeated key keeps the later", "d1:ai1e1:ai2ee", "d1:ai2ee"},
      {"integer key", "di1ei2ee", std::nullopt},
      {"list key", "dlei2ee", std::nullopt},
      {"key without value", "d1:ae", std::nullopt},
      {"bad key byte", "d1:\xFFi1ee", "d3:\xEF\xBF\xBDi1ee"},
      {"cut sequence is one replacement", "d3:\xE2\x82zi1ee", "d4:\xEF\xBF\xBDzi1ee"},
      {"surrogate bytes each replaced", "d3:\xED\xA0\x80i1ee", "d9:\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDi1ee"},
      {"unknown first byte", "x", std::nullopt},
      {"empty input", "", std::nullopt},
  };
  for (const char* example : bep5Examples) cases.push_back({"BEP 5 example", example, example});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto value = BValue::decode(asBytes(c.input));
    ASSERT_EQ(value.has_value(), c.reencoded.has_value());
    if (value) {
      EXPECT_EQ(toString(value->encoded()), *c.reencoded);
    }
  }
}

TEST(BValue, StopsAfterTheFirstValue) {
  const std::string input = "d1:ai1eeXYZ";
  std::size_t position = 0;
  const auto value = BValue::decode(asBytes(input), position);
  ASSERT_TRUE(value);
  EXPECT_EQ(position, 8u);
  EXPECT_EQ((*value)["a"], BValue::integer(1));
}

TEST(BValue, NestingBombIsRefusedAtTheDepthLimit) {
  // A million levels would overflow the stack if the depth were not bounded.
  const std::string bomb(1000000, 'l');
  EXPECT_FALSE(BValue::decode(asBytes(bomb)));
  EXPECT_FALSE(BValue::decode(asBytes("d1:a" + bomb)));
}

TEST(BValue, LookupReadsOnlyDictionaries) {
  const auto message = BValue::decode(asBytes(bep5Examples[5]));
  ASSERT_TRUE(message);
  const auto r = (*message)["r"];
  ASSERT_TRUE(r);
  ASSERT_TRUE((*r)["token"]);
  EXPECT_EQ(*(*r)["token"], BValue::bytes("aoeusnth"));
  EXPECT_FALSE((*message)["missing"]);
  EXPECT_FALSE(BValue::dict({})["t"]);
  for (const BValue& other : {BValue::integer(1), BValue::bytes("1:t"), BValue::list({BValue::bytes("t")})}) {
    EXPECT_FALSE(other["t"]);
  }
}

TEST(BValue, EqualityFollowsCaseAndPayload) {
  EXPECT_EQ(BValue::integer(7), *BValue::decode(asBytes("i007e")));
  EXPECT_NE(BValue::integer(1), BValue::bytes("1"));
  EXPECT_NE(BValue::bytes("ab"), BValue::bytes("abc"));
  EXPECT_NE(BValue::list({BValue::integer(1), BValue::integer(2)}),
            BValue::list({BValue::integer(2), BValue::integer(1)}));
  EXPECT_EQ(*BValue::decode(asBytes("d1:bi2e1:ai1ee")), *BValue::decode(asBytes("d1:ai1e1:bi2ee")));
  EXPECT_NE(BValue::dict({{"a", BValue::integer(1)}}), BValue::dict({{"b", BValue::integer(1)}}));
  EXPECT_NE(BValue::list({}), BValue::dict({}));
}

TEST(BValue, EncodesBuiltValues) {
  const BValue value = BValue::dict({
      {"b", BValue::integer(-3)},
      {"a", BValue::list({BValue::bytes(""), BValue::integer(0)})},
      {"ab", BValue::dict({})},
  });
  EXPECT_EQ(toString(value.encoded()), "d1:al0:i0ee2:abde1:bi-3ee");
  Data out = toData("x");
  BValue::integer(INT64_MIN).encode(out);  // appends
  EXPECT_EQ(toString(out), "xi-9223372036854775808e");
}

}  // namespace
}  // namespace rivok
