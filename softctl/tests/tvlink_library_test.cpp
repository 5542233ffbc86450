// libtvlink.so as the main program loads it: exactly the seven exports, and
// with the driver library beside it an open link runs the controller.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/child_program.h"
#include "support/temp_folder.h"

namespace {

// Names of the global symbols of the file's dynamic symbol table that it
// defines, or (defined false) that it imports.
std::vector<std::string> DynamicSymbols(const std::string& path, bool defined) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<std::string> names;
  Elf64_Ehdr header;
  if (image.size() < sizeof header) return names;
  std::memcpy(&header, image.data(), sizeof header);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    std::memcpy(&sections[i], image.data() + header.e_shoff + i * header.e_shentsize, sizeof(Elf64_Shdr));
  }
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    for (std::size_t offset = 0; offset + sizeof(Elf64_Sym) <= section.sh_size; offset += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, image.data() + section.sh_offset + offset, sizeof symbol);
      const unsigned binding = ELF64_ST_BIND(symbol.st_info);
      if ((symbol.st_shndx != SHN_UNDEF) != defined || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      names.emplace_back(image.data() + strings.sh_offset + symbol.st_name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TvlinkLibraryTest, ExportsExactlyTheSevenLinkFunctions) {
  const std::vector<std::string> expected = {"tv_comm_avail", "tv_comm_close", "tv_comm_getc", "tv_comm_loop",
                                             "tv_comm_open",  "tv_comm_putc",  "tv_comm_puts"};
  EXPECT_EQ(DynamicSymbols(TVLINK_LIBRARY_FILE, true), expected);
}

TEST(TvlinkLibraryTest, ImportsOnlyTheDriverFunctionsOfItsRealTimeModule) {
  const std::vector<std::string> expected = {
      "BV_calibrateMachineTime", "BV_closeDriver",    "BV_createCallBack",     "BV_createSharedMem",
      "BV_createTimer",          "BV_freeSharedMem",  "BV_getCallState",       "BV_getClock",
      "BV_getDriverConfig",      "BV_getTimerResolution", "BV_inpb",           "BV_microDelay",
      "BV_openDriver",           "BV_outpb",          "BV_removeCallBack",     "BV_removeTimer",
      "BV_setDriverConfig",      "BV_setTimerResolution", "BV_startTimer",     "BV_stopTimer"};
  std::vector<std::string> imported;
  for (const std::string& name : DynamicSymbols(TVLINK_LIBRARY_FILE, false)) {
    if (name.starts_with("BV_")) imported.push_back(name);
  }
  EXPECT_EQ(imported, expected);
}

template <typename Function>
Function Bind(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

// The real-time module starts on libvemrel.so beside the library (in a
// Windows system of the test's own), so the cycle answers commands.
TEST(TvlinkLibraryTest, OpenStartsTheControllerOnTheDriverLibrary) {
  const torvik_test::TempFolder windows_root("tvlink-library");
  ASSERT_EQ(setenv("TORVIK_WINDOWS_ROOT", windows_root.path().c_str(), 1), 0);
  // Kept loaded after the close, as in the program, which links it: the
  // library's display lives as long as the process (the cycle thread may
  // write to it while the process ends), and an unload would lose it and
  // the start-up allocations of Qt's libraries with it.
  void* library = dlopen(TVLINK_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(library, nullptr) << dlerror();
  auto loop = Bind<int (*)()>(library, "tv_comm_loop");
  auto open = Bind<int (*)()>(library, "tv_comm_open");
  auto close = Bind<int (*)()>(library, "tv_comm_close");
  auto puts = Bind<int (*)(const char*)>(library, "tv_comm_puts");
  auto avail = Bind<int (*)()>(library, "tv_comm_avail");
  auto getc = Bind<int (*)()>(library, "tv_comm_getc");
  ASSERT_TRUE(loop && open && close && puts && avail && getc);

  EXPECT_EQ(loop(), 1);
  EXPECT_EQ(open(), 1);
  std::string replies;
  while (avail() != 0) replies.push_back(static_cast<char>(getc()));
  EXPECT_EQ(replies.find("*018"), std::string::npos) << replies;
  EXPECT_EQ(puts("@@\r"), 1);
  // The cycle runs in real time: generous for a busy machine.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (avail() == 0 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  replies.clear();
  while (avail() != 0) replies.push_back(static_cast<char>(getc()));
  EXPECT_EQ(replies, "\r");
  EXPECT_EQ(close(), 1);
  dlclose(library);
  unsetenv("TORVIK_WINDOWS_ROOT");
}

// Runs a caller program of both libraries in a Windows system of its own
// and returns what it printed; it passed when it exited with 0.
struct CallerRun {
  bool passed = false;
  std::string said;
};

CallerRun RunCaller(const char* program, const char* root_name) {
  const torvik_test::TempFolder windows_root(root_name);
  const std::string output = (windows_root.path() / "output.txt").string();
  const pid_t child = fork();
  if (child == 0) {
    setenv("TORVIK_WINDOWS_ROOT", windows_root.path().c_str(), 1);
    const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, STDOUT_FILENO);
    dup2(file, STDERR_FILENO);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::ostringstream said;
  said << std::ifstream(output).rdbuf();
  CallerRun run;
  run.said = said.str();
  if (WIFSIGNALED(status)) run.said += "\nsignal " + std::to_string(WTERMSIG(status));
  run.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.said.find("0 failures") != std::string::npos;
  return run;
}

// A program of both libraries whose driver is closed under the running
// controller sees error 18 and closes its link normally (it crashed there
// when the controller touched the blocks the close had freed).
TEST(TvlinkLibraryTest, ADriverClosedUnderTheControllerIsAnErrorForItsProgram) {
  const CallerRun run = RunCaller(CLOSE_CALLER_PROGRAM, "tvlink-close");
  EXPECT_TRUE(run.passed) << run.said;
}

// Lines a session could no longer answer were answered, and "@" commands
// executed, by the next session, unasked (and a line begun in one session
// ended in the next).
TEST(TvlinkLibraryTest, NothingSentInOneSessionIsAnsweredInTheNext) {
  const CallerRun run = RunCaller(REOPEN_CALLER_PROGRAM, "tvlink-reopen");
  EXPECT_TRUE(run.passed) << run.said;
}

std::string FileText(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// Two programs of one Windows system, one machine: while the first one's
// controller runs, the second one's open is refused with error 18, and its
// main program is told which program holds the machine. Once that program
// died, the machine is free again.
TEST(TvlinkLibraryTest, ASecondProgramIsRefusedTheMachineAndToldWhoHoldsIt) {
  const torvik_test::TempFolder windows_root("tvlink-two-programs");
  const std::string holder_output = (windows_root.path() / "holder.txt").string();
  // Killed when the test ends before its kill below.
  torvik_test::StartedChild holder(windows_root.path(), CLOSE_CALLER_PROGRAM, {"hold"}, "holder.txt");
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (FileText(holder_output).find("holding") == std::string::npos && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(FileText(holder_output).find("holding"), std::string::npos) << FileText(holder_output);
  const std::string holder_pid = std::to_string(holder.pid());
  const torvik_test::ChildResult refused =
      torvik_test::RunChild(windows_root.path(), CLOSE_CALLER_PROGRAM, {"second", holder_pid});
  EXPECT_EQ(refused.status, 0) << refused.output;
  EXPECT_EQ(holder.endWith(SIGKILL).signal, SIGKILL);  // dies holding the machine
  const torvik_test::ChildResult free = torvik_test::RunChild(windows_root.path(), CLOSE_CALLER_PROGRAM, {});
  EXPECT_EQ(free.status, 0) << free.output;
}

}  // namespace
