// The built velinst in a fresh Windows root ("winroot init"), run as an
// unattended roll-out may run it: three installs at once, round after
// round, each writing the hives in its own order and the same files of a
// shared folder; and installs killed (SIGKILL) at points spread over their
// run, then run again. Every run ends; the hives read back without a
// problem and with every value; no file is ever half-written, nor left
// under a name of its own after the run again; the run after a kill leaves
// the root as a whole run does; nothing outside the root changes. CTest
// runs them again with new files made under names of their own
// (TORVIK_NAMED_NEW_FILES), as on a file system without unnamed files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "support/child_program.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "platform/tests/windows_system_for_test.h"

namespace {

namespace fs = std::filesystem;
using platform::RegHive;
using torvik_test::ChildResult;

constexpr int kSharedFiles = 40;
constexpr int kRacingValues = 200;

std::string number(int n) { return std::to_string(1000 + n).substr(1); }

// The runs make their new files under names of their own (the write
// gateway's switch, set by CTest for the second round of these tests).
bool namedNewFiles() {
  const char* value = std::getenv("TORVIK_NAMED_NEW_FILES");
  return value != nullptr && std::string_view(value) == "1";
}

class RacingAndKilledRunsTest : public ::testing::Test {
 protected:
  RacingAndKilledRunsTest() {
    const ChildResult init = torvik_test::RunChild(system_.folder(), WINROOT_PROGRAM, {"init"});
    EXPECT_EQ(init.status, 0) << init.output;
    fs::create_directories(canary_.path() / "sub");
    std::ofstream(canary_.path() / "a.txt") << "outside";
  }

  // Every entry of the canary folder with its bytes ("/" for a folder).
  std::map<std::string, std::string> canary() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(canary_.path())) {
      found[entry.path().string()] = entry.is_directory() ? "/" : torvik_test::FileBytes(entry.path().string());
    }
    return found;
  }

  // The names of a folder below drive C with their bytes.
  std::map<std::string, std::string> folder(const std::string& belowC) const {
    std::map<std::string, std::string> found;
    if (!fs::exists(system_.host(belowC))) return found;
    for (const auto& entry : fs::directory_iterator(system_.host(belowC))) {
      found[entry.path().filename().string()] = torvik_test::FileBytes(entry.path().string());
    }
    return found;
  }

  // The hives as a new store reads them: the problems it meets.
  std::vector<std::string> hiveProblems() const {
    std::vector<std::string> problems;
    platform::RegistryStore store(system_.folder().string(), [&problems](const platform::RegFileProblem& problem) {
      problems.push_back(problem.file + ":" + std::to_string(problem.line) + ": " + problem.reason);
    });
    platform::RegValueData value;
    for (const RegHive hive : platform::kAllRegHives) store.QueryValue(hive, "SOFTWARE", "none", value);
    return problems;
  }

  // How many entries a folder below drive C holds (none where it is missing).
  std::size_t entriesIn(const std::string& belowC) const {
    std::error_code error;
    std::size_t count = 0;
    for (auto entry = fs::directory_iterator(system_.host(belowC), error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
      ++count;
    }
    return count;
  }

  // Waits until a run has made `count` entries in a folder below drive C, or
  // gives up after `most` (a run may end before it has made them all).
  void waitForEntries(const std::string& belowC, std::size_t count, std::chrono::seconds most) const {
    const auto give_up = std::chrono::steady_clock::now() + most;
    while (entriesIn(belowC) < count && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  bool hasValue(RegHive hive, const std::string& key, const std::string& name) {
    platform::RegValueData value;
    return system_.registry().QueryValue(hive, key, name, value) == platform::RegResult::Ok;
  }

  platform::WindowsSystemForTest system_;
  torvik_test::TempFolder canary_{"velinst-canary"};
};

// Twenty rounds of three installs at once. Each adds its values to three
// hives, each in another order (so each waits for the others' hives), and
// copies the same names into one shared folder: all end, every value is
// there, every shared file is whole (one kit's bytes), and no other name
// is left in the folder.
TEST_F(RacingAndKilledRunsTest, ThreeInstallsAtOnceEndWholeRoundAfterRound) {
  const std::map<std::string, std::string> outside = canary();
  // The two hives a kit can write, in three orders.
  const char* const orders[3][3] = {{"HKLM", "HKCU", "HKLM"}, {"HKCU", "HKLM", "HKCU"}, {"HKLM", "HKLM", "HKCU"}};
  std::set<std::string> wholeFiles;
  for (int kit = 0; kit < 3; ++kit) {
    const std::string name = "Kit" + std::to_string(kit);
    std::string inf = "[Version]\nBvVersion=8\n\n[DestinationDirs]\nShared=C:\\Shared\n\n"
                      "[Install]\nAddReg=Values\nCopyFiles=Shared\n\n[Shared]\n";
    for (int file = 0; file < kSharedFiles; ++file) {
      const std::string bytes = name + " file " + number(file) + std::string(4096, static_cast<char>('a' + kit));
      system_.put(name + "/s" + number(file) + ".txt", bytes);
      wholeFiles.insert(bytes);
      inf += "s" + number(file) + ".txt\n";
    }
    inf += "\n[Values]\n";
    for (int part = 0; part < 3; ++part) {
      for (int value = 0; value < kRacingValues; ++value) {
        inf += std::string(orders[kit][part]) + ",SOFTWARE\\" + name + ",V" + std::to_string(part) + number(value) +
               ",0,1\n";
      }
    }
    system_.put(name + "/kit.inf", inf);
  }
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<torvik_test::StartedChild>> runs;
    for (int kit = 0; kit < 3; ++kit) {
      const std::string name = "Kit" + std::to_string(kit);
      // Each run's log says which call failed, should one fail.
      runs.push_back(std::make_unique<torvik_test::StartedChild>(
          system_.folder(), VELINST_PROGRAM,
          std::vector<std::string>{"/D:C:\\" + name, "kit.inf", "/Q", "/L:C:\\" + name + ".log"}, name + ".out"));
    }
    for (int kit = 0; kit < 3; ++kit) {
      const std::optional<ChildResult> result = runs[static_cast<std::size_t>(kit)]->waitFor(std::chrono::seconds(60));
      ASSERT_TRUE(result.has_value()) << "the installs wait for each other";
      EXPECT_EQ(result->status, 0) << result->output << "\nits log:\n"
                                   << torvik_test::FileBytes(system_.host("Kit" + std::to_string(kit) + ".log").string());
    }
    for (int kit = 0; kit < 3; ++kit) {
      const std::string key = "SOFTWARE\\Kit" + std::to_string(kit);
      for (int part = 0; part < 3; ++part) {
        const RegHive hive = std::string(orders[kit][part]) == "HKLM" ? RegHive::LocalMachine : RegHive::CurrentUser;
        const std::string prefix = "V" + std::to_string(part);
        EXPECT_TRUE(hasValue(hive, key, prefix + number(0)) && hasValue(hive, key, prefix + number(kRacingValues - 1)))
            << key << " " << prefix;
      }
    }
    const std::map<std::string, std::string> shared = folder("Shared");
    EXPECT_EQ(shared.size(), static_cast<std::size_t>(kSharedFiles));
    for (const auto& [file, bytes] : shared) EXPECT_TRUE(wholeFiles.contains(bytes)) << file;
    EXPECT_TRUE(hiveProblems().empty());
  }
  EXPECT_EQ(canary(), outside);
}

// Three installs at once into one new folder, one of them finding the
// folder made between its look and its make (another install's make, forced
// there): each counts the folder as made, all end with status 0, and every
// file of each kit lies in the folder, whole.
TEST_F(RacingAndKilledRunsTest, ThreeInstallsIntoOneNewFolderEndWholeWhenOnesMakeComesSecond) {
  std::map<std::string, std::string> expected;
  for (int kit = 0; kit < 3; ++kit) {
    const std::string name = "Kit" + std::to_string(kit);
    std::string inf = "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\NewShared\n\n"
                      "[Install]\nCopyFiles=Files\n\n[Files]\n";
    for (int file = 0; file < 5; ++file) {
      const std::string file_name = "k" + std::to_string(kit) + "f" + number(file) + ".txt";
      expected[file_name] = name + " " + file_name + std::string(2048, 'x');
      system_.put(name + "/" + file_name, expected[file_name]);
      inf += file_name + "\n";
    }
    system_.put(name + "/kit.inf", inf);
  }
  std::vector<std::unique_ptr<torvik_test::StartedChild>> runs;
  for (int kit = 0; kit < 3; ++kit) {
    const std::string name = "Kit" + std::to_string(kit);
    std::optional<std::string> asan;
    if (kit == 0) {
      // Only this child: the variables go again once it is started.
      if (const char* options = std::getenv("ASAN_OPTIONS")) asan = options;
      setenv("LD_PRELOAD", FOLDER_MADE_FIRST_PRELOAD, 1);
      setenv("TORVIK_TEST_FOLDER_MADE_FIRST", "NewShared", 1);
      setenv("ASAN_OPTIONS", (asan.value_or("") + ":verify_asan_link_order=0").c_str(), 1);
    }
    runs.push_back(std::make_unique<torvik_test::StartedChild>(
        system_.folder(), VELINST_PROGRAM,
        std::vector<std::string>{"/D:C:\\" + name, "kit.inf", "/Q", "/L:C:\\" + name + ".log"}, name + ".out"));
    if (kit == 0) {
      unsetenv("LD_PRELOAD");
      unsetenv("TORVIK_TEST_FOLDER_MADE_FIRST");
      if (asan) {
        setenv("ASAN_OPTIONS", asan->c_str(), 1);
      } else {
        unsetenv("ASAN_OPTIONS");
      }
    }
  }
  for (int kit = 0; kit < 3; ++kit) {
    const std::optional<ChildResult> result = runs[static_cast<std::size_t>(kit)]->waitFor(std::chrono::seconds(60));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, 0) << result->output << "\nits log:\n"
                                 << torvik_test::FileBytes(system_.host("Kit" + std::to_string(kit) + ".log").string());
  }
  const std::map<std::string, std::string> made = folder("NewShared");
  EXPECT_EQ(made.size(), expected.size());
  for (const auto& [name, bytes] : expected) {
    const auto found = made.find(name);
    EXPECT_TRUE(found != made.end() && found->second == bytes) << name;
  }
}

// Ten installs killed at points spread over their run (as they copy, as
// they write the hives), each into an emptied folder and then run again:
// after the kill the hives read back without a problem and every file there
// is a whole file of the kit under its own name; after the run again the
// root is complete.
TEST_F(RacingAndKilledRunsTest, InstallsKilledOnTheirWayEndWholeWhenRunAgain) {
  const std::map<std::string, std::string> outside = canary();
  std::map<std::string, std::string> kitFiles;
  std::string inf = "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
                    "[Install]\nCopyFiles=Files\nAddReg=Values\n\n[Files]\n";
  for (int file = 0; file < 300; ++file) {
    const std::string name = "f" + number(file) + ".txt";
    kitFiles[name] = "file " + number(file) + std::string(8192, 'x');
    system_.put("kit/" + name, kitFiles[name]);
    inf += name + "\n";
  }
  inf += "\n[Values]\n";
  for (const char* hive : {"HKLM", "HKCU"}) {
    for (int value = 0; value < 300; ++value) inf += std::string(hive) + ",SOFTWARE\\Killed,V" + number(value) + ",0,1\n";
  }
  system_.put("kit/kit.inf", inf);
  const std::vector<std::string> words = {"/D:C:\\kit", "kit.inf", "/Q"};

  int killed = 0;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(system_.host("App"));
    system_.registry().DeleteKey(RegHive::LocalMachine, "SOFTWARE\\Killed", true);
    system_.registry().DeleteKey(RegHive::CurrentUser, "SOFTWARE\\Killed", true);
    torvik_test::StartedChild run(system_.folder(), VELINST_PROGRAM, words, "killed.out");
    // Killed as it copies (after 20, 60, ... 260 files), and as it writes the
    // hives (0, 1 and 3 ms after its last file).
    const std::size_t copied = round < 7 ? static_cast<std::size_t>(20 + 40 * round) : kitFiles.size();
    waitForEntries("App", copied, std::chrono::seconds(30));
    if (round >= 7) std::this_thread::sleep_for(std::chrono::milliseconds(round == 7 ? 0 : round == 8 ? 1 : 3));
    if (!run.waitFor(std::chrono::milliseconds(0)).has_value()) ++killed;

    EXPECT_TRUE(hiveProblems().empty());
    for (const auto& [name, bytes] : folder("App")) {
      // Without unnamed files a new file the kill left stays under its
      // writer's name until the run again takes it away.
      if (namedNewFiles() && std::regex_match(name, std::regex(R"(\.new~[0-9]+-[0-9]+)"))) continue;
      ASSERT_TRUE(kitFiles.contains(name)) << name << " left by the killed run";
      EXPECT_TRUE(bytes == kitFiles[name]) << name << " is not whole: " << bytes.size() << " bytes";
    }

    const ChildResult again = torvik_test::RunChild(system_.folder(), VELINST_PROGRAM, words);
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(folder("App"), kitFiles);
    EXPECT_TRUE(hasValue(RegHive::LocalMachine, "SOFTWARE\\Killed", "V299"));
    EXPECT_TRUE(hasValue(RegHive::CurrentUser, "SOFTWARE\\Killed", "V299"));
    EXPECT_TRUE(hiveProblems().empty());
  }
  EXPECT_GE(killed, 5) << "the runs ended before their kill";
  EXPECT_EQ(canary(), outside);
}

// After a good run, installs ended part-way by each signal that ends a
// program (a terminal's hang-up and interrupt, a termination, a kill):
// their return file never keeps the good run's "Ok." (it says the run has
// not finished), and their exit status is not 0. Five of each, ended as
// they copy; a run a busy machine let finish before its signal is tried
// again (it may say "Ok.": it finished).
TEST_F(RacingAndKilledRunsTest, InstallsEndedBySignalsLeaveNoEarlierOk) {
  std::string inf = "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
                    "[Install]\nCopyFiles=Files\n\n[Files]\n";
  for (int file = 0; file < 300; ++file) {
    system_.put("kit/f" + number(file) + ".txt", std::string(8192, 'x'));
    inf += "f" + number(file) + ".txt\n";
  }
  system_.put("kit/kit.inf", inf);
  const std::vector<std::string> words = {"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt"};
  ASSERT_EQ(torvik_test::RunChild(system_.folder(), VELINST_PROGRAM, words).status, 0);
  const std::string ok = system_.contents("ret.txt");
  ASSERT_EQ(ok, "[ReturnValues]\r\nError=0x00000000\r\nMessage=\"Ok.\"\r\n\r\n");
  constexpr int kRuns = 5;
  constexpr int kTries = 30;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    int ended = 0;
    for (int round = 0; ended < kRuns && round < kTries; ++round) {
      SCOPED_TRACE("signal " + std::to_string(signal) + ", round " + std::to_string(round));
      fs::remove_all(system_.host("App"));
      system_.put("ret.txt", ok);
      torvik_test::StartedChild run(system_.folder(), VELINST_PROGRAM, words, "ended.out");
      // Ended after 10, 30, ... 90 of its 300 files.
      const std::size_t part = static_cast<std::size_t>(10 + 20 * (round % kRuns));
      waitForEntries("App", part, std::chrono::seconds(60));
      const ChildResult result = run.endWith(signal);
      if (result.signal != signal) {
        EXPECT_EQ(result.status, 0) << "the run failed before the signal: " << result.output;
        continue;
      }
      ++ended;
      EXPECT_NE(result.status, 0);
      // The signal may land after the last file, before the run's end: the
      // run is no more finished for that.
      EXPECT_LE(entriesIn("App"), 300u);
      const std::string left = system_.contents("ret.txt");
      EXPECT_EQ(left.find("Ok."), std::string::npos) << left;
      EXPECT_EQ(left.rfind("[ReturnValues]\r\nError=0x10220000\r\n", 0), 0u) << left;
    }
    EXPECT_EQ(ended, kRuns) << "signal " << signal << ": the runs ended before their signal";
  }
}

}  // namespace
