// Fuzzes the bot roster file and the fleet settings' JSON form. Decoding
// either gives a value or throws RecordError; a decoded value encodes into a
// text that decodes to an equal value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "RivokCore/Bots/BotRoster.hpp"
#include "RivokCore/Bots/FleetSettings.hpp"
#include "RivokPlatform/Storage/JsonRecord.hpp"

namespace {

void rosterCheck(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const rivok::BotRoster roster = rivok::BotRoster::decode(text);
    rosterCheck(rivok::BotRoster::decode(roster.encoded()) == roster);
  } catch (const rivok::RecordError&) {
  }
  try {
    const rivok::FleetSettings fleet = rivok::FleetSettings::fromJson(rivok::parseJson(text));
    const rivok::FleetSettings back =
        rivok::FleetSettings::fromJson(rivok::parseJson(rivok::dumpJson(fleet.toJson())));
    rosterCheck(back == fleet);
  } catch (const rivok::RecordError&) {
  }
  return 0;
}
