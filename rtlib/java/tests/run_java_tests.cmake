# The test VemrelJava: runs the Java test runner under -Xcheck:jni in a
# Windows system of its own (a fresh folder under $TMPDIR) and passes when
# it reports no failure. Without the virtual machine's performance data,
# which it would keep in /tmp/hsperfdata_<user> after the run.
# Usage: cmake -DJAVA=<java> -DJAR=<tests jar> -DLIBRARY_DIR=<folder of libvemrel.so> -P run_java_tests.cmake
set(temp "$ENV{TMPDIR}")
if(temp STREQUAL "")
  set(temp /tmp)
endif()
string(RANDOM LENGTH 12 suffix)
set(root "${temp}/vemrel-java-${suffix}")
file(MAKE_DIRECTORY "${root}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TORVIK_WINDOWS_ROOT=${root}
          ${JAVA} -Xcheck:jni -XX:-UsePerfData -Djava.library.path=${LIBRARY_DIR} -cp ${JAR} VemrelTestRunner
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 240)
file(REMOVE_RECURSE "${root}")
message("${output}${errors}")
if(NOT status EQUAL 0 OR NOT output MATCHES "[0-9]+ passed, 0 failed")
  message(FATAL_ERROR "the Java tests failed (exit ${status})")
endif()
