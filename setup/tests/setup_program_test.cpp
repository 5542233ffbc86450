// The setup program as a whole: its options and exit codes, and a product
// installed from a cabinet into a Windows system of the test's own and
// removed again.
#include <velinst/cabinet.h>
#include <velinst/installer_imp.h>
#include <velinst/setup_application.h>

#include <bvc/application.h>
#include <bvc/reg_key.h>
#include <bvc/reg_value.h>
#include <bvc/system_info.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_file_bytes.h"
#include "platform/message_box.h"
#include "platform/service_manager.h"
#include "platform/special_folders.h"
#include "platform/system_restart.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"
#include "platform/windows_version.h"
#include "setup/fuzz/nothing_done_imp.h"
#include "support/child_program.h"
#include "support/test_data.h"
#include "platform/tests/windows_system_for_test.h"

namespace {

using velinst::BrenvoRuntimeSetup;

class SetupProgramTest : public ::testing::Test {
 protected:
  SetupProgramTest() {
    EXPECT_TRUE(platform::CreateStandardWindowsLayout());
    platform::SetMessageBoxService(&boxes_);
    system_.put("kit/kit.cab", kitCabinet());
    platform::SetCurrentWindowsDirectory("C:\\kit");
  }
  ~SetupProgramTest() override {
    platform::SetMessageBoxService(nullptr);
    platform::SetServiceAdministrator(std::nullopt);
    platform::SetWindowsVersion(std::nullopt);
  }

  static std::string kitCabinet() {
    return velinst::StoredCabinetBytes({{"kit.inf", velinst_test::hostFileBytes(torvik_test::TestData("fixtures/kit.inf"))},
                                        {"bvkit.sys", "driver bytes"},
                                        {"kittool.exe", "tool bytes"}});
  }

  static int velinst(const std::vector<const char*>& words) {
    BVC::_Vector<BVC::String> arguments;
    for (const char* word : words) arguments.pushBack(word);
    return BVC::runApplication(new BrenvoRuntimeSetup, arguments);
  }

  static std::uint32_t serviceState(const char* name) {
    auto manager = platform::ServiceControlManager::Open(platform::kScManagerAllAccess);
    auto service = manager->OpenService(name, platform::kServiceQueryStatus);
    platform::ServiceStatus status;
    return service != nullptr && service->QueryStatus(status) ? status.current_state : 0;
  }

  static std::optional<std::string> kitValue(const char* name) {
    BVC::RegKey key(&BVC::RegKey::root(BVC::RegKey::kLocalMachine), "SOFTWARE\\Kit");
    if (!key.exists()) return std::nullopt;
    BVC::RegValue value(key, name);
    const char* text = value.getString();
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
  }

  static bool exists(const std::string& windowsPath) {
    return platform::WindowsFileAttributes(windowsPath) != platform::kInvalidFileAttributes;
  }

  static std::string linkPath() {
    return std::string(BVC::FileSystemInfo::instance()[BVC::FileSystemInfo::kCommonPrograms].text()) +
           "\\Kit\\Kit tool.lnk";
  }

  platform::WindowsSystemForTest system_;
  platform::ScriptedMessageBoxes boxes_;
};

TEST_F(SetupProgramTest, InstallsAKitFromItsCabinetAndRemovesItAgain) {
  system_.put("setup.log", "the log of an earlier run\r\n");  // a run's log starts afresh
  ASSERT_EQ(velinst({"/V", "/L:C:\\setup.log", "/F:C:\\ret.txt"}), 0);

  const std::string drivers = "C:\\WINDOWS\\system32\\drivers\\";
  EXPECT_EQ(velinst_test::hostFileBytes(platform::HostPathOf(drivers + "bvkit.sys")), "driver bytes");
  EXPECT_EQ(velinst_test::hostFileBytes(platform::HostPathOf(drivers + "kittool.exe")), "tool bytes");
  EXPECT_EQ(kitValue("Path"), BVC::String(BVC::FileSystemInfo::instance()[BVC::FileSystemInfo::kDrivers]).text() +
                                  std::string("\\bvkit.sys"));
  EXPECT_TRUE(exists(linkPath())) << linkPath();
  EXPECT_EQ(serviceState("bvkit"), platform::kServiceRunning);
  EXPECT_EQ(system_.contents("ret.txt"), "[ReturnValues]\r\nError=0x00000000\r\nMessage=\"Ok.\"\r\n\r\n");
  const std::string log = system_.contents("setup.log");
  // The banner comes before the INF file names the product.
  EXPECT_EQ(log.rfind("\r\nBrenvo Setup () - Version 8.10\r\n", 0), 0u) << log;
  EXPECT_NE(log.find("\r\n  2 cpy, 1 lnk, 2 reg+, 1 svc+\r\n"), std::string::npos) << log;
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "The software has been successfully installed!");

  const int removal = velinst({"kit.inf", "Uninstall", "/N", "/V", "/L:C:\\uninstall.log"});
  SCOPED_TRACE(system_.contents("uninstall.log"));
  EXPECT_EQ(velinst::exitStatusOf(static_cast<std::uint32_t>(removal)), 0x24);
  EXPECT_FALSE(exists(drivers + "bvkit.sys"));
  EXPECT_FALSE(exists(drivers + "kittool.exe"));
  EXPECT_FALSE(exists(linkPath()));
  EXPECT_EQ(kitValue("Path"), std::nullopt);
  EXPECT_EQ(serviceState("bvkit"), 0u);
}

}  // namespace

namespace {

// A platform layer that fails as no platform layer should: with an
// exception that is none of the class library's.
class ThrowingImp final : public velinst_fuzz::NothingDoneImp {
 public:
  ThrowingImp() : NothingDoneImp(true) {}
  bool isAdministrator() override { throw std::runtime_error("broken"); }
};

// A run ended by an unexpected exception ends with 0x10010000 and says so
// in a box, and its return file holds that code, never an "Ok." for the
// caller that reads only the file.
TEST_F(SetupProgramTest, AnUnexpectedExceptionIsInTheReturnFileAsInTheStatus) {
  BVC::_Vector<BVC::String> arguments;
  for (const char* word : {"/Q", "/F:C:\\ret.txt"}) arguments.pushBack(word);
  const int status = BVC::runApplication(
      new BrenvoRuntimeSetup([] { return std::unique_ptr<velinst::InstallerImp>(new ThrowingImp); }), arguments);
  EXPECT_EQ(status, 0x10010000);
  EXPECT_EQ(system_.contents("ret.txt"),
            "[ReturnValues]\r\nError=0x10010000\r\nMessage=\"Unknown exception occurred\"\r\n\r\n");
}

TEST_F(SetupProgramTest, OptionsThatEndTheRun) {
  EXPECT_EQ(velinst({"/L:C:\\options.log", "/x", "/?"}), 0x10060000);
  EXPECT_NE(system_.contents("options.log").find("    Error 10060000: Unknown option x\r\n"), std::string::npos);
  EXPECT_TRUE(boxes_.Shown().empty());

  EXPECT_EQ(velinst({"/Q", "/?"}), 0x10060000);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text.rfind("\nBrenvo Setup Tool - Version 8.10\n\nUsage:\tVelinst {flags}", 0), 0u);

  platform::SetServiceAdministrator(false);
  EXPECT_EQ(velinst({"/F:C:\\ret.txt"}), 0x10160000);
  EXPECT_EQ(system_.contents("ret.txt"),
            "[ReturnValues]\r\nError=0x10160000\r\n"
            "Message=\"You need local administrative privileges. Program aborted.\"\r\n\r\n");
  platform::SetServiceAdministrator(std::nullopt);

  platform::SetWindowsVersion(platform::WindowsVersion{platform::WindowsFamily::k9x, 4, 10, 2222, ""});
  EXPECT_EQ(velinst({}), 0x10070000);
  platform::SetWindowsVersion(std::nullopt);
  EXPECT_EQ(boxes_.Shown().size(), 1u);
}

// The usage ends the run with 0x10060000: a return file named before it
// says so, never "Ok." (an earlier run's or its own).
TEST_F(SetupProgramTest, TheUsageIsNoSuccessInTheReturnFile) {
  system_.put("ret.txt", "[ReturnValues]\r\nError=0x00000000\r\nMessage=\"Ok.\"\r\n\r\n");
  EXPECT_EQ(velinst({"/Q", "/F:C:\\ret.txt", "/?"}), 0x10060000);
  EXPECT_NE(system_.contents("ret.txt").find("Error=0x10060000\r\n"), std::string::npos) << system_.contents("ret.txt");
  EXPECT_EQ(boxes_.Shown().size(), 1u);
}

TEST_F(SetupProgramTest, OptionWords) {
  struct Case {
    std::vector<const char*> words;
    int result;
    std::size_t boxes;  // the final message, unless quiet
  };
  const Case cases[] = {
      {{"/x"}, 0x10060000, 0},        {{"-x"}, 0x10060000, 0},          {{"/"}, 0x10060000, 0},
      {{"/x", "/?"}, 0x10060000, 0},  {{"/noboot"}, 0, 1},              {{"/n"}, 0, 1},
      {{"/NOBOOT"}, 0, 1},            {{"/Quiet"}, 0, 0},               {{"/s"}, 0, 0},
      {{"NoMsg"}, 0, 0},              {{"/Verbose"}, 0, 1},             {{"/D:C:\\none"}, 0, 1},
  };
  // A kit with nothing to do, so that only the words decide the outcome.
  system_.put("empty.inf", "[Version]\nBvVersion=8\n[Install]\nCopyFiles=None\n");
  platform::SetCurrentWindowsDirectory("C:\\");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.front());
    boxes_.Clear();
    EXPECT_EQ(velinst(c.words), c.result);
    EXPECT_EQ(boxes_.Shown().size(), c.boxes);
  }
}

TEST_F(SetupProgramTest, AWordWithDotInfIsTheInfFileEvenAfterAnOption) {
  // An INF file of that name is nowhere: the run says so.
  EXPECT_EQ(velinst({"/F:C:\\result.inf"}), 0x101e0000);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Cannot find INF file result.inf.");
  EXPECT_FALSE(exists("C:\\result.inf"));
  // The kit's cabinet was not looked at: only result.cab would have been.
  EXPECT_FALSE(exists(linkPath()));
}

// No INF file and no cabinet found: nothing was installed, and the run says so.
TEST_F(SetupProgramTest, NothingToInstallIsAnError) {
  platform::SetCurrentWindowsDirectory("C:\\");
  EXPECT_EQ(velinst({}), 0x101e0000);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Cannot find INF file *.inf.");
  EXPECT_EQ(velinst({"UNINSTALL", "/F:C:\\ret.txt"}), 0x101e0000);
  EXPECT_EQ(boxes_.Shown().back().text, "Cannot find INF file *.inf.");
  EXPECT_EQ(system_.contents("ret.txt"),
            "[ReturnValues]\r\nError=0x101e0000\r\nMessage=\"Cannot find INF file *.inf.\"\r\n\r\n");
}

TEST_F(SetupProgramTest, AnUninstallEndsWithTheUninstallWording) {
  system_.put("empty.inf", "[Version]\nBvVersion=8\n[UNINSTALL]\nCopyFiles=None\n");
  platform::SetCurrentWindowsDirectory("C:\\");
  EXPECT_EQ(velinst({"Uninstall"}), 0);
  EXPECT_EQ(boxes_.Shown().back().text, "The software has been successfully uninstalled!");
  // Only the exact word "uninstall" (in any case) chooses the wording.
  system_.put("empty.inf", "[Version]\nBvVersion=8\n[UninstallDriver]\nCopyFiles=None\n");
  EXPECT_EQ(velinst({"UninstallDriver"}), 0);
  EXPECT_EQ(boxes_.Shown().back().text, "The software has been successfully installed!");
}

TEST_F(SetupProgramTest, AnUninstallAlsoLooksInTheWindowsInfFolder) {
  system_.put("WINDOWS/INF/kit.inf", velinst_test::hostFileBytes(torvik_test::TestData("fixtures/kit.inf")));
  platform::SetCurrentWindowsDirectory("C:\\");
  EXPECT_EQ(velinst({"kit.inf", "Install", "/L:C:\\install.log"}), 0x101e0000);
  EXPECT_NE(system_.contents("install.log").find("Cannot find INF file kit.inf."), std::string::npos);
  EXPECT_EQ(velinst({"kit.inf", "Uninstall", "/L:C:\\uninstall.log"}), 0);
  EXPECT_NE(system_.contents("uninstall.log").find("Parsing INF file 'C:\\WINDOWS\\inf\\kit.inf':"),
            std::string::npos)
      << system_.contents("uninstall.log");
}

TEST_F(SetupProgramTest, AnOlderInfFileGoesToTheLegacySetup) {
  std::filesystem::copy_file(RUNDLL32_STAND_IN, platform::HostPathOf("C:\\WINDOWS\\System32\\rundll32.exe"));
  system_.put("kit/bvold.inf", velinst_test::hostFileBytes(torvik_test::TestData("fixtures/legacy/bvold.inf")));
  system_.put("kit/bvold.sys", "driver bytes");
  system_.put("kit/bvtool.new", "tool bytes");
  boxes_.QueueAnswer(platform::MbResult::No);  // no disk with the cabinet: the files here are taken
  boxes_.QueueAnswer(platform::MbResult::No);  // no restart now
  EXPECT_EQ(velinst({"bvold.inf", "Install", "/F:C:\\ret.txt"}), 0);
  const std::string system = "C:\\WINDOWS\\SYSTEM32\\";
  EXPECT_EQ(velinst_test::hostFileBytes(platform::HostPathOf(system + "bvold.sys")), "driver bytes");
  EXPECT_EQ(velinst_test::hostFileBytes(platform::HostPathOf(system + "bvtool.dll")), "tool bytes");
  EXPECT_EQ(serviceState("bvold"), platform::kServiceRunning);
  EXPECT_EQ(velinst_test::hostFileBytes(platform::HostPathOf(system + "rundll32.log")),
            "setupapi.dll,InstallHinfSection Install 128 " + system + "bvold.inf\n");
  // The version-8 runner writes the return file again after the legacy run.
  EXPECT_EQ(system_.contents("ret.txt"), "[ReturnValues]\r\nError=0x00000000\r\nMessage=\"Ok.\"\r\n\r\n");
  EXPECT_EQ(boxes_.Shown().size(), 2u);

  // An option only the version-8 runner knows: the legacy path's own failure stays in the return file.
  EXPECT_EQ(velinst({"bvold.inf", "/F:C:\\ret.txt", "/V"}), 0x10060000);
  EXPECT_EQ(system_.contents("ret.txt"),
            "[ReturnValues]\r\nError=0x10060000\r\nMessage=\"Unknown option or word V.\"\r\n\r\n");
}

TEST_F(SetupProgramTest, NomsgEndsARunThatNeedsARestartSilently) {
  ASSERT_EQ(velinst({"/Q"}), 0);
  EXPECT_EQ(velinst({"kit.inf", "Uninstall", "nomsg"}), 0x10240000);
  EXPECT_TRUE(boxes_.Shown().empty());
}

// A run's folders in TEMP (its own, the cabinet's) go at its end; those a
// killed run left (claimed, the claim no longer held) go at the start of the
// next run, while a folder without a claim stays.
TEST_F(SetupProgramTest, ARunRemovesTheTempFoldersOfKilledRunsAndLeavesNoneOfItsOwn) {
  const std::filesystem::path temp = platform::HostPathOf(platform::TempPath());
  std::filesystem::create_directories(temp / "BV_DEAD" / "cab");
  std::ofstream(temp / "BV_DEAD" / "cab" / "kit.inf") << "left by a killed run";
  std::ofstream(temp / "BV_DEAD.lock") << "4242\n";
  std::filesystem::create_directories(temp / "BV_KEEP");
  const auto runFolders = [&temp] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp)) {
      if (entry.path().filename().string().starts_with("BV_")) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  ASSERT_EQ(velinst({"/Q", "/F:C:\\ret.txt"}), 0);
  EXPECT_EQ(system_.contents("ret.txt"), "[ReturnValues]\r\nError=0x00000000\r\nMessage=\"Ok.\"\r\n\r\n");
  EXPECT_EQ(runFolders(), std::vector<std::string>{"BV_KEEP"});
}

// Quiet, a run that needs a restart asks for it without a question, and the
// return file says so: the caller learns why the machine goes down.
TEST_F(SetupProgramTest, AQuietRunThatNeedsARestartSaysSoInTheReturnFileAndRestarts) {
  ASSERT_EQ(velinst({"/Q"}), 0);
  EXPECT_TRUE(platform::SystemRestartRequests().empty());
  EXPECT_EQ(velinst({"kit.inf", "Uninstall", "/Q", "/F:C:\\ret.txt"}), 0x10240000);  // as the return file says
  EXPECT_EQ(system_.contents("ret.txt"),
            "[ReturnValues]\r\nError=0x10240000\r\nMessage=\"Velinst will restart the system now!\"\r\n\r\n");
  EXPECT_EQ(platform::SystemRestartRequests().size(), 1u);
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(SetupProgramTest, TheProgramLeavesWithTheIndexByteOfItsCode) {
  const auto run = [this](const std::vector<std::string>& words) {
    return torvik_test::RunChild(system_.folder(), VELINST_PROGRAM, words);
  };
  const torvik_test::ChildResult install = run({"/D:C:\\kit", "/F:C:\\ret.txt"});
  EXPECT_EQ(install.status, 0) << install.output;
  EXPECT_EQ(system_.contents("ret.txt"), "[ReturnValues]\r\nError=0x00000000\r\nMessage=\"Ok.\"\r\n\r\n");
  EXPECT_TRUE(exists(linkPath()));
  EXPECT_NE(install.output.find("Brenvo Setup: The software has been successfully installed!"), std::string::npos)
      << install.output;

  const torvik_test::ChildResult removal = run({"/D:C:\\kit", "kit.inf", "Uninstall", "/N", "/F:C:\\ret.txt"});
  EXPECT_EQ(removal.status, 0x24) << removal.output;
  EXPECT_FALSE(exists(linkPath()));

  EXPECT_EQ(run({"/x"}).status, 6);
  const torvik_test::ChildResult usage = run({"/?"});
  EXPECT_EQ(usage.status, 6);
  EXPECT_NE(usage.output.find("Exit status: the index byte of the result code"), std::string::npos) << usage.output;
}

TEST(SetupExitStatus, IsTheIndexByteOfTheCode) {
  struct Case {
    std::uint32_t code;
    int status;
  };
  for (const Case c : {Case{0, 0}, Case{0x10060000, 6}, Case{0x10070000, 7}, Case{0x10160000, 22},
                       Case{0x10240000, 36}, Case{0x10000005, 1}, Case{0x101e0002, 30}}) {
    EXPECT_EQ(velinst::exitStatusOf(c.code), c.status) << std::hex << c.code;
  }
}

}  // namespace
