# Checks that the link goes offline in one place only: TakeLinkOffline
# (core/link/link_loss.cpp) sends the stop of whatever may move first, and
# ReportLinkBroken raises error 100 after it. No other file of the program
# calls GoOffline, names error 100 or sets gOffline, so that a new path to
# the offline link cannot forget the stop.
# Run by CTest: cmake -DAPP_DIR=<app folder> -P link_offline_paths.cmake

get_filename_component(APP_DIR "${APP_DIR}" ABSOLUTE)

# Where each raw way offline may stand: the status change itself in
# core/base, the one place in core/link. Error 100 is named in its table
# (core/base/error_messages.h) and raised in the one place; its box is only a
# display and takes no link offline.
set(allowed_GoOffline core/base/controller_status.h core/base/controller_status.cpp core/link/link_loss.cpp)
set(allowed_kLinkBrokenError core/base/error_messages.h core/link/link_loss.cpp)
set(allowed_gOffline core/base/controller_status.cpp)
# The patterns, each outside comments: a call of GoOffline, error 100 by
# name or by number, an assignment to gOffline.
set(pattern_GoOffline "GoOffline[ \t]*\\(")
set(pattern_kLinkBrokenError "kLinkBrokenError|ShowError[ \t]*\\([ \t]*100[^0-9]")
set(pattern_gOffline "gOffline[ \t]*=[^=]")

cmake_policy(SET CMP0057 NEW)
file(GLOB_RECURSE sources RELATIVE ${APP_DIR} ${APP_DIR}/*.h ${APP_DIR}/*.cpp)
set(violations "")
set(checked 0)
foreach(source IN LISTS sources)
  if(source MATCHES "(^|/)(tests|fuzz|testing)/")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(READ ${APP_DIR}/${source} content)
  # What follows "//" on a line is a comment.
  string(REGEX REPLACE "//[^\n]*" "" code "${content}")
  foreach(way GoOffline kLinkBrokenError gOffline)
    string(REGEX MATCH "${pattern_${way}}" found "${code}")
    if(found AND NOT source IN_LIST allowed_${way})
      list(APPEND violations "${source}: ${found}")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no source found below ${APP_DIR}")
endif()
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "the link goes offline outside TakeLinkOffline (core/link/link_loss.cpp):\n  ${text}")
endif()
message(STATUS "${checked} files: the link goes offline only through TakeLinkOffline")
