// The sources the scans of the suite's code read: every C and C++ file in
// every folder of the source tree, but the folders that hold no code of the
// programs and libraries (named below, each with its reason) and, at any
// depth, folders of test code by name. A folder added to the tree is read
// without being named anywhere.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace torvik_test {

struct LeftOutFolder {
  const char* name;
  const char* reason;
};

// Top-level folders (and any whose name begins with "build", or with ".").
inline constexpr LeftOutFolder kFoldersWithoutSuiteCode[] = {
    {"cmake", "the build's scripts, and the fixtures of their own checks"},
    {"docs", "texts and pictures"},
    {"scripts", "shell scripts"},
    {"tools", "the generators of tables, in Python"},
    {"tests", "what every test shares"},
    {"bench", "the benchmarks"},
};
// Folders of test code at any depth.
inline constexpr LeftOutFolder kTestCodeFolders[] = {
    {"tests", "test programs"},
    {"testing", "recording stand-ins for tests"},
    {"fuzz", "fuzz targets"},
    {"bench", "benchmarks"},
};

struct SuiteSource {
  std::filesystem::path path;
  std::string relative;  // from the source root, with "/"
  std::string text;
};

// The top-level folders read, sorted.
std::vector<std::string> SuiteFolders(const std::filesystem::path& root);
// Their sources (C and C++ files of every ending), read.
std::vector<SuiteSource> SuiteSources(const std::filesystem::path& root);

}  // namespace torvik_test
