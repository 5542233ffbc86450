# The 32-bit PE DLLs the image tests load, assembled and linked at build time
# with the GNU tools (as --32, ld -m i386pe). Each gets a fixed image base and
# no time stamp, so its bytes do not change from build to build.
find_program(RTLIB_AS as REQUIRED)
find_program(RTLIB_LD ld REQUIRED)
execute_process(COMMAND ${RTLIB_LD} -V OUTPUT_VARIABLE rtlib_ld_emulations ERROR_QUIET)
if(NOT rtlib_ld_emulations MATCHES "i386pe")
  message(FATAL_ERROR "The image tests need an ld with the i386pe emulation (Debian's binutils has it)")
endif()

set(RTLIB_FIXTURE_DIR ${CMAKE_CURRENT_BINARY_DIR}/image-fixtures)
file(MAKE_DIRECTORY ${RTLIB_FIXTURE_DIR})

# rtlib_pe_fixture(<DLL name> <assembly source> <image base> [DLLs to import from...])
function(rtlib_pe_fixture dll source base)
  get_filename_component(stem ${source} NAME_WE)
  set(object ${RTLIB_FIXTURE_DIR}/${stem}.o)
  set(imports "")
  foreach(imported ${ARGN})
    list(APPEND imports ${RTLIB_FIXTURE_DIR}/${imported})
  endforeach()
  add_custom_command(OUTPUT ${RTLIB_FIXTURE_DIR}/${dll}
    COMMAND ${RTLIB_AS} --32 ${source} -o ${object}
    COMMAND ${RTLIB_LD} -m i386pe --dll --export-all-symbols --enable-reloc-section --no-insert-timestamp
            -e 0 --image-base ${base} ${object} ${imports} -o ${RTLIB_FIXTURE_DIR}/${dll}
    DEPENDS ${source} ${imports}
    COMMENT "Linking the PE fixture ${dll}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY RTLIB_PE_FIXTURES ${RTLIB_FIXTURE_DIR}/${dll})
endfunction()

set(fixtures ${CMAKE_CURRENT_SOURCE_DIR}/tests/image/fixtures)
rtlib_pe_fixture(VSTUB.DLL ${fixtures}/vstub.s 0x32000000)
rtlib_pe_fixture(KROUTINE.DLL ${fixtures}/kroutine.s 0x31000000 VSTUB.DLL)
rtlib_pe_fixture(KSTUB.DLL ${fixtures}/kstub.s 0x34000000)
rtlib_pe_fixture(KMODULE.DLL ${fixtures}/kmodule.s 0x33000000 KSTUB.DLL)
rtlib_pe_fixture(KUSER.DLL ${fixtures}/kuser.s 0x35000000 KSTUB.DLL)
get_property(rtlib_pe_fixture_files GLOBAL PROPERTY RTLIB_PE_FIXTURES)
add_custom_target(rtlib_pe_fixtures DEPENDS ${rtlib_pe_fixture_files})
