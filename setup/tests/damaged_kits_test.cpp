// The built velinst and retrax16 run on kits and logs made to break them:
// symbolic links out of the Windows root, section names in another case,
// a missing INF file, a damaged product record. Nothing outside the root
// may go, and no run may report a success that is none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/service_manager.h"
#include "platform/special_folders.h"
#include "platform/windows_files.h"
#include "support/child_program.h"
#include "support/install_log_writer.h"
#include "support/temp_folder.h"
#include "platform/tests/windows_system_for_test.h"

namespace {

namespace fs = std::filesystem;
using torvik_test::ChildResult;

constexpr const char* kOk = "[ReturnValues]\r\nError=0x00000000\r\nMessage=\"Ok.\"\r\n\r\n";

class DamagedKitsTest : public ::testing::Test {
 protected:
  ChildResult velinst(const std::vector<std::string>& arguments) {
    return torvik_test::RunChild(system_.folder(), VELINST_PROGRAM, arguments);
  }

  void putKit(const std::string& text) { system_.put("kit/kit.inf", text); }

  // What run returns, with the environment's locale set to the name for it.
  template <class Run>
  static ChildResult withLocale(const char* locale, Run run) {
    const char* variables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved;
    for (const char* variable : variables) {
      const char* value = std::getenv(variable);
      saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(variable);
    }
    setenv("LANG", locale, 1);
    const ChildResult result = run();
    for (std::size_t index = 0; index < saved.size(); ++index) {
      if (saved[index]) {
        setenv(variables[index], saved[index]->c_str(), 1);
      } else {
        unsetenv(variables[index]);
      }
    }
    return result;
  }

  static bool exists(const std::string& windowsPath) {
    return platform::WindowsFileAttributes(windowsPath) != platform::kInvalidFileAttributes;
  }

  // A folder outside the Windows root with two files and a sub-folder.
  fs::path outsideFolder(const std::string& name) const {
    const fs::path folder = outside_.path() / name;
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "a.txt") << "a";
    std::ofstream(folder / "b.txt") << "b";
    std::ofstream(folder / "sub" / "c.txt") << "c";
    return folder;
  }

  static void expectWhole(const fs::path& folder) {
    for (const char* name : {"a.txt", "b.txt", "sub/c.txt"}) EXPECT_TRUE(fs::exists(folder / name)) << folder / name;
  }

  platform::WindowsSystemForTest system_;
  torvik_test::TempFolder outside_{"velinst-outside"};
};

TEST_F(DamagedKitsTest, NoDeletionFollowsASymbolicLinkOutOfTheWindowsRoot) {
  const fs::path erased = outsideFolder("erased");
  const fs::path masked = outsideFolder("masked");
  fs::create_directories(system_.host("app"));
  fs::create_directory_symlink(erased, system_.host("app/link"));
  fs::create_directory_symlink(masked, system_.host("masklink"));
  putKit(
      "[Version]\nBvVersion=8\n\n"
      "[Uninstall]\nDelFiles=Masked,Single\nRenFiles=Renamed\nCleanDir=Dirs\n\n"
      "[DestinationDirs]\nMasked=C:\\masklink\nSingle=C:\\masklink\\sub\nRenamed=C:\\masklink\n\n"
      "[Masked]\n*.txt\n\n[Single]\nc.txt\n\n[Renamed]\nz.txt,a.txt\n\n"
      "[Dirs]\nC:\\app\\link,1\nC:\\app\\link\\sub,1\n");
  const ChildResult run = velinst({"/D:C:\\kit", "kit.inf", "Uninstall", "/Q", "/L:C:\\setup.log"});
  SCOPED_TRACE(system_.contents("setup.log"));
  EXPECT_EQ(run.status, 0x18) << run.output;  // the refused deletions are errors, and the status says so
  expectWhole(erased);
  expectWhole(masked);
  // A link erased as a directory goes as the link; the link of the mask stays.
  EXPECT_FALSE(fs::is_symlink(system_.host("app/link")));
  EXPECT_FALSE(exists("C:\\app\\link"));
  EXPECT_TRUE(fs::is_symlink(system_.host("masklink")));
  EXPECT_NE(system_.contents("setup.log").find("(Path leads through a symbolic link, not followed!)"),
            std::string::npos);
}

// The kit deletes its file, which takes the emptied folder along, and then
// erases that folder: an ordinary uninstall that must end without an error,
// whatever the case of the start section and of the section names.
TEST_F(DamagedKitsTest, SectionNamesInAnotherCaseAndAFolderAlreadyGone) {
  putKit(
      "[Version]\nBvVersion=8\n\n"
      "[UnInstall]\nDelFiles=AppFiles\nCleanDir=appdirs\n\n"
      "[destinationdirs]\nappfiles=C:\\app\n\n"
      "[APPFILES]\nthe.exe\n\n[AppDirs]\nC:\\app,1\n");
  for (const char* section : {"uninstall", "UNINSTALL"}) {
    SCOPED_TRACE(section);
    system_.put("app/the.exe", "program");
    const ChildResult run = velinst({"/D:C:\\kit", "kit.inf", section, "/Q", "/F:C:\\ret.txt", "/L:C:\\setup.log"});
    EXPECT_EQ(run.status, 0) << run.output << system_.contents("setup.log");
    EXPECT_FALSE(exists("C:\\app")) << system_.contents("setup.log");
    EXPECT_EQ(system_.contents("ret.txt"), kOk) << system_.contents("setup.log");
  }
}

TEST_F(DamagedKitsTest, AStartSectionTheInfFileLacksIsAnError) {
  putKit("[Version]\nBvVersion=8\n\n[Install]\nCopyFiles=None\n");
  const ChildResult run = velinst({"/D:C:\\kit", "kit.inf", "Remove", "/F:C:\\ret.txt"});
  EXPECT_EQ(run.status, 6) << run.output;
  EXPECT_EQ(system_.contents("ret.txt"),
            "[ReturnValues]\r\nError=0x10060000\r\nMessage=\"Cannot find section Remove in INF file kit.inf.\"\r\n\r\n");
  EXPECT_EQ(run.output, "Brenvo Setup: Cannot find section Remove in INF file kit.inf.\n");
}

TEST_F(DamagedKitsTest, NoInfFileFoundIsAnErrorNotASuccess) {
  const ChildResult named = velinst({"nokit.inf", "/Q", "/N", "/F:C:\\ret.txt"});
  EXPECT_EQ(named.status, 0x1e) << named.output;
  EXPECT_EQ(system_.contents("ret.txt"),
            "[ReturnValues]\r\nError=0x101e0000\r\nMessage=\"Cannot find INF file nokit.inf.\"\r\n\r\n");
  EXPECT_EQ(named.output, "");

  fs::create_directories(system_.host("empty"));
  const ChildResult none = velinst({"/D:C:\\empty", "/F:C:\\ret.txt"});
  EXPECT_EQ(none.status, 0x1e) << none.output;
  EXPECT_EQ(none.output, "Brenvo Setup: Cannot find INF file *.inf.\n");
  EXPECT_EQ(system_.contents("ret.txt"),
            "[ReturnValues]\r\nError=0x101e0000\r\nMessage=\"Cannot find INF file *.inf.\"\r\n\r\n");
}

// A NUL byte in an INF file is damage: the run names the file and the line,
// installs nothing of it (neither the line's halves nor the lines around
// it), and fails; the same in a file the kit includes, whose including file
// is installed.
TEST_F(DamagedKitsTest, AnInfLineWithANulByteRefusesTheFile) {
  using namespace std::string_literals;
  const std::string head = "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n";
  system_.put("kit/tool.txt", "tool");
  system_.put("kit/kit.txt", "kit");
  putKit(head + "[Install]\nCopyFiles=Files\nAddReg=Values\n\n[Files]\ntool.txt\n\n"
                "[Values]\nHKLM,SOFTWARE\\Kit,A,0,1\0\nHKLM,SOFTWARE\\Kit,B,0,2\n"s);
  const ChildResult run = velinst({"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt"});
  EXPECT_EQ(run.status, 6) << run.output;
  EXPECT_EQ(system_.contents("ret.txt"),
            "[ReturnValues]\r\nError=0x10060000\r\nMessage=\"INF file C:\\kit\\kit.inf is damaged: line 15 holds a "
            "NUL byte. Nothing of the file is installed.\"\r\n\r\n");
  EXPECT_FALSE(fs::exists(system_.host("App/tool.txt")));
  platform::RegValueData value;
  for (const char* name : {"A", "B"}) {
    EXPECT_EQ(system_.registry().QueryValue(platform::RegHive::LocalMachine, "SOFTWARE\\Kit", name, value),
              platform::RegResult::NotFound)
        << name;
  }

  // The NUL in the line that names the dialect: still this dialect's damaged file, not an older kit.
  putKit("[Version]\nBvVersion=8\0\n\n[Install]\nCopyFiles=Files\n\n[Files]\ntool.txt\n"s);
  EXPECT_EQ(velinst({"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt"}).status, 6);
  EXPECT_NE(system_.contents("ret.txt").find("line 2 holds a NUL byte"), std::string::npos);
  EXPECT_FALSE(fs::exists(system_.host("App/tool.txt")));

  system_.put("kit/more.inf", head + "[Install]\nCopyFiles=More\n\n[More]\nkit.txt\0\n"s);
  putKit(head + "[Install]\nInclude=more.inf\nCopyFiles=Files\n\n[Files]\ntool.txt\n");
  const ChildResult included = velinst({"/D:C:\\kit", "kit.inf", "/F:C:\\ret.txt"});
  EXPECT_EQ(included.status, 6);
  // An error of the run, as a missing included file is: the rest of the run goes on.
  EXPECT_EQ(included.output, "Brenvo Setup: Errors occurred during the installation of the software!\n");
  EXPECT_NE(system_.contents("ret.txt").find("more.inf is damaged: line 11 holds a NUL byte"), std::string::npos)
      << system_.contents("ret.txt");
  EXPECT_EQ(system_.contents("App/tool.txt"), "tool");
  EXPECT_FALSE(fs::exists(system_.host("App/kit.txt")));
}

// A "Strings" value that refers to itself never resolves: its entry is left
// out and the run ends with the error in the log and the return file.
TEST_F(DamagedKitsTest, ASelfReferringStringIsAnError) {
  putKit(
      "[Version]\nBvVersion=8\n\n[Strings]\nLoop=x%Loop%\nGood=fine\n\n"
      "[Install]\nAddReg=Values\n\n"
      "[Values]\nHKLM,SOFTWARE\\Kit,Bad,0,%Loop%\nHKLM,SOFTWARE\\Kit,Good,0,%Good%\nHKLM,SOFTWARE\\Kit,Bad2,0,%Loop%\n");
  const ChildResult run = velinst({"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt", "/L:C:\\setup.log"});
  EXPECT_EQ(run.status, 6) << run.output;  // the exit status follows the return file
  const std::string error =
      "Error=0x10060000\r\nMessage=\"\"Strings\" refer to themselves: '%Loop%' cannot be substituted, its entry is "
      "left out.\"";
  EXPECT_NE(system_.contents("ret.txt").find(error), std::string::npos) << system_.contents("ret.txt");
  EXPECT_NE(system_.contents("setup.log").find("    Error 10060000: \"Strings\" refer to themselves: '%Loop%'"),
            std::string::npos)
      << system_.contents("setup.log");
  platform::RegValueData value;
  // Every entry with the text is left out, not only the first.
  for (const char* name : {"Bad", "Bad2"}) {
    EXPECT_EQ(system_.registry().QueryValue(platform::RegHive::LocalMachine, "SOFTWARE\\Kit", name, value),
              platform::RegResult::NotFound)
        << name;
  }
  EXPECT_EQ(system_.registry().QueryValue(platform::RegHive::LocalMachine, "SOFTWARE\\Kit", "Good", value),
            platform::RegResult::Ok);
}

// A user program is its command line's first word; the rest are its
// arguments. One that cannot start is an error.
TEST_F(DamagedKitsTest, AUserProgramGetsItsArgumentsAndOneThatCannotStartIsAnError) {
  fs::create_directories(system_.host("Tool Dir"));
  fs::copy_file(RUNDLL32_STAND_IN, system_.host("Tool Dir/rundll32.exe"));
  putKit("[Version]\nBvVersion=8\n\n[Install]\nUserExec=0,\"C:\\Tool Dir\\rundll32.exe\" /q \"two words\"\n");
  const ChildResult run = velinst({"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(system_.contents("Tool Dir/rundll32.log"), "/q two words\n");
  EXPECT_EQ(system_.contents("ret.txt"), kOk);

  putKit("[Version]\nBvVersion=8\n\n[Install]\nUserExec=0,C:\\Tool Dir\\rundll32.exe /q\n");
  EXPECT_EQ(velinst({"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt"}).status, 0x21);
  EXPECT_EQ(system_.contents("ret.txt").rfind("[ReturnValues]\r\nError=0x1021", 0), 0u) << system_.contents("ret.txt");
  EXPECT_NE(system_.contents("ret.txt").find("Message=\"Cannot start program 'C:\\Tool Dir\\rundll32.exe /q'.\""),
            std::string::npos)
      << system_.contents("ret.txt");
}

// The links of the user's language: a German locale makes the ".ge" ones.
TEST_F(DamagedKitsTest, AGermanUserGetsTheGermanLinks) {
  system_.put("kit/tool.exe", "tool");
  putKit(
      "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
      "[Install]\nCopyFiles=Files\nAddLink=Links\n\n[Files]\ntool.exe\n\n"
      "[Links.ge]\ntool.exe,C:\\Menu,,,Werkzeug,\n\n[Links.en]\ntool.exe,C:\\Menu,,,Tool,\n");
  struct Case {
    const char* locale;
    const char* made;
    const char* notMade;
  };
  for (const Case c : {Case{"de_DE.UTF-8", "C:\\Menu\\Werkzeug.lnk", "C:\\Menu\\Tool.lnk"},
                       Case{"en_US.UTF-8", "C:\\Menu\\Tool.lnk", "C:\\Menu\\Werkzeug.lnk"}}) {
    SCOPED_TRACE(c.locale);
    fs::remove_all(system_.host("Menu"));
    const ChildResult run = withLocale(c.locale, [&] { return velinst({"/D:C:\\kit", "kit.inf", "/Q"}); });
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(exists(c.made));
    EXPECT_FALSE(exists(c.notMade));
  }
}

// The dependencies of a service reach the service manager, from an INF file
// of this dialect and from an older one alike.
TEST_F(DamagedKitsTest, AServiceGetsItsDependencies) {
  putKit(
      "[Version]\nBvVersion=8\n\n[Install.services]\nAddService=bvnew,0,bvnew.install\n\n"
      "[bvnew.install]\nServiceType=1\nStartType=3\nErrorControl=1\nServiceBinary=%12%\\bvnew.sys\n"
      "Dependencies=Serial,bvbase\n");
  // The driver's binary is not there, so it cannot start: an error the status tells.
  EXPECT_EQ(velinst({"/D:C:\\kit", "kit.inf", "/Q", "/N"}).status, 0x14);
  ASSERT_TRUE(platform::CreateStandardWindowsLayout());  // the legacy path needs the system's INF engine
  fs::copy_file(RUNDLL32_STAND_IN, platform::HostPathOf("C:\\WINDOWS\\System32\\rundll32.exe"));
  system_.put("kit/bvold.inf",
              "[Version]\nSignature=\"$Windows NT$\"\n\n[Install.nt]\nDriverVer=12/24/2003,8.10.0\n\n"
              "[Install.nt.services]\nAddService=bvold,2,OldService\n\n"
              "[OldService]\nServiceBinary=%11%\\bvold.sys\nDependencies=bvnew\n");
  velinst({"/D:C:\\kit", "bvold.inf", "Install", "nomsg"});
  const auto manager = platform::ServiceControlManager::Open(platform::kScManagerConnect);
  for (const auto& [name, dependencies] : {std::pair{"bvnew", std::vector<std::string>{"Serial", "bvbase"}},
                                           std::pair{"bvold", std::vector<std::string>{"bvnew"}}}) {
    const auto service = manager->OpenService(name, platform::kServiceQueryConfig);
    ASSERT_NE(service, nullptr) << name;
    platform::ServiceConfig config;
    ASSERT_TRUE(service->QueryConfig(config));
    EXPECT_EQ(config.dependencies, dependencies) << name;
  }
}

// The cabinet tool is placed in the Windows directory before the first
// extraction; where it cannot be, the alert says so (and the return file).
TEST_F(DamagedKitsTest, ACabinetToolThatCannotBePlacedIsAnAlert) {
  system_.put("kit/kit.cab", "MSCF");
  ASSERT_TRUE(platform::CreateStandardWindowsLayout());
  fs::create_directories(system_.host("WINDOWS/cabarc.exe"));  // a folder in the tool's place
  const ChildResult blocked = velinst({"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt", "/L:C:\\setup.log"});
  EXPECT_EQ(blocked.output.find("Brenvo Setup: Error 10080000: Cannot find necessary program CABARC.EXE!\n"), 0u)
      << blocked.output;
  EXPECT_NE(system_.contents("setup.log").find("\r\nAbout to extract missing CABARC.EXE... error!\r\n"),
            std::string::npos)
      << system_.contents("setup.log");
  EXPECT_EQ(system_.contents("ret.txt").rfind("[ReturnValues]\r\nError=0x101e0000", 0), 0u)
      << system_.contents("ret.txt");  // the INF file it would have brought is missing: the run's own result

  fs::remove(system_.host("WINDOWS/cabarc.exe"));
  velinst({"/D:C:\\kit", "kit.inf", "/Q", "/L:C:\\setup.log"});
  EXPECT_NE(system_.contents("setup.log").find("\r\nAbout to extract missing CABARC.EXE... done.\r\n"),
            std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(system_.host("WINDOWS/cabarc.exe")));
}

// A log damaged after its custom uninstall program is refused whole: the
// program never runs and nothing is removed.
TEST_F(DamagedKitsTest, RetraxRefusesADamagedLogBeforeItsCustomRunStarts) {
  system_.put("App/a.txt", "a");
  system_.put("App/cleanup.exe", "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\n");
  fs::permissions(system_.host("App/cleanup.exe"), fs::perms::owner_all);
  const std::string log = torvik_test::InstallLogWriter()
                              .customRun(u"C:\\App\\cleanup.exe", u"")
                              .file(u"C:\\App\\a.txt")
                              .file(std::u16string(260, u'x'))  // a path without its NUL
                              .bytes();
  system_.put("App/install.log", log);
  const ChildResult run = torvik_test::RunChild(system_.folder(), RETRAX_PROGRAM, {"C:\\App\\install.log", "/yes"});
  EXPECT_EQ(run.status, 255) << run.output;
  EXPECT_NE(run.output.find("Uninstall: Invalid installation log.\n"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(system_.host("App/ran.txt")));
  EXPECT_EQ(system_.contents("App/a.txt"), "a");
  EXPECT_EQ(system_.contents("App/install.log"), log);
}

// A package named "Products" that lists itself would send the legacy
// uninstall's count of installed products round for ever.
TEST_F(DamagedKitsTest, ACyclicProductRecordEndsALegacyUninstallWithACode) {
  system_.put("kit/bvold.inf",
              "[Version]\nSignature=\"$Windows NT$\"\n\n[Strings]\nStringProd=\"Old kit\"\n\n"
              "[UnInstall.nt]\nDelFiles=OldFiles\n\n[OldFiles]\nbvold.sys\n");
  system_.put("WINDOWS/SYSTEM32/bvold.sys", "driver");
  const std::string records = "SOFTWARE\\Brenvo\\Installation\\";
  for (const char* key : {"Products\\Old kit", "Packages\\Products"}) {
    ASSERT_EQ(system_.registry().SetValue(platform::RegHive::LocalMachine, records + key, "Packages",
                                          platform::RegValueData::String("Products")),
              platform::RegResult::Ok);
  }
  const ChildResult run = velinst({"/D:C:\\kit", "bvold.inf", "UnInstall", "nomsg", "/F:C:\\ret.txt"});
  EXPECT_EQ(run.status, 0x13) << run.output;
  EXPECT_EQ(system_.contents("ret.txt"),
            "[ReturnValues]\r\nError=0x10130000\r\n"
            "Message=\"A failure occurred: The product record Installation\\Packages\\Products refers back to "
            "itself.\"\r\n\r\n");
  EXPECT_EQ(system_.contents("WINDOWS/SYSTEM32/bvold.sys"), "driver");
}

}  // namespace
