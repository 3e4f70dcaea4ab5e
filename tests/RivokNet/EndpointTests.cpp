#include "RivokNet/Core/Endpoint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "RivokPlatform/Bytes/ByteReader.hpp"
#include "RivokPlatform/Bytes/ByteWriter.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"
#include "Support/NetFixtures.hpp"

namespace rivok {
namespace {

using testing::at;

struct ParseCase {
  const char* text;
  const char* printed;  // nullptr: no endpoint
};

TEST(Endpoint, ParsesTextForms) {
  const ParseCase cases[] = {
      {"1.2.3.4:80", "1.2.3.4:80"},
      {"[::ffff:1.2.3.4]:80", "1.2.3.4:80"},
      {"[::1]:0", "[::1]:0"},
      {"[2001:DB8:0::1]:6881", "[2001:db8::1]:6881"},
      {"001.002.003.004:00080", "1.2.3.4:80"},
      // Empty ":" pieces vanish and pieces that aren't octets are skipped.
      {"1.2.3.4::80", "1.2.3.4:80"},
      {":1.2.3.4:80", "1.2.3.4:80"},
      {"1.2.3.x.4:80", "1.2.3.4:80"},
      {"1..2.3.4:80", "1.2.3.4:80"},
      {"1.2.3.4", nullptr},
      {"1.2.3.4:", nullptr},
      {"1.2.3.4:65536", nullptr},
      {"1.2.3.4:-1", nullptr},
      {"1.2.3.4:+80", nullptr},
      {"1.2.3.256:80", nullptr},
      {"1.2.3.4.5:80", nullptr},
      {"1.2.3:80", nullptr},
      {"::1:80", nullptr},
      {"[::1]80", nullptr},
      {"[::1]:", nullptr},
      {"[::1", nullptr},
      {"[1.2.3.4]:80", nullptr},
      {"[::1]:80:", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto endpoint = Endpoint::parse(c.text);
    if (c.printed == nullptr) {
      EXPECT_FALSE(endpoint) << c.text << " gave " << *endpoint;
    } else {
      ASSERT_TRUE(endpoint) << c.text;
      EXPECT_EQ(endpoint->description(), c.printed) << c.text;
    }
  }
  EXPECT_FALSE(Endpoint::parse(std::string_view("[::1\0]:80", 9)));
}

TEST(Endpoint, IPv4IsHeldMappedAndBothTextsGiveOneValue) {
  const Endpoint plain = at("1.2.3.4:80");
  EXPECT_EQ(plain, at("[::ffff:1.2.3.4]:80"));
  EXPECT_EQ(plain, Endpoint::fromV4(0x01020304, 80));
  EXPECT_EQ(plain.high, 0u);
  EXPECT_EQ(plain.low, 0xFFFF01020304u);
  EXPECT_TRUE(plain.isV4());
  EXPECT_EQ(plain.family(), Endpoint::Family::v4);
  EXPECT_EQ(plain.v4(), 0x01020304u);
  EXPECT_EQ(plain.host(), "1.2.3.4");
  // ::1.2.3.4 (no ffff) is IPv6.
  const Endpoint compatible(0, 0x01020304, 80);
  EXPECT_FALSE(compatible.isV4());
  EXPECT_EQ(compatible.v4(), std::nullopt);
  EXPECT_EQ(Endpoint::local(9).description(), "127.0.0.1:9");
}

TEST(Endpoint, DescriptionParsesBackToTheSameValue) {
  const Endpoint values[] = {
      Endpoint::fromV4(0, 0),
      Endpoint::fromV4(0xFFFFFFFF, 65535),
      Endpoint(0, 0, 1),
      Endpoint(0, 1, 2),
      Endpoint(0, 0x01020304, 3),  // printed in the embedded-IPv4 style
      Endpoint(0x20010DB800000000ULL, 1, 6881),
      Endpoint(0xFE80000000000000ULL, 0x00FC00FFFE000001ULL, 4),
      Endpoint(~0ULL, ~0ULL, 65535),
  };
  for (const Endpoint& value : values) {
    EXPECT_EQ(Endpoint::parse(value.description()), value) << value;
  }
}

TEST(Endpoint, FromBytesNeedsExactlySixteen) {
  std::vector<std::uint8_t> bytes(16, 0);
  bytes[0] = 0x20;
  bytes[15] = 0x07;
  const auto endpoint = Endpoint::fromBytes(bytes, 5);
  ASSERT_TRUE(endpoint);
  EXPECT_EQ(endpoint->high, 0x2000000000000000ULL);
  EXPECT_EQ(endpoint->low, 7u);
  auto raw = endpoint->bytes();
  EXPECT_TRUE(std::equal(raw.begin(), raw.end(), bytes.begin()));
  bytes.push_back(0);
  EXPECT_FALSE(Endpoint::fromBytes(bytes, 5));
  bytes.resize(15);
  EXPECT_FALSE(Endpoint::fromBytes(bytes, 5));
}

TEST(Endpoint, CompactAndTaggedGoldenBytes) {
  const Endpoint v4 = at("1.2.3.4:6881");
  EXPECT_EQ(hex(v4.compact()), "010203041ae1");
  ByteWriter tagged;
  v4.writeTagged(tagged);
  EXPECT_EQ(hex(tagged.data), "04010203041ae1");

  const Endpoint v6 = at("[2001:db8::1]:6881");
  EXPECT_EQ(hex(v6.compact()), "20010db80000000000000000000000011ae1");
  ByteWriter tagged6;
  v6.writeTagged(tagged6);
  EXPECT_EQ(hex(tagged6.data), "0620010db80000000000000000000000011ae1");
  ByteWriter compact6;
  v6.writeCompact(compact6);
  EXPECT_EQ(compact6.data, v6.compact());

  EXPECT_EQ(Endpoint::fromCompact(v4.compact()), v4);
  EXPECT_EQ(Endpoint::fromCompact(v6.compact()), v6);
  ByteReader reader(tagged6.data);
  EXPECT_EQ(Endpoint::readTagged(reader), v6);
  EXPECT_TRUE(reader.isAtEnd());
}

TEST(Endpoint, CompactTakesOnlySixOrEighteenBytes) {
  for (std::size_t size : {0, 1, 5, 7, 16, 17, 19}) {
    EXPECT_FALSE(Endpoint::fromCompact(Data(size, 1))) << size;
  }
}

TEST(Endpoint, TaggedReadRefusesBadTagsAndEveryTruncation) {
  for (const Endpoint& value : {at("1.2.3.4:6881"), at("[2001:db8::1]:6881")}) {
    ByteWriter writer;
    value.writeTagged(writer);
    for (std::size_t size = 0; size < writer.data.size(); ++size) {
      const Data cut(writer.data.begin(), writer.data.begin() + static_cast<std::ptrdiff_t>(size));
      ByteReader reader(cut);
      EXPECT_FALSE(Endpoint::readTagged(reader)) << value << " cut to " << size;
    }
  }
  for (std::uint8_t tag : {0, 5, 7, 0x46}) {
    const Data bytes = {tag, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    ByteReader reader(bytes);
    EXPECT_FALSE(Endpoint::readTagged(reader)) << int(tag);
    EXPECT_EQ(reader.at(), 1u) << "the tag byte stays consumed";
  }
}

TEST(Endpoint, TaggedEndpointsFollowOneAnother) {
  ByteWriter writer;
  const Endpoint first = at("10.0.0.2:1");
  const Endpoint second = at("[fe80::1]:2");
  first.writeTagged(writer);
  second.writeTagged(writer);
  ASSERT_EQ(writer.data.size(), Endpoint::taggedSizeV4 + Endpoint::taggedSizeV6);
  ByteReader reader(writer.data);
  EXPECT_EQ(Endpoint::readTagged(reader), first);
  EXPECT_EQ(Endpoint::readTagged(reader), second);
  EXPECT_FALSE(Endpoint::readTagged(reader));
}

struct ClassCase {
  const char* text;
  bool loopback;
  bool isPrivate;
  bool usable;
};

TEST(Endpoint, AddressClasses) {
  const ClassCase cases[] = {
      {"127.0.0.1:1", true, true, true},
      {"127.255.0.9:1", true, true, true},
      {"[::1]:1", true, true, true},
      {"[::1]:0", true, true, false},
      {"10.1.2.3:1", false, true, true},
      {"100.63.255.255:1", false, false, true},
      {"100.64.0.0:1", false, true, true},
      {"100.127.255.255:1", false, true, true},
      {"100.128.0.0:1", false, false, true},
      {"169.254.1.1:1", false, true, true},
      {"172.15.0.1:1", false, false, true},
      {"172.16.0.1:1", false, true, true},
      {"172.31.255.255:1", false, true, true},
      {"172.32.0.1:1", false, false, true},
      {"192.168.0.1:1", false, true, true},
      {"192.169.0.1:1", false, false, true},
      {"8.8.8.8:1", false, false, true},
      {"8.8.8.8:0", false, false, false},
      {"0.1.2.3:1", false, false, false},
      {"224.0.0.1:1", false, false, false},
      {"239.255.255.255:1", false, false, false},
      {"240.0.0.1:1", false, false, true},
      {"255.255.255.254:1", false, false, true},
      {"255.255.255.255:1", false, false, false},
      {"[::]:1", false, false, false},
      {"[::2]:1", false, false, true},
      {"[fe80::1]:1", false, true, true},
      {"[febf::1]:1", false, true, true},
      {"[fec0::1]:1", false, false, true},
      {"[fc00::1]:1", false, true, true},
      {"[fdff::1]:1", false, true, true},
      {"[fe00::1]:1", false, false, true},
      {"[ff02::1]:1", false, false, false},
      {"[2001:db8::1]:1", false, false, true},
      {"[2001:db8::1]:0", false, false, false},
  };
  for (const auto& c : cases) {
    const Endpoint e = at(c.text);
    EXPECT_EQ(e.isLoopback(), c.loopback) << c.text;
    EXPECT_EQ(e.isPrivate(), c.isPrivate) << c.text;
    EXPECT_EQ(e.isUsable(), c.usable) << c.text;
    EXPECT_EQ(e.isGlobal(), c.usable && !c.isPrivate) << c.text;
  }
}

TEST(Endpoint, SiteDropsThePortAndTheIPv6InterfaceHalf) {
  EXPECT_EQ(at("1.2.3.4:80").site(), at("1.2.3.4:0"));
  EXPECT_EQ(at("[2001:db8:1:2:3:4:5:6]:80").site(), at("[2001:db8:1:2::]:0"));
}

TEST(Endpoint, OrdersByHighLowPortAndHashesAllThree) {
  std::vector<Endpoint> list = {at("[2001:db8::1]:1"), at("9.9.9.9:1"), at("1.2.3.4:9"),
                                at("1.2.3.4:1"), at("[::1]:5"), at("[ff02::1]:1")};
  std::sort(list.begin(), list.end());
  std::vector<std::string> printed;
  for (const auto& e : list) printed.push_back(e.description());
  EXPECT_EQ(printed, (std::vector<std::string>{"[::1]:5", "1.2.3.4:1", "1.2.3.4:9", "9.9.9.9:1",
                                               "[2001:db8::1]:1", "[ff02::1]:1"}));
  std::unordered_set<Endpoint> set(list.begin(), list.end());
  set.insert(at("[::ffff:1.2.3.4]:9"));
  EXPECT_EQ(set.size(), list.size());
  EXPECT_NE(std::hash<Endpoint>{}(at("1.2.3.4:1")), std::hash<Endpoint>{}(at("1.2.3.4:2")));
}

TEST(Endpoint, CodesAsItsDescription) {
  nlohmann::ordered_json json = at("[2001:db8::1]:6881");
  EXPECT_EQ(json, "[2001:db8::1]:6881");
  EXPECT_EQ(json.get<Endpoint>(), at("[2001:db8::1]:6881"));
  const nlohmann::json list = std::vector<Endpoint>{at("1.2.3.4:80")};
  EXPECT_EQ(list.dump(), R"(["1.2.3.4:80"])");
  try {
    (void)nlohmann::json("1.2.3.4").get<Endpoint>();
    FAIL() << "no port must not decode";
  } catch (const RecordError& error) {
    EXPECT_STREQ(error.what(), "not an address: 1.2.3.4");
  }
  EXPECT_THROW((void)nlohmann::json(5).get<Endpoint>(), RecordError);
}

TEST(NAT64Prefix, SynthesizesAndExtracts) {
  const NAT64Prefix& prefix = NAT64Prefix::wellKnown;
  const auto v6 = prefix.synthesize(at("192.0.2.33:80"));
  ASSERT_TRUE(v6);
  EXPECT_EQ(*v6, at("[64:ff9b::c000:221]:80"));
  EXPECT_EQ(prefix.extract(*v6), at("192.0.2.33:80"));
  EXPECT_FALSE(prefix.synthesize(*v6));
  EXPECT_FALSE(prefix.extract(at("[64:ff9c::c000:221]:80")));
  EXPECT_FALSE(prefix.extract(at("[64:ff9b::1:c000:221]:80")));
  EXPECT_FALSE(prefix.extract(at("192.0.2.33:80")));
  const NAT64Prefix other{0x20010DB800000000ULL, 0x00000001};
  EXPECT_EQ(other.extract(*other.synthesize(at("8.8.8.8:53"))), at("8.8.8.8:53"));
}

TEST(NAT64Prefix, ReadsThePrefixFromTheWellKnownAnswers) {
  EXPECT_EQ(NAT64Prefix::fromAnswer(at("[64:ff9b::c000:aa]:1")), NAT64Prefix::wellKnown);
  EXPECT_EQ(NAT64Prefix::fromAnswer(at("[64:ff9b::c000:ab]:1")), NAT64Prefix::wellKnown);
  EXPECT_EQ(NAT64Prefix::fromAnswer(at("[2001:db8:1:2:3:4:c000:aa]:1")),
            (NAT64Prefix{0x20010DB800010002ULL, 0x00030004}));
  EXPECT_FALSE(NAT64Prefix::fromAnswer(at("192.0.0.170:1")));
  EXPECT_FALSE(NAT64Prefix::fromAnswer(at("[64:ff9b::c000:ac]:1")));
}

}  // namespace
}  // namespace rivok
