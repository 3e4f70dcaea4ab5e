#pragma once

#include <cstdint>

#include "RivokNet/Core/NodeRecords.hpp"

namespace rivok {

/// How the mesh treats gossip items of one topic: the scope their publisher
/// gives them and the longest body it publishes, forwards or takes in.
struct TopicRule {
  static constexpr std::int64_t defaultMaxBody = 1024;

  GossipItem::Scope scope;
  std::int64_t maxBody = defaultMaxBody;

  friend constexpr bool operator==(const TopicRule&, const TopicRule&) = default;
};

}  // namespace rivok
