#include "RivokWire/Messages/PeerCard.hpp"

#include <algorithm>

#include "RivokWire/GameTopic.hpp"
#include "RivokWire/Json/WireCodec.hpp"
#include "RivokWire/Messages/WireLimits.hpp"

namespace rivok {

template <>
struct WireSchema<PeerCard> {
  static constexpr auto fields =
      std::make_tuple(wireField("name", &PeerCard::name), wireField("flag", &PeerCard::flag),
                      wireField("role", &PeerCard::role), wireField("jersey", &PeerCard::jersey),
                      wireField("accent", &PeerCard::accent), wireField("helmet", &PeerCard::helmet),
                      wireField("pattern", &PeerCard::pattern), wireField("category", &PeerCard::category),
                      wireField("massKg", &PeerCard::massKg), wireField("app", &PeerCard::app),
                      wireField("network", &PeerCard::network), wireField("pow", &PeerCard::pow),
                      wireField("nameSince", &PeerCard::nameSince), wireField("shorts", &PeerCard::shorts),
                      wireField("socks", &PeerCard::socks), wireField("shoes", &PeerCard::shoes),
                      wireField("bike", &PeerCard::bike), wireField("skin", &PeerCard::skin),
                      wireField("bot", &PeerCard::bot), wireField("botOperator", &PeerCard::botOperator),
                      wireField("botStyle", &PeerCard::botStyle), wireField("botWkg", &PeerCard::botWkg),
                      wireField("categoryPoints", &PeerCard::categoryPoints),
                      wireField("ageBand", &PeerCard::ageBand), wireField("gender", &PeerCard::gender),
                      wireField("botCast", &PeerCard::botCast), wireField("botFill", &PeerCard::botFill),
                      wireField("botSlot", &PeerCard::botSlot), wireField("hosts", &PeerCard::hosts),
                      wireField("worlds", &PeerCard::worlds), wireField("node", &PeerCard::node));
};

template Data JSONWire::encode(const PeerCard&);
template std::optional<PeerCard> JSONWire::decode(ByteView, std::size_t);

PeerCard PeerCard::observer(std::string name, std::string network, std::uint64_t pow) {
  PeerCard card;
  card.name = std::move(name);
  card.role = Role::observer;
  card.pattern = "solid";
  card.app = std::string(RivokNetwork::appVersion);
  card.network = std::move(network);
  card.pow = pow;
  return card;
}

std::optional<std::string> PeerCard::nodeKind() const {
  if (role != Role::node) return std::nullopt;
  if (node) return node;
  if (name.starts_with("Rivok relay")) return "relay";
  if (name.starts_with("Rivok Server")) return "server";
  return std::nullopt;
}

bool PeerCard::isPlausible() const {
  using namespace wire_limits;
  const bool worldsFit = !worlds || (worlds->size() <= maxWorldClaims &&
                                     std::all_of(worlds->begin(), worlds->end(),
                                                 [](const std::string& w) { return w.size() <= 16; }));
  return name.size() <= 64 && flag.size() <= 16 && pattern.size() <= 64 && category.size() <= 8 &&
         app.size() <= 64 && network.size() <= 64 && within(massKg, 0, 500) &&
         finiteWithin(nameSince, -1, 100'000'000'000.0) && optionalFiniteWithin(botWkg, 0, 30) &&
         optionalWithin(categoryPoints, 0, 1'000'000) && optionalBytesAtMost(botOperator, 64) &&
         optionalBytesAtMost(botStyle, 32) && optionalBytesAtMost(ageBand, 16) &&
         optionalBytesAtMost(gender, 16) && optionalBytesAtMost(botCast, 32) &&
         optionalBytesAtMost(botFill, 32) && optionalWithin(botSlot, 0, 1000) &&
         optionalBytesAtMost(node, 16) && worldsFit;
}

}  // namespace rivok

std::size_t std::hash<rivok::PeerCard>::operator()(const rivok::PeerCard& card) const noexcept {
  return rivok::wireHash(card);
}
