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
