# Build-speed settings shared by every target. Each one is a cache option, so a
# local build can turn it off; CI runs with the defaults.

# Unity builds: each target compiles its sources in batches, which saves the
# repeated parsing of the standard and project headers. Turn off with
# -DCMAKE_UNITY_BUILD=OFF when a single file's compile errors matter.
if(NOT DEFINED CMAKE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON CACHE BOOL "Compile each target's sources in batches")
endif()
# 16 sources a batch built fastest on 2 cores (docs/architecture.md has the figures).
if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16 CACHE STRING "Sources per unity batch")
endif()

# Line tables and function names are enough for backtraces and profiles; full
# -g doubles the objects and the link time. -DRIVOK_FULL_DEBUG_INFO=ON for gdb
# sessions that need variables.
option(RIVOK_FULL_DEBUG_INFO "Full debug information (-g) in RelWithDebInfo builds" OFF)
if(NOT RIVOK_FULL_DEBUG_INFO)
  string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2"
         CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
endif()

# Test code spends most of its compile time in the optimiser, and the tests
# run in seconds either way, so test executables are compiled for compile
# speed. The libraries they test keep the build type's optimisation. Set to
# an empty value to compile tests like everything else.
set(RIVOK_TEST_OPTIMIZATION "-Og" CACHE STRING "Optimisation flag for the test executables' own code")

# ccache keeps compiled objects in the user's cache folder (~/.cache/ccache),
# so a fresh clone on the same machine reuses what an earlier build compiled.
# Paths below the source tree are hashed relative to it (base_dir), and the
# build folder is not hashed, so clones at other paths share the cache.
option(RIVOK_USE_CCACHE "Compile through ccache when it is installed" ON)
if(RIVOK_USE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(RIVOK_CCACHE_PROGRAM ccache)
  if(RIVOK_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true
        ${RIVOK_CCACHE_PROGRAM})
  endif()
endif()

# __FILE__ (in test assertions) names files from the checkout's root, so no
# object depends on where the checkout lies.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

# lld links the test executables several times faster than ld.bfd.
option(RIVOK_USE_LLD "Link with lld when it is installed" ON)
if(RIVOK_USE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld RIVOK_HAVE_LLD)
  if(RIVOK_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
