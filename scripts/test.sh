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

compiler=()
if [ -n "${CXX:-}" ]; then
  compiler=(-DCMAKE_CXX_COMPILER="$CXX")
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIVOK_BUILD_TESTS=ON "${compiler[@]}"
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600
