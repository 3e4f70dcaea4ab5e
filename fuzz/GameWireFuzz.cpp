// Fuzzes the game messages: every input is offered to each message decoder,
// the rider-state reader and the ledger's subject probes. What decodes must
// encode and decode back to an equal value; what reads must keep its limits.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "RivokWire/GameTopic.hpp"
#include "RivokWire/LedgerWire.hpp"
#include "RivokWire/Messages/HideList.hpp"
#include "RivokWire/Messages/PeerCard.hpp"
#include "RivokWire/Messages/RaceMessages.hpp"
#include "RivokWire/Messages/RiderState.hpp"

namespace {

using namespace rivok;

void require(bool condition) {
  if (!condition) std::abort();
}

template <class T>
void checkMessage(ByteView bytes) {
  const auto message = JSONWire::decode<T>(bytes);
  if (!message) return;
  (void)message->isPlausible();
  // Text and numbers came from strict JSON, so the value has a wire form.
  const Data encoded = JSONWire::encode(*message);
  require(!encoded.empty());
  const auto again = JSONWire::decode<T>(encoded);
  require(again && *again == *message);
  require(std::hash<T>{}(*again) == std::hash<T>{}(*message));
  // Our own form is a fixed point.
  require(JSONWire::encode(*again) == encoded);
}

void checkHideList(ByteView bytes) {
  const auto list = JSONWire::decode<HideList>(bytes);
  if (!list) return;
  const std::vector<std::string> trusted = {list->maintainer};
  // Signed texts of any list, with or without usable dates.
  (void)list->signedBytes();
  (void)list->mapsSignedBytes();
  (void)list->isValid(trusted);
  (void)list->mapsAreSigned();
}

void checkRiderState(ByteView bytes) {
  const auto state = RiderState::decode(bytes);
  if (!state) return;
  require(bytes.size() >= RiderState::size);
  require(state->sentAt.has_value() == (bytes.size() >= RiderState::size + 4));
  require(state->mode < 128);
  require(state->laneIndex() >= -2 && state->laneIndex() <= 2);
  // The record has no slack: it writes back its own bytes, mode bit and all.
  const Data encoded = state->encoded();
  require(encoded.size() <= bytes.size());
  require(std::equal(encoded.begin(), encoded.end(), bytes.begin()));
  require(RiderState::decode(encoded) == state);
}

void checkSubjects(ByteView bytes) {
  for (std::uint8_t topic : LedgerWire::topics()) {
    const auto subject = LedgerWire::subject(topic, bytes);
    if (subject) require(!subject->empty() && subject->size() <= LedgerWire::maxSubject);
  }
  if (bytes.empty()) return;
  // The first byte as the topic, the rest as the body.
  (void)LedgerWire::subject(bytes[0], bytes.subspan(1));
  const auto policy = LedgerWire::networkPolicy({Data(32, 7)});
  const Data body(bytes.begin() + 1, bytes.end());
  const auto subject = policy.subject(bytes[0], body, Data(32, 1));
  if (subject) require(LedgerWire::subject(bytes[0], bytes.subspan(1)) == subject);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView bytes(data, size);
  checkMessage<PeerCard>(bytes);
  checkMessage<CrossingMsg>(bytes);
  checkMessage<ThumbsMsg>(bytes);
  checkMessage<StartMsg>(bytes);
  checkMessage<ReportMsg>(bytes);
  checkMessage<ResultMsg>(bytes);
  checkMessage<LapMsg>(bytes);
  checkMessage<HideList>(bytes);
  checkHideList(bytes);
  checkRiderState(bytes);
  checkSubjects(bytes);
  if (size > 0) (void)gameTopicRule(data[0]);
  return 0;
}
