#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages, locales), builds Rivok and runs
# every test. Usage: bash scripts/test.sh   (as root, or with sudo available)
# CC/CXX choose the compiler (GCC by default) and RIVOK_BUILD_DIR the build
# folder (build/ by default), e.g.
#   CC=clang CXX=clang++ RIVOK_BUILD_DIR=build-clang bash scripts/test.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${RIVOK_BUILD_DIR:-$here/build}"
jobs="$(nproc)"

bash "$here/scripts/setup.sh"

# The scene's GL tests draw through EGL on Mesa's software rasteriser (no
# display or GPU needed) and must fail, not skip, when no context opens. The
# software rasteriser is asked for even where a GPU exists: the golden
# pictures are compared on llvmpipe only.
export RIVOK_REQUIRE_GL=1
export LIBGL_ALWAYS_SOFTWARE=1
# The Qt Quick tests (RivokSceneQuickUITest) run on their own Xvfb through
# scripts/run-with-xvfb.sh, which CTest calls; under RIVOK_REQUIRE_GL=1 a
# missing Xvfb fails them instead of skipping.

compiler=()
if [ -n "${CXX:-}" ]; then
  compiler=(-DCMAKE_CXX_COMPILER="$CXX")
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIVOK_BUILD_TESTS=ON "${compiler[@]}"
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600
