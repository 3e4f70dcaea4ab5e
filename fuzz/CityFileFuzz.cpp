// Fuzzes the city map file and street-detail decoders. Every input goes
// through both: each gives its record or throws a decode or parse error. A
// detail that decodes is also converted, which drops rows and truncates codes.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "RivokPlatform/Json/JSONValue.hpp"
#include "RivokWorld/City/CityData.hpp"
#include "RivokWorld/City/CityDetail.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rivok::ByteView bytes(data, size);
  try {
    (void)rivok::CityData::decode(bytes);
  } catch (const rivok::MapDecodeError&) {
  } catch (const rivok::JSONParseError&) {
  }
  try {
    (void)rivok::CityDetail::fromRaw(rivok::CityDetail::Raw::decode(bytes));
  } catch (const rivok::MapDecodeError&) {
  } catch (const rivok::JSONParseError&) {
  }
  return 0;
}
