#pragma once

#include <filesystem>

namespace rivok::testing {

/// This test executable's data folder, tests/<Module>/data in the source
/// tree. Defined in a small file the build generates per executable, so no
/// other test file carries the checkout's path (and ccache can share them).
std::filesystem::path testDataDir();

/// The checkout's root folder.
inline std::filesystem::path sourceRoot() {
  return testDataDir() / ".." / ".." / "..";
}

}  // namespace rivok::testing
