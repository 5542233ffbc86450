// The legacy setup path as a whole: an older kit installed into the system
// directory and removed again, its command line, the file steps with a
// locked target and shared files, and the INF engine's stand-in's log.
#include <velinst/cabinet.h>
#include <velinst/install_file.h>
#include <velinst/legacy_setup.h>
#include <velinst/return_file.h>

#include <bvc/file_time.h>
#include <bvc/reg_key.h>
#include <bvc/reg_value.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host_file_bytes.h"
#include "platform/tests/pe_string_table_writer.h"
#include "platform/file_in_use.h"
#include "platform/message_box.h"
#include "platform/pending_file_operations.h"
#include "platform/service_manager.h"
#include "platform/special_folders.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"
#include "support/filtered_child.h"
#include "support/test_data.h"
#include "platform/tests/windows_system_for_test.h"

namespace {

constexpr const char* kSystem = "C:\\WINDOWS\\SYSTEM32\\";

bool endsWithNoCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && velinst::equalsNoCase(text.substr(text.size() - tail.size()), tail);
}

class LegacySetupTest : public ::testing::Test {
 protected:
  LegacySetupTest() {
    EXPECT_TRUE(platform::CreateStandardWindowsLayout());
    std::filesystem::copy_file(RUNDLL32_STAND_IN, platform::HostPathOf("C:\\WINDOWS\\System32\\rundll32.exe"));
    platform::SetMessageBoxService(&boxes_);
    system_.put("kit/bvold.inf", velinst_test::hostFileBytes(torvik_test::TestData("fixtures/legacy/bvold.inf")));
    system_.put("kit/bvold.cab", velinst::StoredCabinetBytes({{"bvold.sys", "driver bytes"}}));
    system_.put("kit/bvtool.new", "tool bytes");
    platform::SetCurrentWindowsDirectory("C:\\kit");
  }
  ~LegacySetupTest() override {
    platform::SetMessageBoxService(nullptr);
    platform::SetServiceAdministrator(std::nullopt);
  }

  static velinst::ErrorCode legacy(const std::vector<const char*>& words) {
    BVC::_Vector<BVC::String> arguments;
    for (const char* word : words) arguments.pushBack(word);
    return velinst::legacySetupMain("C:\\kit\\velinst.exe", arguments);
  }

  static std::string bytes(const std::string& windowsPath) {
    return velinst_test::hostFileBytes(platform::HostPathOf(windowsPath));
  }
  static bool exists(const std::string& windowsPath) { return velinst::legacyFileExists(windowsPath); }

  static std::uint64_t writeTime(const std::string& windowsPath) {
    const platform::FileHandle file = platform::OpenWindowsFile(windowsPath, false, platform::FileCreation::kOpenExisting);
    const std::uint64_t time = platform::WindowsFileWriteTime(file);
    platform::CloseWindowsFile(file);
    return time;
  }

  static std::optional<platform::ServiceConfig> service(const char* name) {
    auto manager = platform::ServiceControlManager::Open(platform::kScManagerAllAccess);
    auto handle = manager->OpenService(name, platform::kServiceAllAccess);
    platform::ServiceConfig config;
    return handle != nullptr && handle->QueryConfig(config) ? std::optional(config) : std::nullopt;
  }

  static void putProductFiles(const char* product, const char* files) {
    BVC::RegKey key(&BVC::RegKey::root(BVC::RegKey::kMakerKey), BVC::String("Installation\\Products\\") + product);
    key.open(true);
    BVC::RegValue(key, "Files").setString(files);
  }

  std::vector<std::string> shownTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes_.Shown()) texts.push_back(box.text);
    return texts;
  }

  platform::WindowsSystemForTest system_;
  platform::ScriptedMessageBoxes boxes_;
};

TEST_F(LegacySetupTest, InstallsAnOlderKitAndRemovesItAgain) {
  boxes_.QueueAnswer(platform::MbResult::No);  // no restart now
  ASSERT_EQ(legacy({"bvold.inf", "Install", "/F:C:\\ret.txt"}), 0u) << testing::PrintToString(shownTexts());

  EXPECT_EQ(bytes(std::string(kSystem) + "bvold.sys"), "driver bytes");
  EXPECT_EQ(bytes(std::string(kSystem) + "bvtool.dll"), "tool bytes");
  EXPECT_EQ(writeTime(std::string(kSystem) + "bvtool.dll"), BVC::FileTime(2003, 12, 24, 8, 10, 0).toUtc().value());
  const std::optional<platform::ServiceConfig> driver = service("bvold");
  ASSERT_TRUE(driver.has_value());
  EXPECT_EQ(driver->binary_path, std::string(kSystem) + "bvold.sys");
  EXPECT_EQ(driver->start_type, platform::kServiceAutoStart);
  EXPECT_EQ(driver->display_name, "Old kit driver");

  const std::string copy = bytes(std::string(kSystem) + "bvold.inf");
  EXPECT_EQ(copy.find("CopyFiles"), std::string::npos) << copy;
  EXPECT_EQ(copy.find("AddService"), std::string::npos) << copy;
  EXPECT_NE(copy.find("[Install.nt.services]\r\n\r\n"), std::string::npos) << copy;
  EXPECT_NE(copy.find("[Install.nt]\r\nDriverVer=12/24/2003,8.10.0\r\nAddReg=OldRecord\r\n\r\n"), std::string::npos);
  EXPECT_EQ(bytes("C:\\WINDOWS\\System32\\rundll32.log"),
            "setupapi.dll,InstallHinfSection Install 128 C:\\WINDOWS\\SYSTEM32\\bvold.inf\n");
  EXPECT_EQ(system_.contents("ret.txt"), "[ReturnValues]\r\nError=0x0\r\nMessage=\"Ok.\"\r\n\r\n");
  // Windows 2000 and later: the write protection goes, which needs a restart.
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, velinst::legacyText(4610));
  EXPECT_EQ(boxes_.Shown()[0].caption, "Old kit");
  BVC::RegKey memory(&BVC::RegKey::root(BVC::RegKey::kLocalMachine),
                     "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management");
  EXPECT_EQ(BVC::RegValue(memory, "EnforceWriteProtection").getDword(), 0u);

  // What the INF engine records, and another product that shares the tool.
  putProductFiles("Old kit", "bvold.sys,bvtool.dll");
  putProductFiles("Other kit", "bvtool.dll");
  boxes_.Clear();
  ASSERT_EQ(legacy({"bvold.inf", "UnInstall"}), 0u) << testing::PrintToString(shownTexts());
  EXPECT_FALSE(exists(std::string(kSystem) + "bvold.sys"));
  EXPECT_EQ(bytes(std::string(kSystem) + "bvtool.dll"), "tool bytes");
  EXPECT_FALSE(service("bvold").has_value());
  EXPECT_FALSE(exists(std::string(kSystem) + "bvold.inf"));
  EXPECT_EQ(shownTexts(), std::vector<std::string>{velinst::legacyText(4619)});
  EXPECT_NE(bytes("C:\\WINDOWS\\System32\\rundll32.log").find("InstallHinfSection UnInstall 128 "), std::string::npos);
}

TEST_F(LegacySetupTest, CommandLinesThatEndTheRun) {
  struct Case {
    std::vector<const char*> words;
    velinst::ErrorCode result;
    const char* box;  // the start of the only box; nullptr: none
  };
  const Case cases[] = {
      {{"/X"}, 0x10060000, "Unknown option or word X.\nERROR = 0x10060000."},
      {{"-x:y"}, 0x10060000, "Unknown option or word x:y."},
      {{"setup"}, 0x10060000, "Unknown option or word setup."},
      {{"nomsg", "/X"}, 0x10060000, nullptr},
      {{"/S", "none.inf"}, 0x10060000, nullptr},
      {{"none.inf"}, 0x10060000, "Cannot read the INF file none.inf."},
      {{"nomsg", "/?"}, 0, "Usage: \tvelinst InstallFile InstallSection NoMsg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    boxes_.Clear();
    EXPECT_EQ(legacy(c.words), c.result);
    if (c.box == nullptr) {
      EXPECT_TRUE(boxes_.Shown().empty());
    } else {
      ASSERT_EQ(boxes_.Shown().size(), 1u);
      EXPECT_EQ(boxes_.Shown()[0].text.rfind(c.box, 0), 0u) << boxes_.Shown()[0].text;
    }
  }
  EXPECT_FALSE(exists(std::string(kSystem) + "bvold.sys"));

  platform::SetServiceAdministrator(false);
  EXPECT_EQ(legacy({"nomsg", "/F:C:\\ret.txt"}), 0x10160000u);
  EXPECT_EQ(system_.contents("ret.txt"),
            "[ReturnValues]\r\nError=0x10160000\r\n"
            "Message=\"You need local administrative privileges. Program aborted.\"\r\n\r\n");
}

// Before the legacy path changes anything its return file says it has not
// finished: the question whether to install an installed product again,
// asked before any change, finds it so, never the earlier run's success.
TEST_F(LegacySetupTest, TheReturnFileSaysNotFinishedBeforeTheRunChangesAnything) {
  ASSERT_EQ(legacy({"bvold.inf", "Install", "nomsg", "/F:C:\\ret.txt"}), 0u);
  ASSERT_EQ(system_.contents("ret.txt"), "[ReturnValues]\r\nError=0x0\r\nMessage=\"Ok.\"\r\n\r\n");
  putProductFiles("Old kit", "bvold.sys,bvtool.dll");
  static std::vector<std::string> seen;
  seen.clear();
  boxes_.SetWhileOpen([](void* root) { seen.push_back(static_cast<platform::WindowsSystemForTest*>(root)->contents("ret.txt")); },
                      &system_);
  boxes_.QueueAnswer(platform::MbResult::No);
  legacy({"bvold.inf", "Install", "/F:C:\\ret.txt"});
  boxes_.SetWhileOpen(nullptr, nullptr);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(boxes_.Shown().front().text, "The product Old kit is installed already. Do you want to install it again?");
  EXPECT_EQ(seen.front(), "[ReturnValues]\r\nError=0x10220000\r\nMessage=\"" +
                              std::string(velinst::kRunNotFinishedText) + "\"\r\n\r\n");
  EXPECT_EQ(system_.contents("ret.txt").find("Ok."), std::string::npos);
}

// The legacy path's return file, when it cannot be written anew: held by
// another program it stays with its earlier code, so the run changes
// nothing and ends with the code that says the return file could not be
// written, a failed run and a successful one alike; a folder in its place holds no code, and the
// run ends with its own; one that can be removed is removed, and the run
// ends with its own code.
TEST_F(LegacySetupTest, AReturnFileThatCannotBeWrittenNeverKeepsAnEarlierCodeForTheRun) {
  const std::string earlier = "[ReturnValues]\r\nError=0x0\r\nMessage=\"Ok.\"\r\n\r\n";
  system_.put("ret.txt", earlier);
  {
    const platform::WindowsFileHold hold("C:\\ret.txt");
    ASSERT_TRUE(hold.held());
    platform::SetServiceAdministrator(false);
    EXPECT_EQ(legacy({"nomsg", "/F:C:\\ret.txt"}), 0x10180020u);
    platform::SetServiceAdministrator(std::nullopt);
    EXPECT_EQ(legacy({"bvold.inf", "Install", "nomsg", "/F:C:\\ret.txt"}), 0x10180020u);
    // Its earlier code would outlast a run ended part-way: nothing changes.
    EXPECT_FALSE(exists(std::string(kSystem) + "bvold.sys"));
    EXPECT_FALSE(exists(std::string(kSystem) + "rundll32.log"));
  }
  EXPECT_EQ(system_.contents("ret.txt"), earlier);
  std::filesystem::remove(system_.host("ret.txt"));
  std::filesystem::create_directories(system_.host("ret.txt"));
  platform::SetServiceAdministrator(false);
  EXPECT_EQ(legacy({"nomsg", "/F:C:\\ret.txt"}), 0x10160000u);
  // Where nothing can be written anew but the earlier file can be removed,
  // it goes, and the run ends with its own code.
  std::filesystem::remove(system_.host("ret.txt"));
  system_.put("ret.txt", earlier);
  EXPECT_TRUE(torvik_test::HoldsWithoutRenames([this] {
    EXPECT_EQ(legacy({"nomsg", "/F:C:\\ret.txt"}), 0x10160000u);
    EXPECT_FALSE(std::filesystem::exists(system_.host("ret.txt")));
    return !::testing::Test::HasFailure();
  }));
}

// The INF copy the legacy path writes for the system's INF engine, with a
// link in its place to another file of the root: the copy is written whole
// as a file of its own in the link's place, never through the link.
TEST_F(LegacySetupTest, TheInfCopyNeverWritesThroughALinkInItsPlace) {
  system_.put("other.txt", "other");
  std::filesystem::create_symlink(system_.host("other.txt"), platform::HostPathOf(std::string(kSystem) + "bvold.inf"));
  ASSERT_EQ(legacy({"bvold.inf", "Install", "nomsg"}), 0u);
  EXPECT_EQ(system_.contents("other.txt"), "other");
  const std::string copy = platform::HostPathOf(std::string(kSystem) + "bvold.inf");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(copy)));
  EXPECT_NE(bytes(std::string(kSystem) + "bvold.inf").find("[Install.nt.services]\r\n\r\n"), std::string::npos);
}

TEST_F(LegacySetupTest, AnInfNameWithInstallIsTheStartSectionAndTheKitIsFoundByItsName) {
  EXPECT_EQ(legacy({"nomsg", "setup-install.inf"}), 0u);
  EXPECT_EQ(bytes("C:\\WINDOWS\\System32\\rundll32.log"),
            "setupapi.dll,InstallHinfSection setup-install.inf 128 C:\\WINDOWS\\SYSTEM32\\bvold.inf\n");
  EXPECT_FALSE(exists(std::string(kSystem) + "bvold.sys"));
}

// Another installed product that still lists the driver's file keeps the
// file and its service: the reference count decides, not the start section.
TEST_F(LegacySetupTest, AnUninstallKeepsTheServiceOfADriverAnotherProductUses) {
  ASSERT_EQ(legacy({"bvold.inf", "nomsg"}), 0u);
  ASSERT_TRUE(service("bvold").has_value());
  putProductFiles("Old kit", "bvold.sys,bvtool.dll");
  putProductFiles("Other kit", "bvold.sys");
  ASSERT_EQ(legacy({"bvold.inf", "UnInstall", "nomsg"}), 0u);
  EXPECT_TRUE(exists(std::string(kSystem) + "bvold.sys"));
  EXPECT_TRUE(service("bvold").has_value());
  EXPECT_FALSE(exists(std::string(kSystem) + "bvtool.dll"));
}

TEST_F(LegacySetupTest, AnInstalledProductIsOnlyReplacedWhenTheUserAgrees) {
  putProductFiles("Old kit", "bvold.sys");
  boxes_.QueueAnswer(platform::MbResult::No);
  EXPECT_EQ(legacy({"Install", "/F:C:\\ret.txt"}), 0x10080000u);
  EXPECT_EQ(shownTexts(), std::vector<std::string>{"The product Old kit is installed already. Do you want to install it again?"});
  EXPECT_FALSE(exists(std::string(kSystem) + "bvold.sys"));
  EXPECT_NE(system_.contents("ret.txt").find("Error=0x10080000\r\n"), std::string::npos);
}

TEST_F(LegacySetupTest, ALockedTargetIsReplacedFromATildeCopyAtTheNextStart) {
  std::ofstream(platform::HostPathOf(std::string(kSystem) + "bvold.sys"), std::ios::binary) << "old driver";
  const platform::WindowsFileHold hold(std::string(kSystem) + "bvold.sys");
  ASSERT_TRUE(hold.held());
  EXPECT_EQ(legacy({"nomsg"}), 0u);
  EXPECT_EQ(bytes(std::string(kSystem) + "bvold.sy~"), "driver bytes");
  EXPECT_EQ(bytes(std::string(kSystem) + "bvold.sys"), "old driver");
  const std::vector<platform::PendingFileOperation> pending = platform::PendingFileOperations();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_TRUE(endsWithNoCase(pending[0].from, "\\bvold.sy~"));
  EXPECT_TRUE(endsWithNoCase(pending[0].to, "\\bvold.sys"));
  EXPECT_TRUE(pending[0].replace);
}

TEST_F(LegacySetupTest, TheKernelOfAnInstalledOlderProductIsStoppedAroundTheStartSection) {
  const std::filesystem::path log = system_.folder() / "kernel.log";
  setenv("BV_FIXTURE_LOG", log.c_str(), 1);
  EXPECT_EQ(legacy({"nomsg"}), 0u);
  EXPECT_FALSE(std::filesystem::exists(log));  // no product library: nothing called
  std::filesystem::copy_file(PRODUCT_LIBRARY_FIXTURE, platform::HostPathOf(std::string(kSystem) + "bvser6.dll"));
  EXPECT_EQ(legacy({"nomsg"}), 0u);
  unsetenv("BV_FIXTURE_LOG");
  std::ifstream in(log);
  const std::string calls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(calls, "BV_stopKernel\nBV_startKernel\n");
}

TEST_F(LegacySetupTest, ATargetOfAHigherVersionIsKept) {
  const std::string newer = velinst_test::hostFileBytes(
      torvik_test::TestData("../../platform/tests/fixtures/pe/version_8_1_0_2.exe"));
  ASSERT_FALSE(newer.empty());
  std::ofstream(platform::HostPathOf(std::string(kSystem) + "bvold.sys"), std::ios::binary) << newer;
  velinst::LegacyState state;
  velinst::InstallFile source(state, "C:\\kit\\bvtool.new");
  EXPECT_FALSE(source.copy(BVC::FileName((std::string(kSystem) + "bvold.sys").c_str()), true));
  EXPECT_EQ(bytes(std::string(kSystem) + "bvold.sys"), newer);
  EXPECT_EQ(shownTexts(), std::vector<std::string>{"The installed file C:\\kit\\bvtool.new has a higher version and is kept."});
}

TEST_F(LegacySetupTest, CopyFilesLinesNameTargetAndSource) {
  system_.put("kit/a.dll", "A");
  system_.put("kit/b.dll", "B");
  system_.put("kit/c.dll", "C");
  velinst::ObsProf profile;
  profile.readText("[S]\nCopyFiles=L\nOther=1\n[L]\na.dll\nx.dll,b.dll\nc.dll,\n");
  velinst::LegacyState state;
  state.systemDir = "C:\\WINDOWS\\SYSTEM32";
  state.sourceDir = "C:\\kit";
  state.infPath = "C:\\kit\\lines.inf";
  velinst::legacyCopyFiles(state, profile, "S");
  EXPECT_EQ(bytes(std::string(kSystem) + "a.dll"), "A");
  EXPECT_EQ(bytes(std::string(kSystem) + "x.dll"), "B");
  EXPECT_EQ(bytes(std::string(kSystem) + "c.dll"), "C");
  EXPECT_FALSE(exists(std::string(kSystem) + "b.dll"));
  EXPECT_EQ(profile.sectionLines("S", false), std::vector<std::string>{"Other=1"});
  // The maker's serial driver is not installed: nothing to switch.
  EXPECT_FALSE(velinst::switchSerialDriver(state, true));
}

// The maker's serial driver is switched off while an older kit runs, and on
// again afterwards: also when the run fails half-way (here: without the
// system's INF engine), so that the machine's serial port keeps working.
TEST_F(LegacySetupTest, TheSerialDriverIsSwitchedOnAgainAfterARun) {
  std::ofstream(platform::HostPathOf(std::string(kSystem) + "serial.sys"), std::ios::binary)
      << pe_fixture::ImageWithVersionText(u"CompanyName", u"Brenvo Software GmbH");
  const auto imagePath = []() -> std::string {
    BVC::RegKey key(&BVC::RegKey::root(BVC::RegKey::kLocalMachine), "System\\CurrentControlSet\\Services\\Serial");
    BVC::RegValue value(key, "ImagePath");
    const char* text = value.getString();
    return text != nullptr ? text : "";
  };
  {
    BVC::RegKey key(&BVC::RegKey::root(BVC::RegKey::kLocalMachine), "System\\CurrentControlSet\\Services\\Serial");
    key.open(true);
    BVC::RegValue(key, "ImagePath").setString("system32\\serial.sys");
  }
  velinst::LegacyState state;
  state.systemDir = "C:\\WINDOWS\\SYSTEM32";
  ASSERT_TRUE(velinst::switchSerialDriver(state, false));  // the switch acts on this driver
  EXPECT_EQ(imagePath(), "system32\\drivers\\serial.sys");
  ASSERT_TRUE(velinst::switchSerialDriver(state, true));

  EXPECT_EQ(legacy({"bvold.inf", "Install", "nomsg"}), 0u);
  EXPECT_EQ(imagePath(), "system32\\serial.sys");
  EXPECT_NE(bytes("C:\\WINDOWS\\System32\\rundll32.log").find("InstallHinfSection Install"), std::string::npos);

  std::filesystem::remove(platform::HostPathOf("C:\\WINDOWS\\System32\\rundll32.exe"));
  EXPECT_EQ(legacy({"bvold.inf", "UnInstall", "nomsg"}), 0x101e0000u);
  EXPECT_EQ(imagePath(), "system32\\serial.sys");
}

// "ActivateSerial" in the start section decides the serial driver's switch
// after a run, whatever it was before: "0" leaves it off, any other value
// switches it on; without the key the run leaves it as it found it.
TEST_F(LegacySetupTest, ActivateSerialDecidesTheSerialDriverAfterARun) {
  std::ofstream(platform::HostPathOf(std::string(kSystem) + "serial.sys"), std::ios::binary)
      << pe_fixture::ImageWithVersionText(u"CompanyName", u"Brenvo Software GmbH");
  BVC::RegKey key(&BVC::RegKey::root(BVC::RegKey::kLocalMachine), "System\\CurrentControlSet\\Services\\Serial");
  key.open(true);
  const auto setOn = [&key](bool on) {
    BVC::RegValue value(key, "ImagePath");
    value.setString(on ? "system32\\serial.sys" : "system32\\drivers\\serial.sys");
    value.write();
  };
  const auto isOn = [&key] {
    BVC::RegValue value(key, "ImagePath");
    const char* text = value.getString();
    return text != nullptr && std::string(text) == "system32\\serial.sys";
  };
  const std::string inf = velinst_test::hostFileBytes(torvik_test::TestData("fixtures/legacy/bvold.inf"));
  const std::size_t section = inf.find('\n', inf.find("[Install.nt]"));  // the line after the header
  ASSERT_NE(section, std::string::npos);
  const struct {
    const char* line;  // inserted into the start section
    bool onBefore;
    bool onAfter;
  } cases[] = {
      {"", true, true},   {"", false, false},  {"ActivateSerial=0\n", true, false},
      {"ActivateSerial=1\n", false, true},    {"ActivateSerial=yes\n", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + (c.onBefore ? " on before" : " off before"));
    std::string kit = inf;
    kit.insert(section + 1, c.line);
    system_.put("kit/bvold.inf", kit);
    setOn(c.onBefore);
    EXPECT_EQ(legacy({"bvold.inf", "Install", "nomsg"}), 0u);
    EXPECT_EQ(isOn(), c.onAfter);
  }
}

}  // namespace
