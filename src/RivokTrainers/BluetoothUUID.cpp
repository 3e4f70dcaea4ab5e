#include "RivokTrainers/BluetoothUUID.hpp"

namespace rivok {

BluetoothUUID::BluetoothUUID(std::string_view text) : uuidString_(text) {
  // ASCII only: identifiers are hexadecimal digits and dashes.
  for (char& c : uuidString_)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

}  // namespace rivok
