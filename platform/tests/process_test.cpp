// Tests of starting programs: the Windows split of a command line, finding a
// program by its Windows name, the child's folder and standard output, and
// waiting for it by its id.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/start_folder.h"
#include "platform/windows_errors.h"
#include "platform/windows_path.h"
#include "windows_root_for_test.h"

namespace platform {
namespace {

TEST(CommandLineTest, SplitsByTheWindowsRules) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {"prog", {"prog"}},
      {"prog  a\tb ", {"prog", "a", "b"}},
      {R"("C:\Program Files\x.exe" -f)", {R"(C:\Program Files\x.exe)", "-f"}},
      {R"(C:\dir\prog.exe a\b)", {R"(C:\dir\prog.exe)", R"(a\b)"}},
      {R"(p "a b" c)", {"p", "a b", "c"}},
      {R"(p a"b c"d)", {"p", "ab cd"}},
      {R"(p \"a\")", {"p", R"("a")"}},
      {R"(p \\"a b")", {"p", R"(\a b)"}},
      {R"(p \\\"a)", {"p", R"(\"a)"}},
      {R"(p a\\b)", {"p", R"(a\\b)"}},
      {R"(p "a""b")", {"p", R"(a"b)"}},
      {R"(p "" x)", {"p", "", "x"}},
      {R"(p "open)", {"p", "open"}},
      {R"(sh -c "echo 'hi there'")", {"sh", "-c", "echo 'hi there'"}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(SplitWindowsCommandLine(test.line), test.words) << test.line;
  }
}

class ProcessTest : public ::testing::Test {
 protected:
  // An executable shell script below drive C.
  void PutScript(const std::string& below_c, const std::string& body) {
    root_.put(below_c, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(root_.host(below_c), std::filesystem::perms::owner_all);
  }

  // Starts the command line with its standard output into a pipe and
  // returns everything the child wrote.
  std::string Output(const std::string& program, const std::string& line, const std::string& folder = "") {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ProcessStartInfo info{program, line, folder};
    info.standard_output = ends[1];
    const uint32_t id = StartProcess(info);
    close(ends[1]);
    std::string output;
    char piece[256];
    for (ssize_t got; (got = read(ends[0], piece, sizeof piece)) > 0;) output.append(piece, static_cast<std::size_t>(got));
    close(ends[0]);
    if (id != 0) ProcessHandle::Open(id)->Wait(kInfiniteWait);
    return output;
  }

  WindowsRootForTest root_;
};

TEST_F(ProcessTest, FindsProgramsByTheirWindowsNames) {
  PutScript("tools/helper", "echo helper");
  PutScript("WINDOWS/SYSTEM32/sysprog", "echo sys");
  EXPECT_EQ(FindProgram("C:\\TOOLS\\HELPER"), root_.host("tools/helper").string());
  EXPECT_EQ(FindProgram("\"C:\\tools\\helper.exe\""), root_.host("tools/helper").string());
  EXPECT_EQ(FindProgram("SYSPROG.EXE"), root_.host("WINDOWS/SYSTEM32/sysprog").string());
  EXPECT_FALSE(FindProgram("sh").empty());  // along the host's PATH
  for (const char* missing : {"C:\\tools\\none", "no-such-program-anywhere", "C:\\tools"}) {
    SetLastError(0);
    EXPECT_EQ(FindProgram(missing), "") << missing;
    EXPECT_EQ(LastError(), kErrorFileNotFound);
  }
}

TEST_F(ProcessTest, ChildGetsTheArgumentsTheFolderAndTheOutputPipe) {
  std::filesystem::create_directories(root_.host("work"));
  EXPECT_EQ(Output("sh", R"(sh -c "echo \"$0|$1\"; pwd" "a b" c)", "C:\\WORK"),
            "a b|c\n" + root_.host("work").string() + "\n");
  // Without a folder the child starts in the current Windows directory.
  ASSERT_TRUE(SetCurrentWindowsDirectory("C:\\work"));
  EXPECT_EQ(Output("sh", "sh -c pwd"), root_.host("work").string() + "\n");
}

TEST_F(ProcessTest, StartFailuresSetTheLastError) {
  EXPECT_EQ(StartProcess({"no-such-program-anywhere", "x"}), 0u);
  EXPECT_EQ(LastError(), kErrorFileNotFound);
  EXPECT_EQ(StartProcess({"sh", "sh -c true", "C:\\no\\such\\folder"}), 0u);
  EXPECT_EQ(LastError(), kErrorDirectory);
}

TEST_F(ProcessTest, WaitByIdTimesOutWhileTheProcessRunsAndSeesItsEnd) {
  const uint32_t id = StartProcess({"sh", "sh -c \"exec sleep 30\""});
  ASSERT_NE(id, 0u);
  auto handle = ProcessHandle::Open(id);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->Wait(0), WaitResult::kTimedOut);
  kill(static_cast<pid_t>(id), SIGKILL);
  EXPECT_EQ(handle->Wait(kInfiniteWait), WaitResult::kSignaled);
  handle.reset();
  // Reaped: the id no longer names a process.
  EXPECT_EQ(ProcessHandle::Open(id), nullptr);
  EXPECT_EQ(LastError(), kErrorInvalidParameter);
}

// Only a drive folder of the root ("<root>/c/...") has a Windows path; the
// root's own folder and the folders beside the drives are inside the root
// without one; a sibling whose name starts with the root's is outside.
TEST(StartFolderTest, OnlyTheRootsDriveFoldersHaveWindowsPaths) {
  struct Case {
    const char* folder;
    StartPlace place;
    const char* windows_path;
  };
  const Case cases[] = {
      {"/w/root/c", StartPlace::kOnDrive, "C:\\"},
      {"/w/root/c/Kits/One", StartPlace::kOnDrive, "C:\\Kits\\One"},
      {"/w/root/d/x", StartPlace::kOnDrive, "D:\\x"},
      {"/w/root/z", StartPlace::kOnDrive, "Z:\\"},
      {"/w/root", StartPlace::kInRootOffDrive, ""},
      {"/w/root/hives", StartPlace::kInRootOffDrive, ""},
      {"/w/root/cx/y", StartPlace::kInRootOffDrive, ""},
      {"/w/root/C/x", StartPlace::kInRootOffDrive, ""},
      {"/w/root/1", StartPlace::kInRootOffDrive, ""},
      {"/w/root/`", StartPlace::kInRootOffDrive, ""},
      {"/w/root/{", StartPlace::kInRootOffDrive, ""},
      {"/w/root2/c", StartPlace::kOutsideRoot, ""},
      {"/w/roo", StartPlace::kOutsideRoot, ""},
      {"/w", StartPlace::kOutsideRoot, ""},
      {"/elsewhere/c", StartPlace::kOutsideRoot, ""},
  };
  for (const char* root : {"/w/root", "/w/root/"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(root) + " " + c.folder);
      const StartFolder start = PlaceOfFolder(c.folder, root);
      EXPECT_EQ(start.place, c.place);
      EXPECT_EQ(start.windows_path, c.windows_path);
      EXPECT_EQ(start.host_path, c.folder);
    }
  }
}

}  // namespace
}  // namespace platform
