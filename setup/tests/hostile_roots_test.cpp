// The built velinst and retrax16 in a fresh Windows root ("winroot init")
// that a hostile user has prepared: symbolic links out of the root in the
// places of folders, files and temporary files, and a second install running
// at the same time. Nothing outside the root may change; what is refused is
// an error that names the path; two installs both end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <velinst/cabinet.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_in_use.h"
#include "platform/pending_file_operations.h"
#include "platform/system_restart.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"
#include "support/child_program.h"
#include "support/file_bytes.h"
#include "support/install_log_writer.h"
#include "support/temp_folder.h"
#include "platform/tests/windows_system_for_test.h"

namespace {

namespace fs = std::filesystem;
using platform::RegHive;
using torvik_test::ChildResult;

constexpr const char* kLinkRefused = "leads out of the Windows root through a symbolic link, not written!)";

class HostileRootsTest : public ::testing::Test {
 protected:
  HostileRootsTest() {
    const ChildResult init = torvik_test::RunChild(system_.folder(), WINROOT_PROGRAM, {"init"});
    EXPECT_EQ(init.status, 0) << init.output;
    std::ofstream(canary_.path() / "a.txt") << "outside a";
    fs::permissions(canary_.path() / "a.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directories(canary_.path() / "sub");
    before_ = canary();
  }

  ChildResult velinst(const std::vector<std::string>& arguments) {
    return torvik_test::RunChild(system_.folder(), VELINST_PROGRAM, arguments);
  }
  ChildResult install(const std::string& inf) {
    system_.put("kit/kit.inf", inf);
    return velinst({"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt", "/L:C:\\setup.log"});
  }

  // A folder below drive C that is a link to the canary folder outside the root.
  void linkOut(const std::string& belowC) const {
    fs::create_directories(system_.host(belowC).parent_path());
    fs::create_directory_symlink(canary_.path(), system_.host(belowC));
  }

  // Every entry of the canary folder with its bytes and mode ("/" for a folder).
  std::map<std::string, std::string> canary() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(canary_.path())) {
      const std::string name = fs::relative(entry.path(), canary_.path()).string();
      struct stat info{};
      lstat(entry.path().c_str(), &info);
      found[name] = (entry.is_directory() ? std::string("/") : torvik_test::FileBytes(entry.path().string())) + " " +
                    std::to_string(info.st_mode & 07777);
    }
    return found;
  }

  // The canary folder as a path of drive C through a link to "/".
  std::string canaryThroughTop() const {
    fs::create_directory_symlink("/", system_.host("Top"));
    std::string path = "C:\\Top" + canary_.path().string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }

  std::string log() const { return system_.contents("setup.log"); }

  platform::WindowsSystemForTest system_;
  torvik_test::TempFolder canary_{"velinst-canary"};
  std::map<std::string, std::string> before_;
};

// New names of RenFiles through a linked folder: absolute, and relative with
// "..". The outside file keeps its bytes, nothing is made outside, and the
// files to rename stay where they were.
TEST_F(HostileRootsTest, ARenameNeverFollowsALinkInItsNewName) {
  linkOut("App");
  fs::create_directories(system_.host("Kept"));
  fs::create_directory_symlink(system_.host("Kept"), system_.host("InLink"));
  for (const char* name : {"m", "n", "o"}) system_.put(std::string("Work/") + name + ".txt", name);
  const ChildResult run = install(
      "[Version]\nBvVersion=8\n\n[Install]\nRenFiles=Renamed\n\n[DestinationDirs]\nRenamed=C:\\Work\n\n"
      "[Renamed]\nC:\\App\\a.txt,m.txt\n..\\App\\new.txt,n.txt\nC:\\InLink\\o.txt,o.txt\n");
  SCOPED_TRACE(log());
  EXPECT_EQ(run.status, 0x18) << run.output;  // the refusals' code, as in the return file
  EXPECT_EQ(canary(), before_);
  for (const char* name : {"m", "n", "o"}) EXPECT_EQ(system_.contents(std::string("Work/") + name + ".txt"), name);
  // No rename goes through a link at all, even one that stays in the root.
  EXPECT_TRUE(fs::is_empty(system_.host("Kept")));
  EXPECT_NE(log().find("Error 10180000: Cannot rename file 'C:\\Work\\m.txt'."), std::string::npos);
  EXPECT_NE(log().find("Error 10180000: Cannot rename file 'C:\\Work\\n.txt'."), std::string::npos);
  EXPECT_NE(system_.contents("ret.txt").find("Error=0x10180000"), std::string::npos) << system_.contents("ret.txt");
}

// CopyFiles into a linked folder, onto a file link, a copy mask into a
// linked folder, a copy through a link to "/" and a shell link into a linked
// folder: each is refused with the path in the log, and the outside folder
// keeps its files, bytes and modes.
TEST_F(HostileRootsTest, ACopyNeverWritesThroughALinkOutOfTheRoot) {
  linkOut("App");
  fs::create_directories(system_.host("Real"));
  fs::create_symlink(canary_.path() / "a.txt", system_.host("Real/linked.txt"));
  const std::string top = canaryThroughTop();
  system_.put("kit/data.cab",
              velinst::StoredCabinetBytes({{"f.txt", "f"}, {"g.txt", "g"}, {"one.msk", "1"}, {"two.msk", "2"}}));
  const ChildResult run = install(
      "[Version]\nBvVersion=8\n\n[Install]\nCopyFiles=Linked,OntoLink,Masked,Top\nAddLink=Links\n\n"
      "[DestinationDirs]\nLinked=C:\\App\nOntoLink=C:\\Real\nMasked=C:\\App\\sub\nTop=" + top +
      "\n\n[SourceDisksNames]\n1=one,data.cab,\n\n"
      "[Linked]\nf.txt\n\n[OntoLink]\nlinked.txt,f.txt\n\n[Masked]\n*.msk\n\n[Top]\ng.txt\n\n"
      "[Links]\nf.txt,C:\\App\\sub,,,Shortcut,\n");
  SCOPED_TRACE(log());
  EXPECT_EQ(run.status, 0x18) << run.output;  // the refusals' code, as in the return file
  EXPECT_EQ(canary(), before_);
  for (const std::string& path : {std::string("C:\\App\\f.txt"), std::string("C:\\Real\\linked.txt"),
                                  std::string("C:\\App\\sub\\one.msk"), std::string("C:\\App\\sub\\two.msk"),
                                  top + "\\g.txt"}) {
    EXPECT_NE(log().find("(Path '" + path + "' " + kLinkRefused), std::string::npos) << path;
    EXPECT_NE(log().find("Cannot install file '" + path + "'."), std::string::npos) << path;
  }
  EXPECT_NE(log().find("(Path 'C:\\App\\sub\\Shortcut.lnk' " + std::string(kLinkRefused)), std::string::npos);
  EXPECT_NE(log().find("Error 10180000: Cannot create link '"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(system_.host("Real/linked.txt")));
}

// The system's temporary folder a link out of the root: no cabinet is
// extracted there, no temporary folder is made there and no copy of a file
// in use waits there for the restart; the log names the path refused.
// Without the link the cabinet's folder goes after the run.
TEST_F(HostileRootsTest, NoTemporaryFolderIsMadeThroughALinkOutOfTheRoot) {
  const std::string inf = "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
                          "[Install]\nCopyFiles=Files\n\n[Files]\napp.txt\n";
  system_.put("kit/kit.cab", velinst::StoredCabinetBytes({{"kit.inf", inf}, {"app.txt", "app"}}));
  const ChildResult plain = velinst({"/D:C:\\kit", "/Q", "/F:C:\\ret.txt"});
  EXPECT_EQ(plain.status, 0) << plain.output;
  EXPECT_EQ(system_.contents("App/app.txt"), "app");
  EXPECT_TRUE(fs::is_empty(system_.host("WINDOWS/TEMP")));
  fs::remove_all(system_.host("App"));

  fs::remove(system_.host("WINDOWS/TEMP"));
  linkOut("WINDOWS/TEMP");
  const ChildResult run = velinst({"/D:C:\\kit", "/Q", "/F:C:\\ret.txt", "/L:C:\\setup.log"});
  SCOPED_TRACE(log());
  EXPECT_EQ(canary(), before_) << run.output;
  EXPECT_NE(log().find("(Path 'C:\\WINDOWS\\TEMP\\BV_"), std::string::npos);
  EXPECT_NE(log().find(kLinkRefused), std::string::npos);
  EXPECT_NE(system_.contents("ret.txt").find("Error=0x"), std::string::npos);
  EXPECT_EQ(system_.contents("ret.txt").find("Error=0x00000000"), std::string::npos) << system_.contents("ret.txt");

  // A file in use waits for the restart in the temporary folder: not there.
  system_.put("kit/app.txt", "new app");
  system_.put("App/app.txt", "app");
  platform::WindowsFileHold hold("C:\\App\\app.txt");
  ASSERT_TRUE(hold.held());
  const ChildResult held = install(inf);
  EXPECT_EQ(canary(), before_) << held.output;
  EXPECT_NE(log().find("(Path 'C:\\WINDOWS\\TEMP\\BV_"), std::string::npos);
  EXPECT_NE(log().find("Cannot install file 'C:\\App\\app.txt'."), std::string::npos);
  EXPECT_TRUE(platform::PendingFileOperations().empty());
  EXPECT_EQ(system_.contents("App/app.txt"), "app");
}

// A link planted where the registry writes its temporary hive file: the
// next registry write neither overwrites the outside file nor turns the
// hive into a link to it.
TEST_F(HostileRootsTest, ALinkAtTheHivesTemporaryFileIsNeverFollowed) {
  const fs::path hive = system_.folder() / "HKEY_LOCAL_MACHINE.txt";
  fs::create_symlink(canary_.path() / "a.txt", hive.string() + ".tmp");
  const ChildResult run = install("[Version]\nBvVersion=8\n\n[Install]\nAddReg=Values\n\n"
                                  "[Values]\nHKLM,SOFTWARE\\Kit,Planted,0,value\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(canary(), before_);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(hive)));
  platform::RegValueData value;
  ASSERT_EQ(system_.registry().QueryValue(RegHive::LocalMachine, "SOFTWARE\\Kit", "Planted", value),
            platform::RegResult::Ok);
  EXPECT_EQ(value.AsString(), "value");
}

// Whatever lies at the names a store's file was once written under before
// it was renamed into place ("<file>.tmp": a folder, a FIFO, a second name
// of an outside file, a link out): the stores write their files anew under
// names of their own, so nothing there stops a write or is written to.
TEST_F(HostileRootsTest, NothingAtAStoresOldTemporaryNameStopsItsWrites) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> plant;
  } plants[] = {
      {"folder", [](const fs::path& place) { fs::create_directories(place); }},
      {"FIFO", [](const fs::path& place) { mkfifo(place.c_str(), 0644); }},
      {"hard link", [&](const fs::path& place) { fs::create_hard_link(canary_.path() / "a.txt", place); }},
      {"link", [&](const fs::path& place) { fs::create_symlink(canary_.path() / "a.txt", place); }},
  };
  fs::create_directories(system_.host("WINDOWS/SYSTEM32/drivers"));
  system_.put("WINDOWS/SYSTEM32/drivers/kit.sys", "driver");
  int run = 0;
  for (const auto& plant : plants) {
    SCOPED_TRACE(plant.what);
    ++run;
    for (const char* store : {"HKEY_LOCAL_MACHINE.txt.tmp", "services-state.txt.tmp"}) {
      std::error_code ignored;
      fs::remove_all(system_.folder() / store, ignored);
      plant.plant(system_.folder() / store);
    }
    const std::string name = "Kit" + std::to_string(run);
    const ChildResult result = install("[Version]\nBvVersion=8\n\n[Install]\nAddReg=Values\n\n[Values]\n"
                                       "HKLM,SOFTWARE\\Kit," + name + ",0,1\n\n[Install.services]\n"
                                       "AddService=" + name + ",0,kit.install\n\n[kit.install]\nServiceType=1\n"
                                       "StartType=2\nErrorControl=1\nServiceBinary=%12%\\kit.sys\n");
    EXPECT_EQ(result.status, 0) << result.output << log();
    platform::RegValueData value;
    EXPECT_EQ(system_.registry().QueryValue(RegHive::LocalMachine, "SOFTWARE\\Kit", name, value), platform::RegResult::Ok);
    EXPECT_EQ(canary(), before_);
  }
}

// Two installs at once, one adding many HKLM values and then an HKCU value,
// the other the mirror image: both end, with all their values.
TEST_F(HostileRootsTest, TwoInstallsChangingHivesInOppositeOrdersBothEnd) {
  const auto kit = [](const char* first, const char* second, const char* name) {
    std::string inf = "[Version]\nBvVersion=8\n\n[Install]\nAddReg=Values\n\n[Values]\n";
    for (int i = 0; i < 2000; ++i) {
      inf += std::string(first) + ",SOFTWARE\\" + name + ",V" + std::to_string(i) + ",0,1\n";
    }
    inf += std::string(second) + ",SOFTWARE\\" + name + ",Last,0,1\n";
    return inf;
  };
  system_.put("kitA/kit.inf", kit("HKLM", "HKCU", "KitA"));
  system_.put("kitB/kit.inf", kit("HKCU", "HKLM", "KitB"));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    torvik_test::StartedChild first(system_.folder(), VELINST_PROGRAM, {"/D:C:\\kitA", "kit.inf", "/Q"}, "a.txt");
    torvik_test::StartedChild second(system_.folder(), VELINST_PROGRAM, {"/D:C:\\kitB", "kit.inf", "/Q"}, "b.txt");
    for (torvik_test::StartedChild* child : {&first, &second}) {
      const auto result = child->waitFor(std::chrono::seconds(60));
      ASSERT_TRUE(result.has_value()) << "the two installs wait for each other";
      EXPECT_EQ(result->status, 0) << result->output;
    }
    platform::RegValueData value;
    const struct {
      RegHive hive;
      const char* key;
      const char* name;
    } values[] = {{RegHive::LocalMachine, "SOFTWARE\\KitA", "V1999"}, {RegHive::CurrentUser, "SOFTWARE\\KitA", "Last"},
                  {RegHive::CurrentUser, "SOFTWARE\\KitB", "V1999"}, {RegHive::LocalMachine, "SOFTWARE\\KitB", "Last"}};
    for (const auto& expected : values) {
      const platform::RegResult found = system_.registry().QueryValue(expected.hive, expected.key, expected.name, value);
      EXPECT_EQ(found, platform::RegResult::Ok) << expected.key << "\\" << expected.name;
    }
  }
}

// An overwrite of an installed file keeps its mode: nobody else may write
// it afterwards, and a read-only one only becomes writable for its owner.
TEST_F(HostileRootsTest, AReinstallKeepsTheModesOfTheFilesItOverwrites) {
  system_.put("kit/app.txt", "new");
  const std::string inf = "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
                          "[Install]\nCopyFiles=Files\n\n[Files]\napp.txt\n";
  for (const mode_t before : {0644, 0444, 0600}) {
    SCOPED_TRACE(before);
    system_.put("App/app.txt", "old");
    ASSERT_EQ(chmod(system_.host("App/app.txt").c_str(), before), 0);
    const ChildResult run = install(inf);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(system_.contents("App/app.txt"), "new");
    struct stat info{};
    ASSERT_EQ(stat(system_.host("App/app.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, before | S_IWUSR);
  }
}

// A kit file that is read-only is read-only in the root after every
// install: the replacing copy takes its write rights from the kit's file,
// the rest of its mode from the file it replaces.
TEST_F(HostileRootsTest, AReadOnlyKitFileStaysReadOnlyAfterAReinstall) {
  system_.put("kit/app.txt", "new");
  ASSERT_EQ(chmod(system_.host("kit/app.txt").c_str(), 0444), 0);
  const std::string inf = "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
                          "[Install]\nCopyFiles=Files\n\n[Files]\napp.txt\n";
  const struct {
    mode_t before;  // 0: no file yet
    mode_t after;
  } cases[] = {{0, 0444}, {0444, 0444}, {0644, 0444}, {0600, 0400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    fs::remove(system_.host("App/app.txt"));
    if (c.before != 0) {
      system_.put("App/app.txt", "old");
      ASSERT_EQ(chmod(system_.host("App/app.txt").c_str(), c.before), 0);
    }
    const ChildResult run = install(inf);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(system_.contents("App/app.txt"), "new");
    struct stat info{};
    ASSERT_EQ(stat(system_.host("App/app.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.after);
  }
}

// A file of the root that is a second name (a hard link) of a file outside
// it, as in a root copied with "cp -al": CopyFiles gives the root's name the
// kit's bytes and leaves the outside file as it was, bytes and mode.
TEST_F(HostileRootsTest, ACopyOntoAHardLinkLeavesTheOutsideFileAlone) {
  fs::create_directories(system_.host("App"));
  fs::create_hard_link(canary_.path() / "a.txt", system_.host("App/app.txt"));
  system_.put("kit/app.txt", "new");
  const ChildResult run = install("[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
                                  "[Install]\nCopyFiles=Files\n\n[Files]\napp.txt\n");
  SCOPED_TRACE(log());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(canary(), before_);
  EXPECT_EQ(system_.contents("App/app.txt"), "new");
  EXPECT_EQ(fs::hard_link_count(system_.host("App/app.txt")), 1u);
}

// DelFiles meets links that lead out of the root: a file link, a dangling
// link and a folder link matched by a mask. Each is an entry of the root
// and goes at once as itself: no restart, nothing left pending, the run
// ends with 0 and "Ok.", and nothing outside changes.
TEST_F(HostileRootsTest, DeletedLinksThatLeadOutGoAtOnceWithoutARestart) {
  fs::create_directories(system_.host("App"));
  fs::create_symlink(canary_.path() / "a.txt", system_.host("App/linked.txt"));
  fs::create_symlink(canary_.path() / "gone.txt", system_.host("App/dangling.txt"));
  fs::create_directory_symlink(canary_.path() / "sub", system_.host("App/folder.dat"));
  system_.put("kit/kit.inf", "[Version]\nBvVersion=8\n\n[DestinationDirs]\nSingle=C:\\App\nMasked=C:\\App\n\n"
                             "[Uninstall]\nDelFiles=Single,Masked\n\n[Single]\nlinked.txt\ndangling.txt\n\n"
                             "[Masked]\n*.dat\n");
  const ChildResult run = velinst({"/D:C:\\kit", "kit.inf", "Uninstall", "/Q", "/F:C:\\ret.txt", "/L:C:\\setup.log"});
  SCOPED_TRACE(log());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(system_.contents("ret.txt"), "[ReturnValues]\r\nError=0x00000000\r\nMessage=\"Ok.\"\r\n\r\n");
  EXPECT_EQ(canary(), before_);
  // The emptied folder goes with its last entry.
  EXPECT_FALSE(fs::exists(system_.host("App")));
  EXPECT_TRUE(platform::SystemRestartRequests().empty());
  EXPECT_TRUE(platform::PendingFileOperations().empty());

  // A file behind a folder link out of the root is not this kit's to delete:
  // an error of the run, and it stays.
  linkOut("Out");
  system_.put("kit/kit.inf", "[Version]\nBvVersion=8\n\n[DestinationDirs]\nSingle=C:\\Out\n\n"
                             "[Uninstall]\nDelFiles=Single\n\n[Single]\na.txt\n");
  const ChildResult behind = velinst({"/D:C:\\kit", "kit.inf", "Uninstall", "/Q", "/L:C:\\setup.log"});
  EXPECT_EQ(behind.status, 0x18) << behind.output;
  EXPECT_NE(log().find("Cannot delete file 'C:\\Out\\a.txt'."), std::string::npos);
  EXPECT_EQ(canary(), before_);
}

// A run that asks for the restart while the record of restart requests is
// a link out of the root (to a file, to nothing) or a second name of an
// outside file: the request goes into a file of the root's own, and the
// outside file keeps its bytes and mode; nothing is made where a link points.
TEST_F(HostileRootsTest, ARestartRequestNeverWritesThroughTheRecordsPlace) {
  const fs::path record = system_.folder() / "RESTART.LOG";
  const struct {
    const char* what;
    std::function<void()> plant;
  } plants[] = {
      {"link to a file", [&] { fs::create_symlink(canary_.path() / "a.txt", record); }},
      {"dangling link", [&] { fs::create_symlink(canary_.path() / "made.txt", record); }},
      {"hard link", [&] { fs::create_hard_link(canary_.path() / "a.txt", record); }},
  };
  system_.put("kit/app.txt", "new");
  const std::string inf = "[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
                          "[Install]\nCopyFiles=Files\n\n[Files]\napp.txt\n";
  for (const auto& plant : plants) {
    SCOPED_TRACE(plant.what);
    fs::remove(record);
    plant.plant();
    system_.put("App/app.txt", "old");
    {
      // In use: the copy waits for the restart, which the quiet run asks for.
      const platform::WindowsFileHold hold("C:\\App\\app.txt");
      ASSERT_TRUE(hold.held());
      const ChildResult run = install(inf);
      EXPECT_EQ(run.status, 36) << run.output;
    }
    EXPECT_EQ(canary(), before_);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(record)));
    EXPECT_EQ(fs::hard_link_count(record), 1u);
    EXPECT_EQ(platform::SystemRestartRequests(), std::vector<std::string>{"VELINST"});
    platform::SimulateSystemRestart();
  }
}

// Links of a kit's folder that lead back into the root's own folder, to
// the registry's hive and to the record of restart requests, by an absolute
// path, by ".." and through a link to the root: CopyFiles writes through
// none of them. The hive keeps its bytes and values, no record is made,
// and each refusal names its path.
TEST_F(HostileRootsTest, ACopyNeverWritesThroughALinkIntoTheRootsOwnFiles) {
  const fs::path hive = system_.folder() / "HKEY_LOCAL_MACHINE.txt";
  const std::string hive_before = torvik_test::FileBytes(hive.string());
  fs::create_directories(system_.host("App"));
  fs::create_symlink(hive, system_.host("App/hive.txt"));
  fs::create_symlink("../../RESTART.LOG", system_.host("App/record.txt"));
  fs::create_directory_symlink(system_.folder(), system_.host("Root"));
  for (const char* name : {"hive.txt", "record.txt", "HKEY_LOCAL_MACHINE.txt"}) system_.put(std::string("kit/") + name, "kit");
  const ChildResult run = install("[Version]\nBvVersion=8\n\n[DestinationDirs]\nApp=C:\\App\nRoot=C:\\Root\n\n"
                                  "[Install]\nCopyFiles=App,Root\n\n[App]\nhive.txt\nrecord.txt\n\n"
                                  "[Root]\nHKEY_LOCAL_MACHINE.txt\n");
  SCOPED_TRACE(log());
  EXPECT_EQ(run.status, 0x18) << run.output;  // the refusals' code, as in the return file
  EXPECT_EQ(torvik_test::FileBytes(hive.string()), hive_before);
  EXPECT_FALSE(fs::exists(system_.folder() / "RESTART.LOG"));
  platform::RegValueData value;
  EXPECT_EQ(system_.registry().QueryValue(RegHive::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion",
                                          "ProgramFilesDir", value),
            platform::RegResult::Ok);
  for (const char* path : {"C:\\App\\hive.txt", "C:\\App\\record.txt", "C:\\Root\\HKEY_LOCAL_MACHINE.txt"}) {
    EXPECT_NE(log().find("(Path '" + std::string(path) + "' " + kLinkRefused), std::string::npos) << path;
  }
}

// A dangling link in the place of the services' lock file: neither an
// install that adds a service nor "winroot services" makes a file where it
// points, and the link stays a link.
TEST_F(HostileRootsTest, ALinkAtTheServicesLockMakesNothingOutside) {
  const fs::path lock = system_.folder() / "services.lock";
  fs::create_symlink(canary_.path() / "made.lock", lock);
  install("[Version]\nBvVersion=8\n\n[Install]\nCopyFiles=None\n\n[Install.services]\n"
          "AddService=Kit,0,kit.install\n\n[kit.install]\nServiceType=1\nStartType=3\nErrorControl=1\n"
          "ServiceBinary=%12%\\kit.sys\n");
  torvik_test::RunChild(system_.folder(), WINROOT_PROGRAM, {"services"});
  EXPECT_EQ(canary(), before_);
  EXPECT_TRUE(fs::is_symlink(lock));
}

// The log and the return file as links out of the root, to a file or to
// nothing, or as second names of an outside file: neither is written
// through; a second name becomes a file of the root's own with the run's text.
TEST_F(HostileRootsTest, TheLogAndTheReturnFileNeverWriteThroughTheirPlaces) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> plant;
    bool written;  // the run's text lands in the root's own file
  } plants[] = {
      {"link to a file", [&](const fs::path& place) { fs::create_symlink(canary_.path() / "a.txt", place); }, false},
      {"dangling link", [&](const fs::path& place) { fs::create_symlink(canary_.path() / "made.txt", place); }, false},
      {"hard link", [&](const fs::path& place) { fs::create_hard_link(canary_.path() / "a.txt", place); }, true},
  };
  for (const auto& plant : plants) {
    SCOPED_TRACE(plant.what);
    for (const char* name : {"setup.log", "ret.txt"}) {
      fs::remove(system_.host(name));
      plant.plant(system_.host(name));
    }
    const ChildResult run = install("[Version]\nBvVersion=8\n\n[Install]\nAddReg=Values\n\n"
                                    "[Values]\nHKLM,SOFTWARE\\Kit,Value,0,1\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(canary(), before_);
    if (plant.written) {
      EXPECT_NE(log().find("Brenvo Setup"), std::string::npos);
      EXPECT_EQ(system_.contents("ret.txt"), "[ReturnValues]\r\nError=0x00000000\r\nMessage=\"Ok.\"\r\n\r\n");
      EXPECT_EQ(fs::hard_link_count(system_.host("ret.txt")), 1u);
    }
  }
}

// Whether the process holds the file open (a descriptor of its that names it).
bool holdsOpen(pid_t pid, const fs::path& file) {
  std::error_code error;
  for (auto entry = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
       !error && entry != fs::directory_iterator(); entry.increment(error)) {
    std::error_code unreadable;
    if (fs::read_symlink(entry->path(), unreadable) == file) return true;
  }
  return false;
}

bool within(std::chrono::seconds limit, const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A store's lock file with a second name outside the root (a hard link, as
// a root copied with "cp -al" has one), held through that name by another
// program: velinst meets it as it meets a holder of the root's name. It
// waits no longer than the lock wait's limit, then ends with the lock's
// error (0x102105b4, status 33) in its return file, its log and its output,
// which name the lock and its holder, having written nothing it guards;
// once the holder lets go, the same install runs whole. The lock file keeps
// both names and its bytes. The settings' hive is read before the run
// withdraws its return file: a run killed in that wait leaves no earlier
// run's "Ok." there.
TEST_F(HostileRootsTest, ALockHeldThroughASecondNameHoldsVelinstBackForALimitedWait) {
  const torvik_test::TempFolder elsewhere("velinst-second-names");
  const std::string head = "[Version]\nBvVersion=8\n\n[Install]\n";
  const struct {
    const char* lock;
    std::string kit;  // the install that takes the lock, with %d for a name of each run's own
  } locks[] = {
      {"HKEY_LOCAL_MACHINE.lock", head + "AddReg=Values\n\n[Values]\nHKLM,SOFTWARE\\Kit,Value%d,0,1\n"},
      {"HKEY_CURRENT_USER.lock", head + "AddReg=Values\n\n[Values]\nHKCU,SOFTWARE\\Kit,Value%d,0,1\n"},
      {"services.lock", head + "CopyFiles=None\n\n[Install.services]\nAddService=Kit%d,0,kit.install\n\n"
                               "[kit.install]\nServiceType=1\nStartType=3\nErrorControl=1\nServiceBinary=%12%\\kit.sys\n"},
  };
  fs::create_directories(system_.host("WINDOWS/SYSTEM32/drivers"));
  system_.put("WINDOWS/SYSTEM32/drivers/kit.sys", "driver");
  for (const auto& c : locks) {
    SCOPED_TRACE(c.lock);
    const auto kit = [&c](int run) {
      std::string text = c.kit;
      text.replace(text.find("%d"), 2, std::to_string(run));
      return text;
    };
    ASSERT_EQ(install(kit(1)).status, 0) << log();  // the lock file is there, and "Ok." in the return file
    const fs::path second = elsewhere.path() / c.lock;
    fs::create_hard_link(system_.folder() / c.lock, second);
    const std::string bytes = torvik_test::FileBytes(second.string());
    const int holder = open(second.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);

    const auto started = std::chrono::steady_clock::now();
    const ChildResult held = install(kit(2));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(held.status, 33) << held.output;
    const std::string named = (system_.folder() / c.lock).string() + ": held by pid " + std::to_string(getpid());
    EXPECT_NE(held.output.find(named), std::string::npos) << held.output;
    EXPECT_NE(log().find(named), std::string::npos) << log();
    EXPECT_NE(system_.contents("ret.txt").find("Error=0x102105b4"), std::string::npos) << system_.contents("ret.txt");
    EXPECT_NE(system_.contents("ret.txt").find(named), std::string::npos) << system_.contents("ret.txt");

    // Killed while it waits: the earlier run's outcome is gone already.
    close(holder);
    ASSERT_EQ(install(kit(3)).status, 0) << log();
    ASSERT_NE(system_.contents("ret.txt").find("Error=0x00000000"), std::string::npos);
    const int again = open(second.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(again, LOCK_EX), 0);
    torvik_test::StartedChild killed(system_.folder(), VELINST_PROGRAM,
                                     {"/D:C:\\kit", "kit.inf", "/Q", "/F:C:\\ret.txt"}, "killed.out");
    // Killed once it holds the lock file open, as it does while it waits.
    EXPECT_TRUE(within(std::chrono::seconds(30), [&] { return holdsOpen(killed.pid(), fs::canonical(system_.folder() / c.lock)); }));
    killed.endWith(SIGKILL);
    EXPECT_EQ(system_.contents("ret.txt").find("Error=0x00000000"), std::string::npos) << system_.contents("ret.txt");
    close(again);

    const ChildResult freed = install(kit(2));
    EXPECT_EQ(freed.status, 0) << freed.output << log();
    EXPECT_EQ(fs::hard_link_count(system_.folder() / c.lock), 2u);
    EXPECT_EQ(torvik_test::FileBytes(second.string()), bytes);
  }
  EXPECT_EQ(canary(), before_);
}

// winroot where a lock cannot be had: another program holds it (for the
// whole wait), or a folder lies in its place. Each command it takes ends
// within the wait's limit with status 1 and the lock named, never as done:
// a restart applies nothing and keeps both the pending operations and the
// restart requests for a restart that can look at them.
TEST_F(HostileRootsTest, WinrootFailsAndKeepsTheRequestsWhereALockCannotBeHad) {
  system_.put("App/gone.txt", "gone");
  ASSERT_TRUE(platform::MoveWindowsFileAtRestart("C:\\App\\gone.txt", "", false));
  ASSERT_TRUE(platform::RequestWindowsExit(platform::WindowsExit::kReboot, false));
  const struct {
    const char* lock;
    bool folder;  // a folder in its place, else a holder
    const char* command;
  } cases[] = {
      {"PendingFileRenameOperations.lock", true, "restart"},
      {"PendingFileRenameOperations.lock", false, "restart"},
      {"HKEY_LOCAL_MACHINE.lock", false, "restart"},
      {"HKEY_LOCAL_MACHINE.lock", false, "registry"},
      {"services.lock", false, "services"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " with " + c.lock + (c.folder ? " a folder" : " held"));
    const fs::path lock = system_.folder() / c.lock;
    int holder = -1;
    if (c.folder) {
      fs::remove(lock);
      fs::create_directory(lock);
    } else {
      holder = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(holder, 0);
      ASSERT_EQ(flock(holder, LOCK_EX), 0);
    }
    const auto started = std::chrono::steady_clock::now();
    const ChildResult run = torvik_test::RunChild(system_.folder(), WINROOT_PROGRAM, {c.command});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(run.status, 1) << run.output;
    if (!c.folder) {
      EXPECT_NE(run.output.find(lock.string() + ": held by pid " + std::to_string(getpid())), std::string::npos)
          << run.output;
      close(holder);
    } else {
      fs::remove(lock);
    }
    EXPECT_EQ(platform::PendingFileOperations().size(), 1u);
    EXPECT_EQ(platform::SystemRestartRequests().size(), 1u);
    EXPECT_EQ(system_.contents("App/gone.txt"), "gone");
  }
  const ChildResult restart = torvik_test::RunChild(system_.folder(), WINROOT_PROGRAM, {"restart"});
  EXPECT_EQ(restart.status, 0) << restart.output;
  EXPECT_TRUE(platform::PendingFileOperations().empty());
  EXPECT_TRUE(platform::SystemRestartRequests().empty());
  EXPECT_FALSE(fs::exists(system_.host("App/gone.txt")));
}

// The claim of a running install on its folder in TEMP, given a second name
// outside: the claim holds under whatever names it has, so the next run
// leaves the running one's folder alone; the running install ends whole.
TEST_F(HostileRootsTest, ASecondNameOnARunningInstallsClaimLeavesItsFolder) {
  const torvik_test::TempFolder elsewhere("velinst-second-names");
  const fs::path started = elsewhere.path() / "started";
  const fs::path go = elsewhere.path() / "go";
  // The kit's own program, run after the copies, waits to be let go.
  system_.put("kit/waiter.exe", "#!/bin/sh\ntouch '" + started.string() + "'\nwhile [ ! -e '" + go.string() +
                                    "' ]; do sleep 0.05; done\n");
  fs::permissions(system_.host("kit/waiter.exe"), fs::perms::owner_all);
  system_.put("kit/kit.inf", "[Version]\nBvVersion=8\n\n[Install]\nUserExec=150,C:\\kit\\waiter.exe\n");
  torvik_test::StartedChild running(system_.folder(), VELINST_PROGRAM, {"/D:C:\\kit", "kit.inf", "/Q"}, "running.out");
  ASSERT_TRUE(within(std::chrono::seconds(60), [&] { return fs::exists(started); }));
  const fs::path temp = platform::HostPathOf(platform::TempPath());
  std::vector<fs::path> claims;
  for (const auto& entry : fs::directory_iterator(temp)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("BV_") && name.ends_with(".lock")) claims.push_back(entry.path());
  }
  ASSERT_EQ(claims.size(), 1u);
  fs::path folder = claims[0];
  folder.replace_extension();
  ASSERT_TRUE(fs::is_directory(folder));
  fs::create_hard_link(claims[0], elsewhere.path() / "claim.lock");

  system_.put("other/kit.inf", "[Version]\nBvVersion=8\n\n[Install]\nAddReg=Values\n\n[Values]\nHKLM,SOFTWARE\\Kit,Other,0,1\n");
  const ChildResult next = velinst({"/D:C:\\other", "kit.inf", "/Q"});
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_TRUE(fs::is_directory(folder)) << "the next run removed the running install's folder";

  std::ofstream(go).close();
  const std::optional<ChildResult> done = running.waitFor(std::chrono::seconds(60));
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->status, 0) << done->output;
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(canary(), before_);
}

// The log (/L) held by another program (one that writes it too): it is
// never replaced, so the holder's later lines land in the file of that
// name, after the run's; nothing written before is lost.
TEST_F(HostileRootsTest, AHeldLogIsNeverReplaced) {
  system_.put("setup.log", "holder's first line\r\n");
  const int holder = open(system_.host("setup.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const ChildResult run = install("[Version]\nBvVersion=8\n\n[Install]\nAddReg=Values\n\n[Values]\nHKLM,SOFTWARE\\Kit,Value,0,1\n");
  EXPECT_EQ(run.status, 0) << run.output;
  ASSERT_EQ(write(holder, "holder's last line\r\n", 20), 20);
  close(holder);
  const std::string text = log();
  EXPECT_TRUE(text.starts_with("holder's first line\r\n")) << text;
  EXPECT_NE(text.find("Brenvo Setup"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("holder's last line\r\n")) << text;
}

// A file of a kit's copy whose target is no file it can write (here a
// FIFO), and which no program holds: the copy's error, never a wait for
// the restart (under /Q a restart would be done).
TEST_F(HostileRootsTest, ATargetThatCannotBeWrittenIsAnErrorNeverARestart) {
  fs::create_directories(system_.host("App"));
  ASSERT_EQ(mkfifo(system_.host("App/app.txt").c_str(), 0644), 0);
  system_.put("kit/app.txt", "new");
  const ChildResult run = install("[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\n\n"
                                  "[Install]\nCopyFiles=Files\n\n[Files]\napp.txt\n");
  SCOPED_TRACE(log());
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.status, 36) << run.output;
  EXPECT_NE(log().find("Cannot install file 'C:\\App\\app.txt'."), std::string::npos);
  EXPECT_TRUE(platform::SystemRestartRequests().empty());
  EXPECT_TRUE(platform::PendingFileOperations().empty());
  EXPECT_TRUE(fs::is_fifo(system_.host("App/app.txt")));
}

// A CopyFiles target name that climbs with more ".." than its folder is
// deep: as in any Windows path, ".." stops at the drive's root, so the file
// lands there, never in the root's own folder (beside the hives) nor above
// the root.
TEST_F(HostileRootsTest, DotDotInACopyTargetNameStopsAtTheDrivesRoot) {
  system_.put("kit/app.txt", "kit");
  const ChildResult run = install("[Version]\nBvVersion=8\n\n[DestinationDirs]\nDefaultDestDir=C:\\App\\Sub\n\n"
                                  "[Install]\nCopyFiles=Files\n\n[Files]\n..\\..\\..\\..\\..\\..\\climbed.txt,app.txt\n");
  SCOPED_TRACE(log());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(system_.contents("climbed.txt"), "kit");
  EXPECT_FALSE(fs::exists(system_.folder() / "climbed.txt"));
  EXPECT_FALSE(fs::exists(system_.folder().parent_path() / "climbed.txt"));
  EXPECT_EQ(canary(), before_);
}

// "winroot init" in a root whose Windows folder a hostile user made a link
// out of the root: no standard folder is made where it points.
TEST_F(HostileRootsTest, TheStandardLayoutIsNeverMadeThroughALink) {
  const torvik_test::TempFolder other("velinst-other-root");
  fs::create_directories(other.path() / "c");
  fs::create_directory_symlink(canary_.path(), other.path() / "c" / "WINDOWS");
  torvik_test::RunChild(other.path(), WINROOT_PROGRAM, {"init"});
  EXPECT_EQ(canary(), before_);
  EXPECT_TRUE(fs::is_directory(other.path() / "c" / "Program Files"));
}

// The uninstaller clears the read-only attribute of a file before removing
// it: a file of the root that is a second name of a read-only outside file
// goes, and the outside file keeps its mode.
TEST_F(HostileRootsTest, RetraxLeavesTheModeOfAnOutsideFileItsLogNamesTwice) {
  fs::create_directories(system_.host("App"));
  fs::create_hard_link(canary_.path() / "a.txt", system_.host("App/shared.txt"));
  torvik_test::InstallLogWriter writer;
  writer.file(u"C:\\App\\shared.txt");
  system_.put("Logs/install.log", writer.bytes());
  const ChildResult run = torvik_test::RunChild(system_.folder(), RETRAX_PROGRAM, {"C:\\Logs\\install.log", "/yes"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(canary(), before_);
  EXPECT_FALSE(fs::exists(system_.host("App/shared.txt")));
}

// The uninstaller's own checks, with links that stay inside the root (so
// that the refusal of writes out of the root does not stand in for them): a
// log reached through a link keeps its folder and the companion files
// beside it, and a locked file behind the link is not put off to the restart.
TEST_F(HostileRootsTest, RetraxLeavesWhatLiesBehindALinkToItsLog) {
  fs::create_directories(system_.host("Kept/Logs"));
  fs::create_directory_symlink(system_.host("Kept"), system_.host("Linked"));
  system_.put("Tools/cleanup.exe", "#!/bin/sh\nrm -f '" + system_.host("Kept/Logs/install.log").string() + "'\n");
  fs::permissions(system_.host("Tools/cleanup.exe"), fs::perms::owner_all);
  // The log alone in its folder once the custom run took it, or with the
  // companion files and a locked file of the log beside it.
  const auto uninstall = [&](bool besides) {
    torvik_test::InstallLogWriter writer;
    writer.customRun(u"C:\\Tools\\cleanup.exe", u"");
    std::optional<platform::WindowsFileHold> hold;
    if (besides) {
      for (const char* name : {"UILANG1.UDB", "UILANG2.UDB", "held.txt"}) {
        system_.put(std::string("Kept/Logs/") + name, name);
      }
      writer.file(u"C:\\Linked\\Logs\\held.txt");
      hold.emplace("C:\\Kept\\Logs\\held.txt");
      EXPECT_TRUE(hold->held());
    }
    system_.put("Kept/Logs/install.log", writer.bytes());
    return torvik_test::RunChild(system_.folder(), RETRAX_PROGRAM, {"C:\\Linked\\Logs\\install.log", "/yes"});
  };
  const ChildResult withCompanions = uninstall(true);
  EXPECT_EQ(withCompanions.status, 0) << withCompanions.output;
  EXPECT_FALSE(fs::exists(system_.host("Kept/Logs/install.log")));  // the custom run took it
  for (const char* name : {"UILANG1.UDB", "UILANG2.UDB", "held.txt"}) {
    EXPECT_TRUE(fs::exists(system_.host("Kept/Logs") / name)) << name;
  }
  EXPECT_TRUE(platform::PendingFileOperations().empty());

  fs::remove(system_.host("Kept/Logs/UILANG1.UDB"));
  fs::remove(system_.host("Kept/Logs/UILANG2.UDB"));
  fs::remove(system_.host("Kept/Logs/held.txt"));
  const ChildResult alone = uninstall(false);
  EXPECT_EQ(alone.status, 0) << alone.output;
  EXPECT_TRUE(fs::is_directory(system_.host("Kept/Logs")));
}

}  // namespace
