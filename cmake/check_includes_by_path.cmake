# The include rule of the whole source tree, run as the test IncludesByPath: a
# header is included by its bare name only from its own folder; any other
# folder's header goes by its path below an include root ("core/link/link_loss.h",
# "softctl/ui/windowed_display.h"), never by a bare name an include folder
# happens to make work, nor by a path that climbs out with "..".
# Usage: cmake -DSOURCE_DIR=<source root> -P check_includes_by_path.cmake
# (-DMIN_SOURCES=<n> for a tree smaller than the suite's, as the check's own
# fixture in cmake/tests/includes_by_path is.)

# The folders of the build: every top-level folder with a CMakeLists.txt
# (build folders have none).
file(GLOB children LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(source_folders "")
foreach(child IN LISTS children)
  if(EXISTS ${SOURCE_DIR}/${child}/CMakeLists.txt)
    list(APPEND source_folders ${child})
  endif()
endforeach()
set(sources "")
foreach(folder IN LISTS source_folders)
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.c
    ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.cc)
  list(APPEND sources ${found})
endforeach()
list(LENGTH sources source_count)
if(NOT DEFINED MIN_SOURCES)
  set(MIN_SOURCES 100)
endif()
if(source_count LESS MIN_SOURCES)
  message(FATAL_ERROR "only ${source_count} sources found below ${SOURCE_DIR}: wrong SOURCE_DIR?")
endif()

set(violations "")
foreach(source IN LISTS sources)
  get_filename_component(folder ${SOURCE_DIR}/${source} DIRECTORY)
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    if(header MATCHES "(^|/)\\.\\./")
      list(APPEND violations "${source} includes ${header} by a path that climbs out of its folder")
    elseif(NOT header MATCHES "/" AND NOT EXISTS ${folder}/${header})
      list(APPEND violations "${source} includes ${header} of another folder by its bare name")
    endif()
  endforeach()
endforeach()
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "includes not by path:\n  ${text}")
endif()
message(STATUS "${source_count} sources include other folders' headers by path")
