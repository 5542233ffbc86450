# torvik_add_fuzzer(NAME name SOURCES ... LIBS ... CORPUS folder... [MIN_RATE n]): a
# libFuzzer target, built only with TORVIK_FUZZ=ON (clang; scripts/fuzz.sh builds
# and runs them). The seed folders are recorded beside the program in
# <name>.seeds, one absolute path per line, for the fuzz script. MIN_RATE,
# recorded in <name>.min_rate, is the inputs a second below which the fuzz
# script reports the target as slow, for a target whose every input runs a
# whole sequence of the program (default: the script's own, 1000).
function(torvik_add_fuzzer)
  if(NOT TORVIK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "NAME;MIN_RATE" "SOURCES;LIBS;CORPUS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} torvik_warnings)
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set(seeds "")
  foreach(folder ${F_CORPUS})
    string(APPEND seeds "${folder}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${F_NAME}.seeds "${seeds}")
  if(F_MIN_RATE)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${F_NAME}.min_rate "${F_MIN_RATE}\n")
  else()
    file(REMOVE ${CMAKE_BINARY_DIR}/fuzz/${F_NAME}.min_rate)
  endif()
endfunction()
