#pragma once

#include <cstdint>

namespace rivok {

/// Whether link codes and packet signatures are made and checked. Only a
/// simulated network in a test build hands out `skipped` (zero codes and
/// signatures, every check passes), so that hundreds of nodes run cheaply on
/// one machine; the application always uses the default, `enforced`.
enum class CryptoChecks : std::uint8_t { enforced, skipped };

}  // namespace rivok
