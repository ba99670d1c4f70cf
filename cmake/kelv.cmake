# Helpers shared by the library, test and benchmark folders.

# kelv_library(<target> [DEPS <targets...>])
# A static library made of every .cpp below the calling folder; src/ is the
# include root for it and everything that links it.
function(kelv_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# kelv_test(<target> [DEPS <targets...>] [TIMEOUT <seconds>])
# One GoogleTest executable of every .cpp in the calling folder, its tests
# registered with CTest one by one. Tests run with the folder of the test
# sources as KELV_TEST_DIR, a scratch folder as KELV_TEST_TMP and LOCALAPPDATA
# in the build tree, so the caches the program writes stay out of the home folder.
# TIMEOUT replaces ctest's default time limit for each of the target's tests.
function(kelv_test target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
  set(timeout)
  if(ARG_TIMEOUT)
    set(timeout TIMEOUT ${ARG_TIMEOUT})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} kelv_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KELV_TEST_DIR=${CMAKE_CURRENT_SOURCE_DIR}"
    ENVIRONMENT_MODIFICATION "LOCALAPPDATA=set:${PROJECT_BINARY_DIR}/test-cache"
    ${timeout})
endfunction()

# kelv_bench(<target> [DEPS <targets...>])
# One Google Benchmark executable of every .cpp in the calling folder.
function(kelv_bench target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} kelv_test_support benchmark::benchmark benchmark::benchmark_main)
endfunction()
