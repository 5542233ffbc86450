# One short run of a benchmark program, as the test command runs every one
# (torvik_add_bench_test, cmake/TorvikTesting.cmake). The test fails when the
# program fails, when a benchmark reports an error (Google Benchmark prints
# "ERROR OCCURRED" for it and still ends with 0, so the exit status alone
# would pass it), or when a benchmark measured nothing: none ran, one the
# program lists has no result (a library may leave out what it skipped), or
# one ran no iteration. The program's own output, its figures, stays in the test's log.
# The run is short: each benchmark for a hundredth of a second where it sets
# no length of its own, and a program whose runs are long by their own
# sizes makes them small (TORVIK_BENCH_QUICK, bench/quick_run.h).
# Usage: cmake -DPROGRAM=<program> -DOUTPUT=<json file> [-DFILTER=<regex>] -P run_benchmark.cmake

cmake_minimum_required(VERSION 3.25)
set(ENV{TORVIK_BENCH_QUICK} 1)
set(arguments --benchmark_min_time=0.01)
if(FILTER)
  list(APPEND arguments "--benchmark_filter=${FILTER}")
endif()

execute_process(COMMAND "${PROGRAM}" ${arguments} --benchmark_list_tests
  RESULT_VARIABLE status OUTPUT_VARIABLE listing)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} did not list its benchmarks (${status})")
endif()
string(REGEX MATCHALL "[^\n]+" listed "${listing}")
if(NOT listed)
  message(FATAL_ERROR "${PROGRAM} lists no benchmark: nothing is measured")
endif()

file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${PROGRAM}" ${arguments} "--benchmark_out=${OUTPUT}" --benchmark_out_format=json
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} ended with ${status}")
endif()
if(NOT EXISTS "${OUTPUT}")
  message(FATAL_ERROR "${PROGRAM} wrote no results to ${OUTPUT}")
endif()

file(READ "${OUTPUT}" results)
string(JSON count ERROR_VARIABLE unreadable LENGTH "${results}" benchmarks)
if(unreadable)
  message(FATAL_ERROR "${OUTPUT} holds no list of results: ${unreadable}")
endif()

set(faults "")
set(reported "")
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON name GET "${results}" benchmarks ${index} name)
    string(JSON run_name GET "${results}" benchmarks ${index} run_name)
    list(APPEND reported "${run_name}")
    string(JSON error ERROR_VARIABLE no_error GET "${results}" benchmarks ${index} error_occurred)
    if(NOT no_error AND error)
      string(JSON text ERROR_VARIABLE no_text GET "${results}" benchmarks ${index} error_message)
      list(APPEND faults "${name}: ERROR OCCURRED: '${text}'")
      continue()
    endif()
    string(JSON iterations ERROR_VARIABLE no_iterations GET "${results}" benchmarks ${index} iterations)
    if(no_iterations OR NOT iterations GREATER 0)
      list(APPEND faults "${name}: no iteration ran")
    endif()
  endforeach()
endif()
foreach(name IN LISTS listed)
  if(NOT name IN_LIST reported)
    list(APPEND faults "${name}: no result")
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n  " shown)
  message(FATAL_ERROR "${PROGRAM}: benchmarks that measured nothing:\n  ${shown}")
endif()
list(LENGTH listed benchmarks)
message(STATUS "${PROGRAM}: each of its ${benchmarks} benchmarks measured")
