// Every thread of the suite gets a signal stack of its own, so that a stack
// that runs over on it still reaches the fatal end's handler: a scan of the
// real sources of every folder of the suite (tests/support/suite_sources.h)
// finds no thread started anywhere but in process/platform_threads.cpp,
// which gives each its stack (the programs reach it through
// platform/program_threads.h). So the next thread cannot be forgotten: it
// fails here until it starts there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/suite_sources.h"

namespace {

namespace fs = std::filesystem;

// The one place, its headers with it.
constexpr const char* kThreadStarts = "platform/src/process/platform_threads.";
constexpr const char* kProgramThreads = "platform/include/platform/program_threads.h";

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

// A thread made: pthread_create by any use (a call, its address, a
// pointer kept); a std::thread or std::jthread made from a routine (not
// one default-made, moved or named as a type in a member's declaration),
// also through make_unique or make_shared; std::async; a timer whose
// expiry starts a thread (SIGEV_THREAD); the system calls that make one.
// A name for std::thread by which the rest of a file would make threads
// unseen: an alias, a using-declaration, the namespace pulled in or renamed.
// Qt's threads: a QThread made or derived from (its static functions, a
// pointer or reference to one start nothing), its pool, its runnables,
// QtConcurrent.
const std::regex kThreadStart(R"(\bpthread_create\b)"
                              R"(|\bstd::j?thread\s*(\(\s*[^)\s]|\{\s*[^}\s]))"
                              R"(|\bstd::j?thread\s+\w+\s*(\(\s*[^)\s]|\{\s*[^}\s]))"
                              R"(|\b(make_unique|make_shared|allocate_shared)\s*<\s*(::)?std::j?thread\s*>)"
                              R"(|\bstd::async\s*\()"
                              R"(|\bSIGEV_THREAD\b|\b(SYS|__NR)_clone3?\b)"
                              R"(|\busing\s+\w+\s*=\s*(::)?std::j?thread\b|\btypedef\s+(::)?std::j?thread\b)"
                              R"(|\busing\s+(::)?std::j?thread\s*;|\busing\s+namespace\s+(::)?std\s*;)"
                              R"(|\bnamespace\s+\w+\s*=\s*(::)?std\s*;)"
                              R"(|\bQThread\b(?!\s*[*&>])(?!\s*::\s*(currentThread|currentThreadId|isMainThread|msleep|usleep|sleep|)"
                              R"(yieldCurrentThread|idealThreadCount)\b))"
                              R"(|\bQ(ThreadPool|Runnable|tConcurrent)\b)");
// A holder of threads filled with threads made in place from a routine.
const std::regex kThreadContainer(R"(\b(std::)?(vector|deque|list|array|optional)\s*<\s*std::j?thread\b)");
const std::regex kMadeInPlace(R"(\bemplace(_back|_front)?\s*\(\s*[^)\s])");

// The thread starts in one source's code: where each is, and how it is spelled.
std::vector<std::string> ThreadStarts(const std::string& source) {
  const std::string code = CodeOf(source);
  std::vector<std::string> starts;
  const auto at = [&code](std::ptrdiff_t position) {
    return std::to_string(1 + std::count(code.begin(), code.begin() + position, '\n')) + ": ";
  };
  for (auto match = std::sregex_iterator(code.begin(), code.end(), kThreadStart); match != std::sregex_iterator();
       ++match) {
    starts.push_back(at(match->position()) + match->str());
  }
  if (std::regex_search(code, kThreadContainer)) {
    for (auto match = std::sregex_iterator(code.begin(), code.end(), kMadeInPlace); match != std::sregex_iterator();
         ++match) {
      starts.push_back(at(match->position()) + match->str() + " (into a holder of threads)");
    }
  }
  return starts;
}

TEST(PlatformThreadsScanTest, EveryThreadOfTheSuiteStartsWhereItGetsItsSignalStack) {
  const fs::path root = TORVIK_PROJECT_SOURCE_DIR;
  std::map<std::string, int> sources_per_folder;
  int sources = 0;
  int starts_in_the_one_place = 0;
  for (const torvik_test::SuiteSource& source : torvik_test::SuiteSources(root)) {
    if (source.relative == kProgramThreads) continue;
    ++sources;
    ++sources_per_folder[source.relative.substr(0, source.relative.find('/'))];
    for (const std::string& start : ThreadStarts(source.text)) {
      if (source.relative.starts_with(kThreadStarts)) {
        ++starts_in_the_one_place;
        continue;
      }
      ADD_FAILURE() << "a thread started past " << kThreadStarts << ": " << source.relative << ":" << start;
    }
  }
  EXPECT_GT(sources, 600);
  // Every folder of the suite was read, those of the programs that run
  // beside it (setup, uninstall) and of its test builds (sim) among them.
  for (const std::string& folder : torvik_test::SuiteFolders(root)) {
    EXPECT_GT(sources_per_folder[folder], 0) << folder;
  }
  for (const char* folder : {"app", "classlib", "platform", "rtlib", "setup", "sim", "softctl", "uninstall"}) {
    EXPECT_GT(sources_per_folder[folder], 0) << folder;
  }
  // The scan sees the starts it allows (pthread_create, a std::thread): it
  // would see the others.
  EXPECT_GE(starts_in_the_one_place, 2);
}

// Each spelling of a thread made is seen; what makes none is not.
TEST(PlatformThreadsScanTest, TheScanSeesEverySpellingOfAThreadMade) {
  const char* const made[] = {
      "pthread_create(&t, nullptr, run, nullptr);",
      "auto create = &pthread_create;",
      "std::thread(run).detach();",
      "std::thread worker(run);",
      "std::jthread worker{run};",
      "auto worker = std::make_unique<std::thread>(run);",
      "auto worker = std::make_shared<std::jthread>(run);",
      "worker.reset(new std::thread(run));",
      "auto done = std::async(std::launch::async, run);",
      "event.sigev_notify = SIGEV_THREAD;",
      "syscall(SYS_clone3, &arguments, sizeof arguments);",
      "using Worker = std::thread;",
      "typedef std::thread Worker;",
      "using std::thread;",
      "using namespace std;",
      "namespace s = std;",
      "std::vector<std::thread> workers; workers.emplace_back(run);",
      "std::optional<std::thread> worker; worker.emplace(run);",
      "QThread* worker = QThread::create(run);",
      "QThread worker;",
      "auto* worker = new QThread;",
      "class Worker : public QThread {",
      "QThreadPool::globalInstance()->start(task);",
      "QtConcurrent::run(run);",
      "class Task : public QRunnable {",
  };
  for (const char* line : made) EXPECT_FALSE(ThreadStarts(line).empty()) << line;
  const char* const none[] = {
      "std::thread worker_;",
      "std::thread worker = std::move(other);",
      "unsigned cores = std::thread::hardware_concurrency();",
      "if (QThread::currentThread() == qApp->thread()) return;",
      "QThread* gui_thread = nullptr;",
      "#include <QThread>",
      "using namespace std::chrono_literals;",
      "// std::thread(run) in a comment",
  };
  for (const char* line : none) EXPECT_TRUE(ThreadStarts(line).empty()) << line;
}

}  // namespace
