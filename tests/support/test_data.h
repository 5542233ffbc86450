// Where a test program finds its fixtures: by the absolute path of its
// source folder, which CMake compiles into every test program, so a test
// passes whatever folder it runs from.
#pragma once

#include <string>
#include <string_view>

#ifndef TORVIK_TEST_SOURCE_DIR
#error "TORVIK_TEST_SOURCE_DIR is set by torvik_add_gtest"
#endif

namespace torvik_test {

// The folder that holds the test program's CMakeLists.txt.
inline std::string SourceDir() { return TORVIK_TEST_SOURCE_DIR; }

// A file below that folder's tests/ folder, e.g. TestData("golden/x.txt").
inline std::string TestData(std::string_view relative) {
  return std::string(TORVIK_TEST_SOURCE_DIR) + "/tests/" + std::string(relative);
}

}  // namespace torvik_test
