# torvik_add_gtest(NAME name SOURCES ... LIBS ... [LOCK resource]): one
# GoogleTest program, registered with CTest test by test. GUI tests run on the
# offscreen Qt platform. Tests that share a LOCK never run at the same time.
include(GoogleTest)
function(torvik_add_gtest)
  if(DEFINED BUILD_TESTING AND NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME;LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_support GTest::gtest GTest::gtest_main GTest::gmock
    torvik_warnings)
  # Fixtures are found by this absolute path (tests/support/test_data.h).
  target_compile_definitions(${T_NAME} PRIVATE TORVIK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  # Test files compiled in batches: each parses the test framework's headers once.
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  set(lock "")
  if(T_LOCK)
    set(lock RESOURCE_LOCK ${T_LOCK})
  endif()
  # Qt's runtime folder in the build folder: without one set, Qt makes
  # /tmp/runtime-<user>, which would outlast the run. The discovered tests'
  # properties reach them as one flat list of names and values, so no value
  # may be a list itself: a second variable of ENVIRONMENT would take the
  # place of the next property's name (and the lock after it would be lost).
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      ENVIRONMENT_MODIFICATION "XDG_RUNTIME_DIR=set:${CMAKE_BINARY_DIR}/test-runtime" ${lock}
    DISCOVERY_TIMEOUT 60)
endfunction()

# torvik_add_bench_test(<benchmark target or program> [TEST name] [FILTER regex]):
# the test command runs every benchmark program once, briefly
# (cmake/run_benchmark.cmake), which fails the test when a benchmark reports
# an error or measures nothing; no test judges a figure (they come from full
# runs on a quiet machine). FILTER picks the program's benchmarks, for the
# check's own tests.
function(torvik_add_bench_test target)
  if(DEFINED BUILD_TESTING AND NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(B "" "TEST;FILTER" "" ${ARGN})
  if(NOT B_TEST)
    get_filename_component(name ${target} NAME)
    set(B_TEST Benchmark.${name})
  endif()
  set(program ${target})
  if(TARGET ${target})
    set(program $<TARGET_FILE:${target}>)
  endif()
  add_test(NAME ${B_TEST}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${program} -DOUTPUT=${CMAKE_BINARY_DIR}/bench/${B_TEST}.json
      "-DFILTER=${B_FILTER}" -P ${PROJECT_SOURCE_DIR}/cmake/run_benchmark.cmake)
  # The Qt benchmarks' runtime folder as the Qt tests have it (torvik_add_gtest).
  set_tests_properties(${B_TEST} PROPERTIES LABELS bench ENVIRONMENT QT_QPA_PLATFORM=offscreen
    ENVIRONMENT_MODIFICATION "XDG_RUNTIME_DIR=set:${CMAKE_BINARY_DIR}/test-runtime")
endfunction()
