# The test VemrelExports: the library's dynamic symbol table defines exactly
# the exports of the ordinal table, nothing more and nothing less; with the
# Java binding also each native under both its names.
# Usage: cmake -DLIBRARY=<libvemrel.so> -DORDINALS=<bv_ordinals.h> [-DJAVA_ORDINALS=<java_ordinals.h>]
#        -DNM=<nm> -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [^\n]+" lines "${table}")
set(exported "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" name "${line}")
  list(APPEND exported ${name})
endforeach()
# The quoted names in a file that match the pattern, without their quotes.
function(quoted_names file pattern out)
  file(READ ${file} text)
  string(REGEX MATCHALL "\"${pattern}\"" quoted "${text}")
  string(REPLACE "\"" "" names "${quoted}")
  set(${out} ${names} PARENT_SCOPE)
endfunction()

quoted_names(${ORDINALS} "BV_[A-Za-z]+" expected)
if(JAVA_ORDINALS)
  quoted_names(${JAVA_ORDINALS} "Java_Vemrel_BV_1[A-Za-z]+" java_names)
  string(REPLACE "Java_Vemrel_BV_1" "Jni_" jni_names "${java_names}")
  quoted_names(${JAVA_ORDINALS} "Jni_[A-Za-z]+" jni_only)
  list(APPEND expected ${java_names} ${jni_names} ${jni_only})
endif()
list(SORT exported)
list(SORT expected)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exports differ\n  exported: ${exported}\n  expected: ${expected}")
endif()
list(LENGTH expected count)
message(STATUS "${count} exports")
