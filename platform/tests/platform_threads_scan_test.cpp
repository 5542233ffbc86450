// Every thread of the suite gets a signal stack of its own, so that a stack
// that runs over on it still reaches the fatal end's handler: a scan of the
// real sources of every program and library finds no thread started
// anywhere but in process/platform_threads.cpp, which gives each its stack
// (the programs reach it through platform/program_threads.h). So the next
// thread cannot be forgotten: it fails here until it starts there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The one place, its headers with it.
constexpr const char* kThreadStarts = "platform/src/process/platform_threads.";
constexpr const char* kProgramThreads = "platform/include/platform/program_threads.h";
// The folders the programs and libraries are built from.
constexpr const char* kSourceFolders[] = {"platform", "app", "softctl", "rtlib", "classlib", "setup", "uninstall"};

// The text with comments and string literals blanked, line breaks kept.
std::string CodeOf(const std::string& source) {
  std::string code = source;
  for (std::size_t i = 0; i < code.size();) {
    std::size_t end = i + 1;
    if (code.compare(i, 2, "//") == 0) {
      end = code.find('\n', i);
    } else if (code.compare(i, 2, "/*") == 0) {
      end = code.find("*/", i + 2);
      if (end != std::string::npos) end += 2;
    } else if (code[i] == '"') {
      end = i + 1;
      while (end < code.size() && code[end] != '"' && code[end] != '\n') end += code[end] == '\\' ? 2 : 1;
      ++end;
    } else {
      ++i;
      continue;
    }
    if (end == std::string::npos || end > code.size()) end = code.size();
    for (std::size_t j = i; j < end; ++j) {
      if (code[j] != '\n') code[j] = ' ';
    }
    i = end;
  }
  return code;
}

// A thread made: pthread_create, a std::thread or std::jthread constructed
// with a routine (not one default-made, moved or named as a type in a
// member's declaration), std::async.
const std::regex kThreadStart(R"(\bpthread_create\s*\()"
                              R"(|\bstd::j?thread\s*(\(\s*[^)\s]|\{\s*[^}\s]))"
                              R"(|\bstd::j?thread\s+\w+\s*(\(\s*[^)\s]|\{\s*[^}\s]))"
                              R"(|\bstd::async\s*\()");
// A container of threads filled with threads made in place from a routine.
const std::regex kThreadContainer(R"(\b(std::)?(vector|deque|list|array)\s*<\s*std::j?thread\b)");
const std::regex kMadeInPlace(R"(\bemplace(_back|_front)?\s*\(\s*[^)\s])");

TEST(PlatformThreadsScanTest, EveryThreadOfTheSuiteStartsWhereItGetsItsSignalStack) {
  const fs::path root = TORVIK_PROJECT_SOURCE_DIR;
  std::vector<std::string> found;
  int sources = 0;
  int starts_in_the_one_place = 0;
  for (const char* folder : kSourceFolders)
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    if (!entry.is_regular_file() || relative.find("/tests/") != std::string::npos || relative == kProgramThreads) {
      continue;
    }
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    ++sources;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string code = CodeOf(text.str());
    for (auto match = std::sregex_iterator(code.begin(), code.end(), kThreadStart); match != std::sregex_iterator();
         ++match) {
      if (relative.starts_with(kThreadStarts)) {
        ++starts_in_the_one_place;
        continue;
      }
      const auto line = 1 + std::count(code.begin(), code.begin() + match->position(), '\n');
      found.push_back(relative + ":" + std::to_string(line) + ": " + match->str());
    }
    if (std::regex_search(code, kThreadContainer)) {
      for (auto match = std::sregex_iterator(code.begin(), code.end(), kMadeInPlace); match != std::sregex_iterator();
           ++match) {
        const auto line = 1 + std::count(code.begin(), code.begin() + match->position(), '\n');
        found.push_back(relative + ":" + std::to_string(line) + ": " + match->str() + " (into a container of threads)");
      }
    }
  }
  EXPECT_GT(sources, 600);
  // The scan sees the starts it allows (pthread_create, a std::thread): it
  // would see the others.
  EXPECT_GE(starts_in_the_one_place, 2);
  for (const std::string& start : found) ADD_FAILURE() << "a thread started past " << kThreadStarts << ": " << start;
}

}  // namespace
