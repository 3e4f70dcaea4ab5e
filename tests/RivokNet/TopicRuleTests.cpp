#include <gtest/gtest.h>

#include "RivokNet/Mesh/TopicRule.hpp"

namespace rivok {
namespace {

using Scope = GossipItem::Scope;

TEST(TopicRule, AnUnsetRuleHasNoScopeAndTheDefaultBodyLimitAndEqualityWeighsBothFields) {
  const TopicRule unset;
  EXPECT_EQ(unset.scope, Scope::none());
  EXPECT_EQ(unset.maxBody, 1024);
  EXPECT_EQ(TopicRule::defaultMaxBody, 1024);

  const TopicRule hideList{Scope::everywhere() | Scope::durable(), 8192};
  EXPECT_EQ(hideList, (TopicRule{Scope{5}, 8192}));
  EXPECT_NE(hideList, (TopicRule{Scope{5}, 1024}));
  EXPECT_NE(hideList, (TopicRule{Scope::durable(), 8192}));
}

}  // namespace
}  // namespace rivok
