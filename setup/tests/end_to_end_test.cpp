// Kits installed by the built velinst, and what the suite's other programs
// make of them in the same Windows root: retrax16 removes an application by
// the install log its kit brought, and the driver library opens the driver
// service its kit installed without installing one of its own.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <velinst/cabinet.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/child_process.h"
#include "host_file_bytes.h"
#include "platform/file_in_use.h"
#include "platform/pending_file_operations.h"
#include "platform/service_manager.h"
#include "platform/special_folders.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"
#include "support/child_program.h"
#include "support/install_log_writer.h"
#include "support/test_data.h"
#include "vemrel/vemrel.h"
#include "platform/tests/windows_system_for_test.h"

namespace {

using platform::RegHive;
using torvik_test::ChildResult;

// Lies inside the application's own folder, so a complete removal has to delete the very log it is
// reading.
constexpr const char* kLogPath = "C:\\Program Files\\App\\install.log";
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kit App";
constexpr const char* kSettingsKey = "SOFTWARE\\Vantra\\App";
// What installAppKit must find present and a complete removal must leave absent; the log counts as
// one of them.
constexpr const char* kAppFiles[] = {"C:\\Program Files\\App\\App.exe", "C:\\Program Files\\App\\Readme.txt",
                                     "C:\\Program Files\\App\\Data\\data.bin", kLogPath};

// Child programs and the in-process platform calls work on the same Windows root, so a test can
// check directly what a child left there. GoogleTest builds a new fixture for each test, so no
// test sees another's kit.
class EndToEndTest : public ::testing::Test {
 protected:
  // ASSERT macros cannot be used in a constructor; a failed layout is recorded and the test body
  // still runs.
  EndToEndTest() { EXPECT_TRUE(platform::CreateStandardWindowsLayout()); }

  ChildResult run(const char* program, const std::vector<std::string>& arguments) {
    return torvik_test::RunChild(system_.folder(), program, arguments);
  }

  // The kit's cabinet beside velinst: the INF fixture <name>.inf and the files.
  void installKit(const std::string& name, std::vector<velinst::CabinetEntry> files) {
    // A fixture that cannot be opened reads as an empty string, so the mistake shows up only
    // later, in the install's result.
    files.insert(files.begin(),
                 {name + ".inf", velinst_test::hostFileBytes(torvik_test::TestData("fixtures/" + name + ".inf"))});
    system_.put("kit/" + name + ".cab", velinst::StoredCabinetBytes(files));
    // No INF file is named, and the kit folder gets only the cabinet, so velinst has to take the
    // INF from inside it.
    const ChildResult install = run(VELINST_PROGRAM, {"/D:C:\\kit", "/Q", "/F:C:\\ret.txt"});
    // A fatal failure leaves this helper only; the statements after the call in the test still
    // run.
    ASSERT_EQ(install.status, 0) << install.output;
    ASSERT_EQ(system_.contents("ret.txt"), "[ReturnValues]\r\nError=0x00000000\r\nMessage=\"Ok.\"\r\n\r\n");
  }

  // The application kit with the install log its uninstaller reads.
  void installAppKit() {
    // No entry names the log, the folder App or the uninstall key. The product entry carries the
    // folder and "Kit App", the last part of kUninstallKey, and the removal test expects all three
    // to go.
    const std::string log = torvik_test::InstallLogWriter()
                                .product(u"Kit App", u"C:\\Program Files\\App\\")
                                .file(u"C:\\Program Files\\App\\App.exe")
                                .file(u"C:\\Program Files\\App\\Readme.txt")
                                .file(u"C:\\Program Files\\App\\Data\\data.bin")
                                .registryValue(2, u"SOFTWARE\\Vantra\\App", u"Version")
                                .directory(u"C:\\Program Files\\App\\Data")
                                .bytes();
    // Cabinet names are flat: data.bin has no folder here, yet kAppFiles expects it under Data, so
    // the INF fixture must place it.
    installKit("app_kit",
               {{"App.exe", "program"}, {"Readme.txt", "read me"}, {"data.bin", "data"}, {"install.log", log}});
    // Shows that everything was there first; otherwise the later checks for absence would pass on
    // an install that did nothing.
    for (const char* file : kAppFiles) ASSERT_TRUE(exists(file)) << file;
    ASSERT_EQ(system_.registry().OpenKey(RegHive::LocalMachine, kUninstallKey), platform::RegResult::Ok);
    ASSERT_EQ(system_.registry().OpenKey(RegHive::LocalMachine, kSettingsKey), platform::RegResult::Ok);
  }

  // True for folders as well as files; the removal test relies on that for App and Program Files.
  static bool exists(const std::string& windowsPath) {
    return platform::WindowsFileAttributes(windowsPath) != platform::kInvalidFileAttributes;
  }

  platform::WindowsSystemForTest system_;
};

TEST_F(EndToEndTest, RetraxRemovesTheApplicationVelinstInstalled) {
  installAppKit();
  const ChildResult removal = run(RETRAX_PROGRAM, {kLogPath, "/yes"});
  EXPECT_EQ(removal.status, 0) << removal.output;
  for (const char* file : kAppFiles) EXPECT_FALSE(exists(file)) << file << "\n" << removal.output;
  EXPECT_FALSE(exists("C:\\Program Files\\App"));
  // Removing emptied folders must stop at the application's own one.
  EXPECT_TRUE(exists("C:\\Program Files"));
  EXPECT_EQ(system_.registry().OpenKey(RegHive::LocalMachine, kUninstallKey), platform::RegResult::NotFound);
  // The log lists only the value Version, yet the key that held it must go too.
  EXPECT_EQ(system_.registry().OpenKey(RegHive::LocalMachine, kSettingsKey), platform::RegResult::NotFound);
  EXPECT_TRUE(platform::PendingFileOperations().empty());
}

TEST_F(EndToEndTest, ALockedFileOfTheApplicationVelinstInstalledWaitsForTheRestart) {
  installAppKit();
  // Taken after the install, so that only the uninstaller meets the lock, and held until the test
  // ends.
  platform::WindowsFileHold hold("C:\\Program Files\\App\\Readme.txt");
  ASSERT_TRUE(hold.held());
  const ChildResult removal = run(RETRAX_PROGRAM, {kLogPath, "/yes"});
  // A locked file is reported and put off, but does not make the removal fail.
  EXPECT_EQ(removal.status, 0) << removal.output;
  EXPECT_NE(removal.output.find("retrax16: locked: C:\\Program Files\\App\\Readme.txt\n"), std::string::npos)
      << removal.output;
  // The whole list is compared, so a second postponed entry, such as one for the log, would fail
  // the test.
  const std::vector<platform::PendingFileOperation> pending = {{"C:\\Program Files\\App\\Readme.txt", "", false}};
  EXPECT_EQ(platform::PendingFileOperations(), pending);
  EXPECT_TRUE(exists("C:\\Program Files\\App\\Readme.txt"));
  EXPECT_FALSE(exists("C:\\Program Files\\App\\App.exe"));
  EXPECT_FALSE(exists(kLogPath));
  EXPECT_EQ(system_.registry().OpenKey(RegHive::LocalMachine, kUninstallKey), platform::RegResult::NotFound);
}

// The driver library loaded in a process of its own on this test's Windows
// root: its first open and close; 0 when both succeed.
int openAndCloseTheDriver(const std::filesystem::path& windowsRoot, const std::string& outputPath) {
  // Set before the library is loaded, so that it sees this root whether it reads the variable on
  // loading or on first use.
  setenv("TORVIK_WINDOWS_ROOT", windowsRoot.c_str(), 1);
  const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Both streams share one open file and thus one write position, so neither overwrites the
  // other's text.
  dup2(output, STDOUT_FILENO);
  dup2(output, STDERR_FILENO);
  // RTLD_NOW resolves the library's functions at load time: a missing symbol gives 10 here instead
  // of ending the process at a later call.
  void* library = dlopen(VEMREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  // Each step has its own code, which the test shows on failure: 10 load, 11 lookup, 12 open, 13
  // close.
  if (library == nullptr) return 10;
  // decltype takes only the function's type from the header, so the test needs no link-time
  // reference to the library.
  auto* openDriver = reinterpret_cast<decltype(&BV_openDriver)>(dlsym(library, "BV_openDriver"));
  auto* closeDriver = reinterpret_cast<decltype(&BV_closeDriver)>(dlsym(library, "BV_closeDriver"));
  if (openDriver == nullptr || closeDriver == nullptr) return 11;
  if (openDriver(nullptr) != 0) return 12;
  return closeDriver() == 0 ? 0 : 13;
}

TEST_F(EndToEndTest, TheDriverLibraryOpensTheDriverServiceVelinstInstalled) {
  installKit("driver_kit", {{"libvemrel.sys", "kernel driver"}});
  // Only query rights are requested. The same handle is used again after the library's run, to
  // compare the service before and after.
  const auto service = platform::ServiceControlManager::Open(platform::kScManagerConnect)
                           ->OpenService("Brenvo-Vemrel", platform::kServiceQueryConfig | platform::kServiceQueryStatus);
  ASSERT_NE(service, nullptr);
  platform::ServiceConfig installed;
  ASSERT_TRUE(service->QueryConfig(installed));
  // The service as the library's install-on-demand would make it.
  EXPECT_EQ(installed.type, platform::kServiceKernelDriver);
  EXPECT_EQ(installed.start_type, platform::kServiceSystemStart);
  EXPECT_EQ(installed.binary_path, "C:\\WINDOWS\\SYSTEM32\\drivers\\libvemrel.sys");
  EXPECT_EQ(installed.display_name, "Brenvo-Vemrel");
  // Ties the registered path to the kit: the bytes there must be those packed into the cabinet
  // above.
  EXPECT_EQ(velinst_test::hostFileBytes(platform::HostPathOf(installed.binary_path)), "kernel driver");

  // In check mode the library asks before it installs or starts the driver.
  ASSERT_EQ(system_.registry().SetValue(RegHive::LocalMachine, "SOFTWARE\\Brenvo\\Drivers\\Vemrel", "CheckMode",
                                        platform::RegValueData::Dword(1)),
            platform::RegResult::Ok);
  const std::string outputPath = (system_.folder() / "driver-output.txt").string();
  // The child process keeps the changed environment, the redirected streams and the loaded library
  // out of the test process.
  const int opened = platform::RunInChild([&] { return openAndCloseTheDriver(system_.folder(), outputPath); });
  std::ostringstream output;
  // A silent run leaves an empty file; the insertion then sets only the stream's fail bit, and
  // str() is still an empty string.
  output << std::ifstream(outputPath).rdbuf();
  EXPECT_EQ(opened, 0) << output.str();
  EXPECT_EQ(output.str().find("kernel driver is currently not started"), std::string::npos) << output.str();
  platform::ServiceConfig afterOpen;
  ASSERT_TRUE(service->QueryConfig(afterOpen));
  // Compares the complete configuration, so a reinstall by the library that changed a field would
  // show.
  EXPECT_EQ(afterOpen, installed);
  platform::ServiceStatus status;
  ASSERT_TRUE(service->QueryStatus(status));
  // Checked after the library has closed the driver: closing must not stop the service.
  EXPECT_EQ(status.current_state, platform::kServiceRunning);
}

}  // namespace
