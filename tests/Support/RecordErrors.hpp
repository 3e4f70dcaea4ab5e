#pragma once

#include <functional>
#include <string>

#include "RivokPlatform/Storage/JsonRecordFwd.hpp"

namespace rivok::testing {

/// The message of the RecordError that `action` throws, or "(no error)".
inline std::string recordErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RecordError& error) {
    return error.what();
  }
  return "(no error)";
}

}  // namespace rivok::testing
