// The built velinst in a fresh Windows root made by `winroot init`, played as
// an operator plays it: where it finds the kit (the folder given by /D, the
// folder it is started in), what it says when the system's INF engine is
// missing, and how the outcome of a run reaches an unattended caller through
// the exit status as well as the return file.
#include <velinst/cabinet.h>
#include <velinst/setup_application.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_in_use.h"
#include "platform/system_restart.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"
#include "support/child_program.h"
#include "support/temp_folder.h"
#include "platform/tests/windows_system_for_test.h"

namespace {

namespace fs = std::filesystem;
using torvik_test::ChildResult;

constexpr const char* kOk = "[ReturnValues]\r\nError=0x00000000\r\nMessage=\"Ok.\"\r\n\r\n";
constexpr const char* kEngine = "C:\\WINDOWS\\System32\\rundll32.exe";

class KitRunsTest : public ::testing::Test {
 protected:
  void initRoot() {
    const ChildResult init = torvik_test::RunChild(system_.folder(), WINROOT_PROGRAM, {"init"});
    ASSERT_EQ(init.status, 0) << init.output;
  }
  void putEngine() { fs::copy_file(RUNDLL32_STAND_IN, platform::HostPathOf(kEngine)); }

  ChildResult velinst(const std::vector<std::string>& arguments, const fs::path& startFolder = {}) {
    return torvik_test::RunChild(system_.folder(), VELINST_PROGRAM, arguments, startFolder);
  }

  static bool exists(const std::string& windowsPath) {
    return platform::WindowsFileAttributes(windowsPath) != platform::kInvalidFileAttributes;
  }

  // The code of the return file's Error line.
  std::uint32_t returnedCode(const std::string& file = "ret.txt") const {
    const std::string text = system_.contents(file);
    const std::size_t at = text.find("Error=0x");
    return at == std::string::npos ? 0xFFFFFFFFu : static_cast<std::uint32_t>(std::strtoul(text.c_str() + at + 8, nullptr, 16));
  }

  platform::WindowsSystemForTest system_;
};

// A file mask of a kit without cabinets copies from the kit's folder (given
// by /D), never from whatever folder is current.
TEST_F(KitRunsTest, AFileMaskCopiesFromTheKitFolderGivenByD) {
  initRoot();
  system_.put("stray.txt", "stray");
  system_.put("kit/kit.txt", "kit");
  system_.put("kit/kit.inf",
              "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
              "[Install]\nCopyFiles=Files\n\n[Files]\n*.txt\n");
  const ChildResult run = velinst({"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(system_.contents("App/kit.txt"), "kit");
  EXPECT_FALSE(exists("C:\\App\\stray.txt"));
  EXPECT_EQ(system_.contents("ret.txt"), kOk);
}

// A mask that matches nothing in the kit folder given by /D copies nothing
// from the folder velinst was started in: the kit's files are missing, and
// the run says so as it does for a missing source file.
TEST_F(KitRunsTest, AFileMaskCopiesFromTheKitFoldersOnly) {
  initRoot();
  system_.put("Start/stray.txt", "stray");
  system_.put("kit/kit.inf",
              "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
              "[Install]\nCopyFiles=Files\n\n[Files]\n*.txt\n");
  // No match in the /D folder: nothing is copied, not even from where velinst was started.
  const ChildResult run = velinst({"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt"}, system_.host("Start"));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(exists("C:\\App\\stray.txt"));
  EXPECT_EQ(system_.contents("ret.txt"), kOk);

  // Without /D the kit is the start folder: a mask matches there.
  system_.put("kit/kit.txt", "kit");
  const ChildResult complete = velinst({"/Q", "/F:C:\\ret.txt"}, system_.host("kit"));
  EXPECT_EQ(complete.status, 0) << complete.output;
  EXPECT_EQ(system_.contents("App/kit.txt"), "kit");
  EXPECT_EQ(system_.contents("ret.txt"), kOk);

  // Of several /D folders, the first that holds a match gives the files.
  fs::remove(system_.host("App/kit.txt"));
  fs::create_directories(system_.host("other"));
  const ChildResult second =
      velinst({"/D:C:\\other", "/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt"}, system_.host("Start"));
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_EQ(system_.contents("App/kit.txt"), "kit");
  EXPECT_FALSE(exists("C:\\App\\stray.txt"));
}

// A run killed half-way leaves its folders in TEMP (its own and the
// cabinet's); the next run removes them, and leaves none of its own.
TEST_F(KitRunsTest, AKilledRunsTempFoldersGoWithTheNextRun) {
  initRoot();
  system_.put("kit/kit.cab", velinst::StoredCabinetBytes({{"tool.txt", "tool"}}));
  // The kit's own program, run after the copies (rank 150), ends velinst as kill -9 would.
  system_.put("kit/killer.exe", "#!/bin/sh\nkill -9 $PPID\n");
  fs::permissions(system_.host("kit/killer.exe"), fs::perms::owner_all);
  system_.put("kit/kit.inf",
              "[Version]\nBvVersion=8\n\n[SourceDisksNames]\n1=\"Kit disk\",kit.cab,\n\n"
              "[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
              "[Install]\nCopyFiles=Files\nUserExec=150,C:\\kit\\killer.exe\n\n[Files]\ntool.txt,,,1\n");
  const fs::path temp = platform::HostPathOf(platform::TempPath());
  const auto runEntries = [&temp] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp)) {
      if (entry.path().filename().string().starts_with("BV_")) names.push_back(entry.path().filename().string());
    }
    return names;
  };
  const ChildResult killed = velinst({"/D:C:\\kit", "kit.inf", "/Q"});
  ASSERT_NE(killed.status, 0) << killed.output;
  ASSERT_EQ(system_.contents("App/tool.txt"), "tool");  // killed after the cabinet was extracted
  ASSERT_FALSE(runEntries().empty());                    // what the kill left

  system_.put("kit/kit.inf",
              "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
              "[Install]\nAddReg=Values\n\n[Values]\nHKLM,SOFTWARE\\Kit,Done,0,1\n");
  const ChildResult next = velinst({"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt"});
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_EQ(runEntries(), std::vector<std::string>{});
}

// The folder velinst is started in is its current directory: a kit there
// installs by its name, and a relative return file lands beside it.
TEST_F(KitRunsTest, AKitInTheFolderVelinstIsStartedInUnderTheRoot) {
  initRoot();
  system_.put("Kits/One/tool.txt", "tool");
  system_.put("Kits/One/kit.inf",
              "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
              "[Install]\nCopyFiles=Files\n\n[Files]\ntool.txt\n*.txt\n");
  const ChildResult run = velinst({"kit.inf", "/Q", "/F:ret.txt"}, system_.host("Kits/One"));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(system_.contents("App/tool.txt"), "tool");
  EXPECT_EQ(system_.contents("Kits/One/ret.txt"), kOk);
}

// A kit in a folder outside the Windows root (a download folder) cannot be
// reached from Windows: velinst says the kit must lie under the root, writes
// nothing there, and installs nothing. Named by /D with full paths, a kit
// under the root installs from anywhere.
TEST_F(KitRunsTest, AKitOutsideTheWindowsRootIsRefusedWithItsReason) {
  initRoot();
  const torvik_test::TempFolder downloads("velinst-downloads");
  const std::string inf =
      "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
      "[Install]\nCopyFiles=Files\n\n[Files]\ntool.txt\n";
  std::ofstream(downloads.path() / "kit.inf") << inf;
  std::ofstream(downloads.path() / "tool.txt") << "tool";
  for (const std::vector<std::string>& words : {std::vector<std::string>{"kit.inf", "/Q", "/F:ret.txt"},
                                                std::vector<std::string>{"/Q", "/F:C:\\ret.txt"},
                                                std::vector<std::string>{"/D:kit", "/Q", "/F:C:\\ret.txt"},
                                                std::vector<std::string>{"/D:C:\\kit", "/Q", "/L:setup.log"}}) {
    SCOPED_TRACE(words.front() + " " + words.back());
    const ChildResult run = velinst(words, downloads.path());
    EXPECT_EQ(run.status, 6) << run.output;
    EXPECT_NE(run.output.find("outside the Windows root"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the kit must lie under the Windows root"), std::string::npos) << run.output;
    EXPECT_FALSE(exists("C:\\App\\tool.txt"));
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(downloads.path()), fs::directory_iterator()).size(), 2u);
  }
  EXPECT_EQ(returnedCode(), 0x10060000u);  // a full return-file path still gets the reason

  system_.put("kit/kit.inf", inf);
  system_.put("kit/tool.txt", "tool");
  const ChildResult named = velinst({"/D:C:\\kit", "/Q", "/F:C:\\ret.txt"}, downloads.path());
  EXPECT_EQ(named.status, 0) << named.output;
  EXPECT_EQ(system_.contents("App/tool.txt"), "tool");
  EXPECT_EQ(system_.contents("ret.txt"), kOk);
}

// The root's own folder is inside the Windows root, yet on none of its
// drives: velinst started there says so (not "outside"), puts no return
// file there and installs nothing; named by /D the kit installs.
TEST_F(KitRunsTest, StartedInTheRootsOwnFolderVelinstSaysItIsInsideButOffTheDrives) {
  initRoot();
  system_.put("kit/kit.inf",
              "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
              "[Install]\nCopyFiles=Files\n\n[Files]\ntool.txt\n");
  system_.put("kit/tool.txt", "tool");
  const ChildResult run = velinst({"kit.inf", "/Q", "/F:ret.txt"}, system_.folder());
  EXPECT_EQ(run.status, 6) << run.output;
  EXPECT_NE(run.output.find("inside the Windows root"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("in no folder of its drives"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("outside"), std::string::npos) << run.output;
  EXPECT_FALSE(exists("C:\\App\\tool.txt"));
  EXPECT_FALSE(fs::exists(system_.folder() / "ret.txt"));  // the relative return file has no place

  const ChildResult named = velinst({"/D:C:\\kit", "/Q", "/F:C:\\ret.txt"}, system_.folder());
  EXPECT_EQ(named.status, 0) << named.output;
  EXPECT_EQ(system_.contents("App/tool.txt"), "tool");
}

// An older INF file hands the rest of its start section to the system's INF
// engine: without it (a bare root, or one without the engine) the run says
// what is missing and changes nothing, rather than ending "Ok.".
TEST_F(KitRunsTest, TheLegacyPathWithoutTheSystemsInfEngineSaysWhatIsMissing) {
  system_.put("kit/bvold.inf",
              "[Version]\nSignature=\"$Windows NT$\"\n\n[Install.nt]\nCopyFiles=OldFiles\n\n[OldFiles]\nbvold.sys\n");
  system_.put("kit/bvold.sys", "driver");
  const std::string missing =
      "[ReturnValues]\r\nError=0x101e0000\r\nMessage=\"Cannot find the system's INF engine "
      "C:\\WINDOWS\\System32\\rundll32.exe: the setup did not run.\"\r\n\r\n";
  for (const bool initialised : {false, true}) {
    SCOPED_TRACE(initialised ? "winroot init" : "bare root");
    if (initialised) initRoot();
    const ChildResult run = velinst({"/D:C:\\kit", "bvold.inf", "Install", "nomsg", "/F:C:\\ret.txt"});
    EXPECT_EQ(run.status, 0x1e) << run.output;
    EXPECT_EQ(system_.contents("ret.txt"), missing);
    EXPECT_FALSE(exists("C:\\WINDOWS\\SYSTEM32\\bvold.sys"));
  }
  putEngine();
  const ChildResult run = velinst({"/D:C:\\kit", "bvold.inf", "Install", "nomsg", "/F:C:\\ret.txt"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(system_.contents("WINDOWS/SYSTEM32/bvold.sys"), "driver");
}

// Every error of a run is in the return file, and the exit status follows
// the code written there: a caller that checks only the status sees it too.
TEST_F(KitRunsTest, TheExitStatusFollowsTheCodeOfTheReturnFile) {
  initRoot();
  const std::string head = "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n";
  const struct {
    const char* what;
    std::string kit;
    std::string message;
  } cases[] = {
      {"missing include", head + "[Install]\nInclude=none.inf\n", "Cannot find INF file none.inf."},
      {"program that cannot start", head + "[Install]\nUserExec=0,C:\\none.exe\n", "Cannot start program 'C:\\none.exe'."},
      {"missing file", head + "[Install]\nCopyFiles=Files\n\n[Files]\nnothere.txt\n", "File 'nothere.txt' not found."},
      {"missing cabinet",
       head + "[Install]\nCopyFiles=Files\n\n[SourceDisksNames]\n1=Disk,none.cab,\n\n[Files]\na.txt\n",
       "Message=\"File '"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    system_.put("kit/kit.inf", c.kit);
    const ChildResult run = velinst({"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt"});
    const std::uint32_t code = returnedCode();
    EXPECT_NE(code, 0u) << system_.contents("ret.txt");
    EXPECT_EQ(run.status, velinst::exitStatusOf(code)) << run.output << system_.contents("ret.txt");
    EXPECT_NE(system_.contents("ret.txt").find(c.message), std::string::npos) << system_.contents("ret.txt");
  }
  system_.put("kit/kit.inf", head + "[Install]\nCopyFiles=Files\n\n[Files]\nhere.txt\n");
  system_.put("kit/here.txt", "here");
  EXPECT_EQ(velinst({"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt"}).status, 0);
  EXPECT_EQ(system_.contents("ret.txt"), kOk);
}

// A failing kit (a missing file: 30) whose return file cannot be written
// anew never leaves an earlier run's "Ok." for the caller to take as this
// run's. Held by another program, the file can be neither replaced nor
// removed: the run ends with a status that says so (the return file could
// not be written: 0x1018xxxx with the sharing violation, 24), never with one
// the file does not hold, and says so on its output. A folder in the
// return file's place holds no code: the run ends with its own status, and
// says so. A folder or a link where the write's temporary file once went
// stops nothing: the file holds the run's code.
TEST_F(KitRunsTest, AReturnFileThatCannotBeWrittenNeverKeepsAnEarlierOk) {
  initRoot();
  system_.put("kit/kit.inf", "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
                             "[Install]\nCopyFiles=Files\n\n[Files]\nnothere.txt\n");
  const std::vector<std::string> words = {"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt"};
  system_.put("ret.txt", kOk);
  {
    const platform::WindowsFileHold hold("C:\\ret.txt");
    ASSERT_TRUE(hold.held());
    const ChildResult run = velinst(words);
    EXPECT_EQ(run.status, velinst::exitStatusOf(0x10180020)) << run.output;
    EXPECT_NE(run.output.find("Cannot write return file 'C:\\ret.txt' (error 32), nor remove it"), std::string::npos)
        << run.output;
  }
  EXPECT_EQ(system_.contents("ret.txt"), kOk);  // what the holder kept
  // A run that succeeds, over an earlier failure's held return file: its
  // "Ok." cannot be written at its end, and it says so rather than end with 0.
  const std::string failed = "[ReturnValues]\r\nError=0x101e0000\r\nMessage=\"File 'nothere.txt' not found.\"\r\n\r\n";
  system_.put("ret.txt", failed);
  system_.put("good/kit.inf", "[Version]\nBvVersion=8\n\n[Install]\nAddReg=Values\n\n[Values]\nHKLM,SOFTWARE\\Kit,Value,0,1\n");
  {
    const platform::WindowsFileHold hold("C:\\ret.txt");
    ASSERT_TRUE(hold.held());
    const ChildResult run = velinst({"/D:C:\\good", "kit.inf", "/Q", "/F:C:\\ret.txt"});
    EXPECT_EQ(run.status, velinst::exitStatusOf(0x10180020)) << run.output;
  }
  EXPECT_EQ(system_.contents("ret.txt"), failed);
  const struct {
    const char* what;
    std::function<void()> plant;
  } plants[] = {
      {"folder", [this] { fs::create_directories(system_.host("ret.txt.new")); }},
      {"link out of the root", [this] { fs::create_symlink("/nonexistent/ret.txt", system_.host("ret.txt.new")); }},
      {"link to a file of the root", [this] { fs::create_symlink(system_.host("other.txt"), system_.host("ret.txt.new")); }},
      // In the return file's own place, a link is replaced as an entry,
      // never written through.
      {"link at the return file",
       [this] {
         fs::remove(system_.host("ret.txt"));
         fs::create_symlink(system_.host("other.txt"), system_.host("ret.txt"));
       }},
  };
  for (const auto& plant : plants) {
    SCOPED_TRACE(plant.what);
    system_.put("ret.txt", kOk);
    system_.put("other.txt", "other");
    fs::remove_all(system_.host("ret.txt.new"));
    plant.plant();
    const ChildResult run = velinst(words);
    EXPECT_EQ(run.status, 30) << run.output;
    EXPECT_EQ(returnedCode(), 0x101e0000u) << system_.contents("ret.txt");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(system_.host("ret.txt"))));
    EXPECT_EQ(system_.contents("other.txt"), "other");
  }
  fs::remove_all(system_.host("ret.txt.new"));
  fs::remove(system_.host("ret.txt"));
  fs::create_directories(system_.host("ret.txt"));
  const ChildResult run = velinst(words);
  EXPECT_EQ(run.status, 30) << run.output;
  EXPECT_NE(run.output.find("Cannot write return file 'C:\\ret.txt' (error 5): it holds no earlier code."),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(fs::is_directory(system_.host("ret.txt")));
}

// A return file that can say "not finished" neither by a new file nor by
// going (held by another program) would keep an earlier run's "Ok." through
// a run ended part-way: the run changes nothing, a version-8 kit and an
// older one alike, and ends with the code that says the file could not be
// written.
TEST_F(KitRunsTest, ARunWhoseReturnFileCannotSayNotFinishedChangesNothing) {
  initRoot();
  putEngine();
  system_.put("kit/kit.inf", "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
                             "[Install]\nCopyFiles=Files\n\n[Files]\napp.txt\n");
  system_.put("kit/app.txt", "app");
  system_.put("kit/bvold.inf",
              "[Version]\nSignature=\"$Windows NT$\"\n\n[Install.nt]\nCopyFiles=OldFiles\n\n[OldFiles]\nbvold.sys\n");
  system_.put("kit/bvold.sys", "driver");
  system_.put("ret.txt", kOk);
  const platform::WindowsFileHold hold("C:\\ret.txt");
  ASSERT_TRUE(hold.held());
  for (const char* inf : {"kit.inf", "bvold.inf"}) {
    SCOPED_TRACE(inf);
    const ChildResult run = velinst({"/D:C:\\kit", inf, "Install", "nomsg", "/F:C:\\ret.txt"});
    EXPECT_EQ(run.status, velinst::exitStatusOf(0x10180020)) << run.output;
    EXPECT_FALSE(exists("C:\\App\\app.txt")) << run.output;
    EXPECT_FALSE(exists("C:\\WINDOWS\\SYSTEM32\\bvold.sys")) << run.output;
    EXPECT_FALSE(exists("C:\\WINDOWS\\System32\\rundll32.log")) << run.output;
  }
  EXPECT_EQ(system_.contents("ret.txt"), kOk);  // what the holder kept
}

// A return file named relative to the folder velinst is started in is that
// folder's file from the run's first write to its last, also where an older
// kit's run sets the current directory to the kit's folder (/D).
TEST_F(KitRunsTest, ARelativeReturnFileIsTheOneOfTheStartFolderToTheRunsEnd) {
  initRoot();
  putEngine();
  system_.put("kit/bvold.inf",
              "[Version]\nSignature=\"$Windows NT$\"\n\n[Install.nt]\nCopyFiles=OldFiles\n\n[OldFiles]\nbvold.sys\n");
  system_.put("kit/bvold.sys", "driver");
  system_.put("work/ret.txt", "[ReturnValues]\r\nError=0x101e0000\r\nMessage=\"an earlier run's\"\r\n\r\n");
  const ChildResult run =
      velinst({"/D:C:\\kit", "bvold.inf", "Install", "nomsg", "/F:ret.txt"}, system_.host("work"));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(system_.contents("WINDOWS/SYSTEM32/bvold.sys"), "driver");
  EXPECT_EQ(system_.contents("work/ret.txt"), kOk);
}

// A copy past the process's file-size limit fails as on a full disk: the run
// ends with that file's error in the return file and the status, never
// killed by the limit with an earlier run's "Ok." left behind.
TEST_F(KitRunsTest, AFileSizeLimitFailsTheRunAndSaysSo) {
  initRoot();
  system_.put("kit/kit.inf", "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
                             "[Install]\nCopyFiles=Files\n\n[Files]\napp.txt\n");
  system_.put("kit/app.txt", "app");
  const std::vector<std::string> words = {"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt"};
  ASSERT_EQ(velinst(words).status, 0);
  ASSERT_EQ(system_.contents("ret.txt"), kOk);
  system_.put("kit/app.txt", std::string(400000, 'x'));
  ChildResult run;
  {
    // The child starts with the system's default for the limit's signal and
    // the limit; the test's own writes meanwhile stay small.
    const auto was_handler = std::signal(SIGXFSZ, SIG_DFL);
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    rlimit limit = was;
    limit.rlim_cur = 100 * 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    run = velinst(words);
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, was_handler);
  }
  EXPECT_NE(run.status, -1) << run.output;
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_NE(returnedCode(), 0u) << system_.contents("ret.txt");
  EXPECT_EQ(run.status, velinst::exitStatusOf(returnedCode())) << run.output;
}

// A run that needs a restart it may not do (/N, or nomsg): the exit status
// says so, and the return file holds the same code, as for every other
// outcome; nothing asks for the restart.
TEST_F(KitRunsTest, ARestartThatMayNotBeDoneIsInTheReturnFileAsInTheStatus) {
  initRoot();
  system_.put("kit/kit.inf", "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
                             "[Install]\nCopyFiles=Files\n\n[Files]\napp.txt\n");
  system_.put("kit/app.txt", "new");
  for (const char* option : {"/N", "nomsg"}) {
    SCOPED_TRACE(option);
    system_.put("App/app.txt", "old");
    // In use: the copy waits for the next start of Windows.
    const platform::WindowsFileHold hold("C:\\App\\app.txt");
    ASSERT_TRUE(hold.held());
    const ChildResult run = velinst({"/D:C:\\kit", "kit.inf", option, "/F:C:\\ret.txt"});
    EXPECT_EQ(run.status, 36) << run.output;
    EXPECT_EQ(returnedCode(), 0x10240000u) << system_.contents("ret.txt");
    EXPECT_EQ(system_.contents("ret.txt"),
              "[ReturnValues]\r\nError=0x10240000\r\n"
              "Message=\"To activate all settings, the system needs to be rebooted.\"\r\n\r\n");
    EXPECT_TRUE(platform::SystemRestartRequests().empty());
  }
}

// A run of file actions keeps the folders' listings, and they follow what
// changes under them: a name the run itself deleted is made anew in the
// kit's spelling, and a name a kit's program made (in another case) is the
// one the next copy replaces, not a second file beside it.
TEST_F(KitRunsTest, FolderListingsFollowWhatTheRunAndItsProgramsChange) {
  initRoot();
  const std::string head = "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n";
  const auto names = [this] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(system_.host("App"))) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  };
  system_.put("kit/old.txt", "kit old");
  system_.put("App/OLD.TXT", "old");
  system_.put("kit/kit.inf", head + "[Install]\nDelFiles=Files\nCopyFiles=Files\n\n[Files]\nold.txt\n");
  ASSERT_EQ(velinst({"/D:C:\\kit", "kit.inf", "/Q"}).status, 0);
  EXPECT_EQ(names(), std::vector<std::string>{"old.txt"});

  // The program runs between the delete of a missing name (which reads the
  // folder) and the copy.
  system_.put("Tools/make.exe", "#!/bin/sh\nprintf made > '" + system_.host("App/B.TXT").string() + "'\n");
  fs::permissions(system_.host("Tools/make.exe"), fs::perms::owner_all);
  system_.put("kit/b.txt", "kit b");
  system_.put("kit/kit.inf", head + "[Install]\nDelFiles=None\nUserExec=65,C:\\Tools\\make.exe\nCopyFiles=Files\n\n"
                                    "[None]\nnone.txt\n\n[Files]\nb.txt\n");
  const ChildResult run = velinst({"/D:C:\\kit", "kit.inf", "/Q"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(names(), (std::vector<std::string>{"B.TXT", "old.txt"}));
  EXPECT_EQ(system_.contents("App/B.TXT"), "kit b");
}

// References nest at most 64 deep, but a value may hold any number of them.
TEST_F(KitRunsTest, AValueOfManyReferencesToOneStringIsWritten) {
  initRoot();
  std::string value;
  for (int index = 0; index < 65; ++index) value += "%Part%";
  system_.put("kit/kit.inf", "[Version]\nBvVersion=8\n\n[Strings]\nPart=ab\n\n[Install]\nAddReg=Values\n\n"
                             "[Values]\nHKLM,SOFTWARE\\Kit,Long,0," + value + "\n");
  const ChildResult run = velinst({"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(system_.contents("ret.txt"), kOk);
  platform::RegValueData data;
  ASSERT_EQ(system_.registry().QueryValue(platform::RegHive::LocalMachine, "SOFTWARE\\Kit", "Long", data),
            platform::RegResult::Ok);
  std::string expected;
  for (int index = 0; index < 65; ++index) expected += "ab";
  EXPECT_EQ(data.AsString(), expected);
}

// A product record that repeats (each package of a level lists all eight of
// the next, eight levels deep) is counted key by key: the uninstall ends
// instead of walking 8^8 paths (its speed is measured in bench/).
TEST_F(KitRunsTest, ALegacyUninstallOverARepeatedProductRecordEndsPromptly) {
  initRoot();
  putEngine();
  system_.put("kit/bvold.inf",
              "[Version]\nSignature=\"$Windows NT$\"\n\n[Strings]\nStringProd=\"Old kit\"\n\n"
              "[UnInstall.nt]\nDelFiles=OldFiles\n\n[OldFiles]\nbvold.sys\n");
  system_.put("WINDOWS/SYSTEM32/bvold.sys", "driver");
  const auto level = [](int depth) {
    std::string names;
    for (int index = 0; index < 8; ++index) {
      names += (index > 0 ? "," : "") + std::string("Products") + std::to_string(depth) + "_" + std::to_string(index);
    }
    return names;
  };
  const std::string records = "SOFTWARE\\Brenvo\\Installation\\";
  const auto put = [&](const std::string& key, const std::string& packages) {
    ASSERT_EQ(system_.registry().SetValue(platform::RegHive::LocalMachine, records + key, "Packages",
                                          platform::RegValueData::String(packages)),
              platform::RegResult::Ok);
  };
  put("Products\\Other kit", level(1));
  for (int depth = 1; depth < 8; ++depth) {
    for (int index = 0; index < 8; ++index) put("Packages\\Products" + std::to_string(depth) + "_" + std::to_string(index), level(depth + 1));
  }
  const ChildResult run = velinst({"/D:C:\\kit", "bvold.inf", "UnInstall", "nomsg", "/F:C:\\ret.txt"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(exists("C:\\WINDOWS\\SYSTEM32\\bvold.sys"));
}

}  // namespace
