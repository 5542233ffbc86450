# torvik_add_fuzzer(NAME name SOURCES ... LIBS ... CORPUS folder...): a libFuzzer
# target, built only with TORVIK_FUZZ=ON (clang; scripts/fuzz.sh builds and runs
# them). The seed folders are recorded beside the program in <name>.seeds, one
# absolute path per line, for the fuzz script.
function(torvik_add_fuzzer)
  if(NOT TORVIK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS;CORPUS" ${ARGN})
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
endfunction()
