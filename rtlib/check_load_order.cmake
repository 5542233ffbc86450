# The test VemrelLoadOrder: nothing the library's load uses is made after it.
# The load is the entry's constructor (src/library/library_entry.cpp,
# processAttach: it reads the driver's configuration and makes the driver
# object), and the library's initialisers run in the order of its
# .init_array, the entry's first of the library's own code. So none of them
# may follow it: one that did would make an object after the load used it
# (a set the load inserted into, faulting the load; a text it kept, made
# empty again) and register its destructor after the load's detach, which
# then meets it destroyed at the process's end. Every object of the
# library's code with a constructor or destructor that runs is made on first
# use and never destroyed instead, and a registration at load runs before
# (platform/src/base/load_registrations.h).
# Usage: cmake -DLIBRARY=<libvemrel.so> -DNM=<nm> -DREADELF=<readelf> -P check_load_order.cmake
execute_process(COMMAND ${READELF} -SW ${LIBRARY} OUTPUT_VARIABLE sections RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT sections MATCHES "\\.init_array +[A-Z_]+ +([0-9a-f]+) +[0-9a-f]+ +([0-9a-f]+)")
  message(FATAL_ERROR "no .init_array in ${LIBRARY}")
endif()
math(EXPR array_start "0x${CMAKE_MATCH_1}")
math(EXPR array_end "0x${CMAKE_MATCH_1} + 0x${CMAKE_MATCH_2}")

# The array's entries: the relocations that fill its slots (position-
# independent code), each slot's offset and the function's address.
execute_process(COMMAND ${READELF} -rW ${LIBRARY} OUTPUT_VARIABLE relocations RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} -r failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "\n *[0-9a-f]+ +[0-9a-f]+ +R_[A-Z0-9_]+_RELATIVE +[0-9a-f]+" relative "${relocations}")
set(slots "")
foreach(line IN LISTS relative)
  string(REGEX REPLACE "^\n *([0-9a-f]+) +[0-9a-f]+ +R_[A-Z0-9_]+ +([0-9a-f]+)$" "\\1;\\2" fields "${line}")
  list(GET fields 0 slot)
  list(GET fields 1 target)
  math(EXPR slot_address "0x${slot}")
  if(slot_address GREATER_EQUAL array_start AND slot_address LESS array_end)
    math(EXPR target_address "0x${target}" OUTPUT_FORMAT HEXADECIMAL)
    # Sortable as text: the slot's index in the array, above a power of ten.
    math(EXPR index "1000000 + (${slot_address} - ${array_start}) / 8")
    list(APPEND slots "${index}:${target_address}")
  endif()
endforeach()
list(SORT slots)
list(LENGTH slots slot_count)
math(EXPR slot_total "(${array_end} - ${array_start}) / 8")
if(NOT slot_count EQUAL slot_total)
  message(FATAL_ERROR "${slot_count} of the ${slot_total} entries of .init_array read from its relocations")
endif()

# The functions by address.
execute_process(COMMAND ${NM} -C --defined-only ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[0-9a-f]+ [tT] [^\n]+" functions "${table}")
foreach(line IN LISTS functions)
  string(REGEX REPLACE "^([0-9a-f]+) [tT] (.+)$" "\\1;\\2" fields "${line}")
  list(GET fields 0 address)
  list(GET fields 1 name)
  math(EXPR key "0x${address}" OUTPUT_FORMAT HEXADECIMAL)
  if(NOT DEFINED name_of_${key})
    set(name_of_${key} "${name}")
  endif()
endforeach()

set(entry_seen FALSE)
set(after_entry "")
foreach(slot IN LISTS slots)
  string(REGEX REPLACE "^[0-9]+:" "" target "${slot}")
  set(name "${name_of_${target}}")
  if(name STREQUAL "")
    set(name "the function at ${target}")
  endif()
  if(entry_seen)
    list(APPEND after_entry "${name}")
  elseif(name STREQUAL "vemrel::(anonymous namespace)::processAttach()")
    set(entry_seen TRUE)
  endif()
endforeach()
if(NOT entry_seen)
  message(FATAL_ERROR "the entry's constructor (processAttach) is not in the .init_array of ${LIBRARY}")
endif()
if(after_entry)
  list(JOIN after_entry "\n  " listed)
  message(FATAL_ERROR "initialisers that run after the library's load, each making or registering objects of "
          "its source file after the load may have used them (make each such object on first use and never "
          "destroy it):\n  ${listed}")
endif()
message(STATUS "no initialiser of ${LIBRARY} runs after its load")
