# Checks the floors of the main program's libraries: a file may include only
# headers of its own folder and of the folders below it, so that no library
# (and no folder of the core or the job code) calls upward except through the
# seams in core/seams/. Run by CTest: cmake -DAPP_DIR=<app folder> -P include_floors.cmake
#
# Floors, bottom first:
#   core: seams < base < link < params < commands < program
#   job:  model < readers < load < runner (with runner/macros), job_install and job_reset on top
#   modes: core and job; inside, shared < homing, manual, position,
#          tool_change, special, joystick, digitize (no mode includes
#          another); points (zero points, park positions, probing) runs in
#          the manual mode's sub-step machine and stands on manual; teach_in
#          hands over to manual jogging and reads its error record, so it
#          stands on manual too; the files directly in modes/ on top
#   ui:   core, job, modes and ui
#   setupdlg (the parameter dialog): logic/ (widget-free) on core and job;
#          the dialog's other files on core, job, modes, ui and setupdlg
#   testing (the app tests' fixtures): core, testing, sim and tests/support
#   program: everything
# Test and fuzz folders (*/tests/, */fuzz/) may include anything.

get_filename_component(APP_DIR "${APP_DIR}" ABSOLUTE)
set(core_floors seams base link params commands program)
set(job_floors model readers load runner)

# allowed_<folder>: the include prefixes a folder may use.
set(allowed "")
foreach(floor IN LISTS core_floors)
  list(APPEND allowed "core/${floor}/")
  set(allowed_core_${floor} ${allowed})
endforeach()
set(all_core ${allowed})
set(allowed ${all_core})
foreach(floor IN LISTS job_floors)
  list(APPEND allowed "job/${floor}/")
  set(allowed_job_${floor} ${allowed})
endforeach()
set(allowed_job_top ${allowed} "job/job_")
set(allowed_modes_shared ${allowed_job_top} "modes/shared/")
foreach(mode homing manual position tool_change special joystick digitize)
  set(allowed_modes_${mode} ${allowed_modes_shared} "modes/${mode}/")
endforeach()
set(allowed_modes_points ${allowed_modes_manual} "modes/points/")
set(allowed_modes_teach_in ${allowed_modes_manual} "modes/teach_in/")
set(allowed_modes_top ${allowed_job_top} "modes/")
set(allowed_ui ${allowed_job_top} "modes/" "ui/")
set(allowed_setupdlg_logic ${allowed_job_top} "setupdlg/logic/")
set(allowed_setupdlg ${allowed_ui} "setupdlg/")
set(allowed_testing ${all_core} "testing/" "sim/" "support/")

# The app libraries' includes are the ones with these prefixes.
set(app_prefixes core/ job/ modes/ ui/ setupdlg/ program/ testing/)

# Sets out to TRUE when text begins with one of the prefixes.
function(starts_with_any text prefixes out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(prefix IN LISTS ${prefixes})
    string(FIND "${text}" "${prefix}" at)
    if(at EQUAL 0)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

file(GLOB_RECURSE sources RELATIVE ${APP_DIR} ${APP_DIR}/*.h ${APP_DIR}/*.cpp)
set(violations "")
foreach(source IN LISTS sources)
  if(source MATCHES "(^|/)(tests|fuzz)/")
    continue()
  endif()
  if(source MATCHES "^core/([a-z]+)/")
    set(rules allowed_core_${CMAKE_MATCH_1})
  elseif(source MATCHES "^job/runner/")
    set(rules allowed_job_runner)
  elseif(source MATCHES "^job/([a-z]+)/")
    set(rules allowed_job_${CMAKE_MATCH_1})
  elseif(source MATCHES "^job/")
    set(rules allowed_job_top)
  elseif(source MATCHES "^modes/([a-z_]+)/")
    set(rules allowed_modes_${CMAKE_MATCH_1})
  elseif(source MATCHES "^modes/")
    set(rules allowed_modes_top)
  elseif(source MATCHES "^ui/")
    set(rules allowed_ui)
  elseif(source MATCHES "^setupdlg/logic/")
    set(rules allowed_setupdlg_logic)
  elseif(source MATCHES "^setupdlg/")
    set(rules allowed_setupdlg)
  elseif(source MATCHES "^testing/")
    set(rules allowed_testing)
  else()
    continue()  # program/ and the build files
  endif()
  if(NOT DEFINED ${rules})
    list(APPEND violations "${source}: a folder without a floor")
    continue()
  endif()
  file(STRINGS ${APP_DIR}/${source} includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    starts_with_any("${header}" app_prefixes is_app)
    starts_with_any("${header}" ${rules} ok)
    if(is_app AND NOT ok)
      list(APPEND violations "${source} includes ${header}")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "includes above their floor:\n  ${text}")
endif()
message(STATUS "every include of app/ keeps to its floor")
