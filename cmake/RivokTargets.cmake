# Shared target conventions: every target gets the same language level and
# flags. -ffp-contract=off keeps seeded worlds and hashes bit-identical across
# machines (no fused multiply-add); fast-math and -march=native are never used.
function(rivok_target_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -ffp-contract=off)
endfunction()

# rivok_module(<Name> [DEPS <targets...>])
# A static library made from every source below src/<Name>/.
function(rivok_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.hpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  rivok_target_options(${name})
endfunction()

# rivok_module_tests(<Module> [DEPS <extra targets...>])
# One GoogleTest executable per module from tests/<Module>/*.cpp.
function(rivok_module_tests module)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${module}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${module}/*.hpp)
  if(NOT sources)
    return()
  endif()
  set(exe ${module}Tests)
  add_executable(${exe} ${sources})
  target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${exe} PRIVATE ${module} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The data folder's path lives in one generated file, so the checkout's path
  # reaches no other test file's compile command (ccache shares those across
  # clones); it is compiled on its own, outside the unity batches.
  set(data_dir_source ${CMAKE_CURRENT_BINARY_DIR}/${exe}DataDir.cpp)
  file(GENERATE OUTPUT ${data_dir_source} CONTENT
       "#include \"Support/TestData.hpp\"\n\nstd::filesystem::path rivok::testing::testDataDir() {\n  return \"${CMAKE_CURRENT_SOURCE_DIR}/${module}/data\";\n}\n")
  set_source_files_properties(${data_dir_source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${exe} PRIVATE ${data_dir_source})
  # Test-only hooks (simulation switches) refuse to compile without this.
  target_compile_definitions(${exe} PRIVATE RIVOK_TEST_BUILD=1)
  rivok_target_options(${exe})
  target_compile_options(${exe} PRIVATE ${RIVOK_TEST_OPTIMIZATION})
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
endfunction()
