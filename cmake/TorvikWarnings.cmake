# Warning and sanitizer flags shared by every target of the suite.
add_library(torvik_warnings INTERFACE)
target_compile_options(torvik_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wcast-align -Wno-missing-field-initializers
  $<IF:$<CXX_COMPILER_ID:GNU>,-Wshadow=local,-Wshadow-uncaptured-local>)
if(TORVIK_WERROR)
  target_compile_options(torvik_warnings INTERFACE -Werror)
endif()

if(TORVIK_SANITIZE)
  add_compile_options(-fsanitize=${TORVIK_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${TORVIK_SANITIZE})
endif()
