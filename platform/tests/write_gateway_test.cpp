// Tests of the write gateway: where the walk under the Windows root leads
// (links inside the root followed, every way out refused, the root's
// boundary by whole names), and what the writes on its places leave
// outside the root: files that share an inode with an outside file, a
// folder swapped for a link after the walk, FIFOs, the longest names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "files/root_walk.h"
#include "files/write_gateway.h"
#include "platform/file_in_use.h"
#include "platform/pending_file_operations.h"
#include "platform/profile_strings.h"
#include "platform/service_manager.h"
#include "platform/program_files.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "platform/system_restart.h"
#include "platform/windows_errors.h"
#include "platform/windows_files.h"
#include "platform/windows_root.h"
#include "services/service_run_state.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "windows_root_for_test.h"
#include "support/filtered_child.h"

namespace platform {
namespace {

// The change waits while holder keeps its lock and is made once the holder
// lets it go (its descriptor closed here).
void ExpectTheChangeWaitsForTheLock(int holder, const std::function<void()>& change) {
  std::atomic<bool> changed{false};
  std::thread writer([&] {
    change();
    changed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(changed) << "the change did not wait for the lock";
  close(holder);
  writer.join();
  EXPECT_TRUE(changed);
}

namespace fs = std::filesystem;
using files::LastLink;
using files::Locate;
using files::Place;

class WriteGatewayTest : public ::testing::Test {
 protected:
  std::string Host(const std::string& below_root) const { return (root_.folder() / below_root).string(); }

  // Every entry of the outside folder with its bytes, mode, link count and
  // write time ("/" for a folder).
  std::map<std::string, std::string> Outside() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(outside_.path())) {
      struct stat info{};
      lstat(entry.path().c_str(), &info);
      found[fs::relative(entry.path(), outside_.path()).string()] =
          (S_ISDIR(info.st_mode) ? std::string("/") : torvik_test::FileBytes(entry.path().string())) + " " +
          std::to_string(info.st_mode & 07777) + " " + std::to_string(info.st_nlink) + " " +
          std::to_string(info.st_mtim.tv_sec);
    }
    return found;
  }

  // The outside file keep.txt: "keep", read-only, written long ago.
  fs::path Keep() const {
    const fs::path keep = outside_.path() / "keep.txt";
    if (!fs::exists(keep)) {
      std::ofstream(keep) << "keep";
      const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
      utimensat(AT_FDCWD, keep.c_str(), times, 0);
      fs::permissions(keep, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    return keep;
  }

  WindowsRootForTest root_;
  torvik_test::TempFolder outside_{"gateway-outside"};
};

bool SameFolder(const Place& place, const std::string& host_folder) {
  struct stat held{};
  struct stat named{};
  return place.folder.valid() && fstat(place.folder.get(), &held) == 0 && stat(host_folder.c_str(), &named) == 0 &&
         held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

// Links that stay inside the root are followed, by absolute or relative
// targets and through the root itself; a link out of the root, above it
// with "..", to nothing it can tell, or to a sibling folder whose name only
// begins with the root's is refused; a loop ends.
TEST_F(WriteGatewayTest, TheWalkFollowsLinksOnlyWhileTheyStayInsideTheRoot) {
  root_.put("real/in.txt", "in");
  const std::string sibling = root_.folder().string() + "2";  // "<root>2": no place in "<root>"
  fs::create_directories(sibling + "/c");
  fs::create_directory_symlink(Host("c/real"), Host("c/inside"));
  fs::create_directory_symlink("real", Host("c/relative"));
  fs::create_directory_symlink("../c/real", Host("c/up"));
  fs::create_directory_symlink(root_.folder(), Host("c/toroot"));
  fs::create_directory_symlink(outside_.path(), Host("c/out"));
  fs::create_directory_symlink("../../..", Host("c/above"));
  fs::create_directory_symlink(sibling + "/c", Host("c/sibling"));
  fs::create_directory_symlink("loop2", Host("c/loop1"));
  fs::create_directory_symlink("loop1", Host("c/loop2"));
  fs::create_symlink(Host("c/real/in.txt"), Host("c/real/file.lnk"));
  fs::create_symlink(Keep(), Host("c/real/out.lnk"));
  fs::create_symlink(sibling + "/c/made.txt", Host("c/real/sibling.lnk"));
  fs::create_symlink(root_.folder(), Host("c/real/root.lnk"));
  fs::create_symlink("..", Host("c/real/up.lnk"));
  fs::create_symlink(Host("store.txt"), Host("c/real/store.lnk"));
  fs::create_symlink("../../store.txt", Host("c/real/store_up.lnk"));

  const struct {
    const char* path;
    LastLink last;
    int error;
    bool crossed;
    const char* folder;  // the folder held, below the root
    const char* name;
  } cases[] = {
      {"c/real/new.txt", LastLink::kEntry, 0, false, "c/real", "new.txt"},
      {"c/inside/new.txt", LastLink::kEntry, 0, true, "c/real", "new.txt"},
      {"c/relative/new.txt", LastLink::kEntry, 0, true, "c/real", "new.txt"},
      {"c/up/new.txt", LastLink::kEntry, 0, true, "c/real", "new.txt"},
      {"c/toroot/c/real/new.txt", LastLink::kEntry, 0, true, "c/real", "new.txt"},
      {"c/real/../real/new.txt", LastLink::kEntry, 0, false, "c/real", "new.txt"},
      {"c/real/file.lnk", LastLink::kEntry, 0, false, "c/real", "file.lnk"},
      {"c/real/file.lnk", LastLink::kFollow, 0, true, "c/real", "in.txt"},
      {"c/real/out.lnk", LastLink::kEntry, 0, false, "c/real", "out.lnk"},
      {"c/out/new.txt", LastLink::kEntry, files::kLeavesRoot, true, "", ""},
      {"c/real/out.lnk", LastLink::kFollow, files::kLeavesRoot, true, "", ""},
      {"c/above/new.txt", LastLink::kEntry, files::kLeavesRoot, true, "", ""},
      {"c/../../new.txt", LastLink::kEntry, files::kLeavesRoot, false, "", ""},
      {"c/sibling/new.txt", LastLink::kEntry, files::kLeavesRoot, true, "", ""},
      {"c/real/sibling.lnk", LastLink::kFollow, files::kLeavesRoot, true, "", ""},
      {"c/real/root.lnk", LastLink::kFollow, EISDIR, true, "", ""},
      {"c/real/up.lnk", LastLink::kFollow, EISDIR, true, "", ""},
      // A drive's path never lands among the root's own files, which no
      // Windows path names; those are reached by their own paths alone.
      {"c/toroot/store.txt", LastLink::kEntry, files::kLeavesRoot, true, "", ""},
      {"c/real/store.lnk", LastLink::kFollow, files::kLeavesRoot, true, "", ""},
      {"c/real/store_up.lnk", LastLink::kFollow, files::kLeavesRoot, true, "", ""},
      {"c/real/../../store.txt", LastLink::kEntry, files::kLeavesRoot, false, "", ""},
      // The ".." rule at the root: up to the root and down again into a
      // drive stays a path in the root; a path that ends at ".." names no
      // entry to work on; a ".." above the root is refused, however the
      // path comes back down, spelt or through a link.
      {"c/../c/real/new.txt", LastLink::kEntry, 0, false, "c/real", "new.txt"},
      {"c/real/../../c/real/new.txt", LastLink::kEntry, 0, false, "c/real", "new.txt"},
      {"c/..", LastLink::kEntry, EINVAL, false, "", ""},
      {"c/real/..", LastLink::kEntry, EINVAL, false, "", ""},
      {"c/../../c/real/new.txt", LastLink::kEntry, files::kLeavesRoot, false, "", ""},
      {"c/up/../../../new.txt", LastLink::kEntry, files::kLeavesRoot, true, "", ""},
      {"store.txt", LastLink::kEntry, 0, false, "", "store.txt"},
      {"c/loop1/new.txt", LastLink::kEntry, ELOOP, true, "", ""},
      {"c/none/new.txt", LastLink::kEntry, ENOENT, false, "", ""},
      {"c/real/in.txt/new.txt", LastLink::kEntry, ENOTDIR, false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.last == LastLink::kFollow ? " followed" : ""));
    const Place place = Locate(Host(c.path), c.last);
    EXPECT_TRUE(place.below_root);
    EXPECT_EQ(place.error, c.error);
    EXPECT_EQ(place.crossed_link, c.crossed);
    if (c.error != 0) continue;
    EXPECT_TRUE(SameFolder(place, Host(c.folder)));
    EXPECT_EQ(place.name, c.name);
  }
  EXPECT_FALSE(fs::exists(sibling + "/c/made.txt"));
  fs::remove_all(sibling);
  // What the installer logs as a way out of the root: every refusal above.
  for (const char* path : {"C:\\out\\x.txt", "C:\\sibling\\x.txt", "C:\\loop1\\x.txt", "C:\\real\\out.lnk",
                           "C:\\real\\store.lnk", "C:\\toroot\\HKEY_LOCAL_MACHINE.txt"}) {
    EXPECT_TRUE(WindowsPathLeavesRoot(path)) << path;
  }
  EXPECT_FALSE(WindowsPathLeavesRoot("C:\\inside\\x.txt"));
}

// A path from outside whose ".." climbs above the file system's top stays
// there, as the system's own lookup does, and where it then comes down into
// the root it takes the root's rule: a folder link in the root that leads
// out is refused on that way too, and a plain path lands where it names.
// (An outside link with such a target is one way to spell it.)
TEST_F(WriteGatewayTest, ADotDotAboveTheTopStaysThereAndThePathTakesTheRootsRule) {
  root_.put("real/in.txt", "in");
  fs::create_directory_symlink(outside_.path(), Host("c/real/out"));
  const std::map<std::string, std::string> before = (Keep(), Outside());
  // Ten ".." more than the outside folder lies deep: past the top.
  std::string climb;
  for (const auto& part : fs::canonical(outside_.path()).relative_path()) {
    if (!part.empty()) climb += "../";
  }
  for (int extra = 0; extra < 10; ++extra) climb += "../";
  const std::string down = fs::canonical(root_.folder()).relative_path().string();
  fs::create_directory_symlink(climb + down + "/c/real", outside_.path() / "in");
  for (const std::string& path :
       {(outside_.path() / "in" / "new.txt").string(), outside_.path().string() + "/" + climb + down + "/c/real/new.txt"}) {
    SCOPED_TRACE(path);
    const Place place = Locate(path, LastLink::kEntry);
    EXPECT_TRUE(place.below_root);
    EXPECT_EQ(place.error, 0);
    EXPECT_TRUE(SameFolder(place, Host("c/real")));
    EXPECT_EQ(place.name, "new.txt");
  }
  const Place out = Locate((outside_.path() / "in" / "out" / "keep.txt").string(), LastLink::kEntry);
  EXPECT_TRUE(out.below_root);
  EXPECT_EQ(out.error, files::kLeavesRoot);
  EXPECT_EQ(files::WriteFileAtomically((outside_.path() / "in" / "out" / "keep.txt").string(), "written"),
            files::kLeavesRoot);
  EXPECT_EQ(files::WriteFileAtomically((outside_.path() / "in" / "made.txt").string(), "made"), 0);
  EXPECT_EQ(root_.contents("real/made.txt"), "made");
  fs::remove(outside_.path() / "in");
  EXPECT_EQ(Outside(), before);
}

// The root itself may be reached through a link: a link in it may name a
// place by the root's real path or by the path the root is configured as.
TEST_F(WriteGatewayTest, ARootReachedThroughALinkIsItsOwnPlaceByEitherPath) {
  root_.put("real/in.txt", "in");
  const fs::path alias = outside_.path() / "alias";
  fs::create_directory_symlink(root_.folder(), alias);
  SetWindowsRootDir(alias.string());
  fs::create_directory_symlink(Host("c/real"), Host("c/by_real_path"));
  fs::create_directory_symlink(alias / "c" / "real", Host("c/by_alias"));
  for (const char* path : {"c/by_real_path/new.txt", "c/by_alias/new.txt"}) {
    SCOPED_TRACE(path);
    const Place place = Locate((alias / path).string(), LastLink::kEntry);
    EXPECT_EQ(place.error, 0);
    EXPECT_TRUE(SameFolder(place, Host("c/real")));
  }
  EXPECT_TRUE(CopyWindowsFile("C:\\real\\in.txt", "C:\\by_alias\\copy.txt", false));
  EXPECT_EQ(root_.contents("real/copy.txt"), "in");
  SetWindowsRootDir(root_.folder().string());
}

// A file of the root that is a second name of an outside file (a hard
// link): no write, copy, mode change, time, INI entry, shell link, lock or
// restart record reaches the outside file; the root's name becomes a file
// of its own with what was written.
TEST_F(WriteGatewayTest, NoWriteGoesThroughASecondNameOfAnOutsideFile) {
  root_.put("kit/new.txt", "new");
  const auto write_through_handle = [](FileCreation creation) {
    return [creation] {
      const FileHandle file = OpenWindowsFile("C:\\shared\\name.txt", true, creation);
      const bool written = file != kNoFile && WriteWindowsFile(file, "new", 3) == 3;
      CloseWindowsFile(file);
      return written;
    };
  };
  const struct {
    const char* what;
    const char* name;      // below c/shared
    const char* contents;  // of the root's name afterwards; nullptr: the written text
    std::function<bool()> write;
  } writes[] = {
      {"write an existing file", "name.txt", "newp", write_through_handle(FileCreation::kOpenExisting)},
      {"write an opened-always file", "name.txt", "newp", write_through_handle(FileCreation::kOpenAlways)},
      {"write a created-always file", "name.txt", "new", write_through_handle(FileCreation::kCreateAlways)},
      {"copy onto it", "name.txt", "new",
       [] { return CopyWindowsFile("C:\\kit\\new.txt", "C:\\shared\\name.txt", false); }},
      {"clear read-only", "name.txt", "keep", [] { return SetWindowsFileReadOnly("C:\\shared\\name.txt", false); }},
      {"set read-only", "name.txt", "keep", [] { return SetWindowsFileReadOnly("C:\\shared\\name.txt", true); }},
      {"set its times", "name.txt", "keep",
       [] {
         const FileHandle file = OpenWindowsFile("C:\\shared\\name.txt", true, FileCreation::kOpenExisting);
         const bool set = file != kNoFile && SetWindowsFileTimes(file, 130000000000000000ull, 0);
         CloseWindowsFile(file);
         return set;
       }},
      {"INI entry", "app.ini", "keep\r\n[Main]\r\nKey=v\r\n", [] { return WriteProfileString("C:\\shared\\app.ini", "Main", "Key", "v"); }},
      {"shell link", "app.lnk", nullptr, [] { return SaveShellLink("C:\\shared\\app.lnk", {"C:\\app.exe", "", "App"}); }},
      {"program file appended", "name.txt", "keepnew",
       [this] {
         std::FILE* file = OpenFile(Host("c/shared/name.txt"), "ab");
         const bool written = file != nullptr && std::fputs("new", file) >= 0;
         return file != nullptr && std::fclose(file) == 0 && written;
       }},
  };
  const std::map<std::string, std::string> before = (Keep(), Outside());
  for (const auto& write : writes) {
    SCOPED_TRACE(write.what);
    const std::string name = Host(std::string("c/shared/") + write.name);
    fs::create_directories(Host("c/shared"));
    fs::remove(name);
    fs::create_hard_link(Keep(), name);
    EXPECT_TRUE(write.write());
    EXPECT_EQ(Outside(), before);
    EXPECT_EQ(fs::hard_link_count(name), 1u);
    if (write.contents != nullptr) {
      EXPECT_EQ(torvik_test::FileBytes(name), write.contents);
    }
  }

  // The stores' own files: a hive's lock (its generation count is written
  // into it) and the record of restart requests.
  fs::create_hard_link(Keep(), Host("HKEY_CURRENT_USER.lock"));
  fs::create_hard_link(Keep(), Host("RESTART.LOG"));
  RegistryStore store(root_.folder().string());
  EXPECT_EQ(store.SetValue(RegHive::CurrentUser, "Software\\Kit", "Value", RegValueData::Dword(1)), RegResult::Ok);
  EXPECT_TRUE(RequestWindowsExit(WindowsExit::kReboot, false));
  EXPECT_EQ(SystemRestartRequests().size(), 1u);
  // The lock file is never replaced: it keeps both names, and is only
  // locked; the outside file keeps its bytes, mode and time.
  EXPECT_EQ(fs::hard_link_count(Host("HKEY_CURRENT_USER.lock")), 2u);
  fs::remove(Host("HKEY_CURRENT_USER.lock"));
  EXPECT_EQ(Outside(), before);
}

// The lock files the stores and programs make in the root, each given a
// second name outside (as a hard link gives it, or a root copied with its
// links): a lock held through that name still meets every lock taken
// through the root's name, so a second writer waits; the file keeps both
// names and its bytes (a hive's count is not written while it has two).
TEST_F(WriteGatewayTest, ALockFileWithASecondNameStillLocksTheOneFile) {
  // Every lock file the code makes, found by making them.
  RegistryStore store(root_.folder().string());
  for (const RegHive hive : kAllRegHives) {
    ASSERT_EQ(store.SetValue(hive, "Software\\Kit", "Value", RegValueData::Dword(1)), RegResult::Ok);
  }
  {
    services::RunStateFile states(true);
    states.Set("Kit", kServiceRunning);
    ASSERT_EQ(states.Save(), 0);
  }
  root_.put("App/late.txt", "late");
  ASSERT_TRUE(MoveWindowsFileAtRestart("C:\\App\\late.txt", "", false));
  { const SingleInstanceGuard guard("Torvik", {}, root_.folder().string()); }
  std::vector<std::string> locks;
  for (const auto& entry : fs::directory_iterator(root_.folder())) {
    if (entry.path().extension() == ".lock") locks.push_back(entry.path().filename().string());
  }
  // The hives', the services', the pending list's and the program's.
  EXPECT_EQ(locks.size(), std::size(kAllRegHives) + 3);

  for (const std::string& name : locks) {
    SCOPED_TRACE(name);
    const fs::path second = outside_.path() / name;
    fs::create_hard_link(Host(name), second);
    const std::string bytes = torvik_test::FileBytes(second.string());
    const int holder = open(second.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    int fd = -1;
    bool writable = false;
    ASSERT_EQ(files::OpenLockFile(Locate(Host(name), LastLink::kEntry), 0600, fd, writable), 0);
    EXPECT_TRUE(writable);
    EXPECT_EQ(flock(fd, LOCK_SH | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    close(fd);
    close(holder);
    EXPECT_EQ(fs::hard_link_count(Host(name)), 2u);
    EXPECT_EQ(torvik_test::FileBytes(second.string()), bytes);
  }

  // A change of a hive waits for the holder of its lock's second name, and
  // writes no count into the file the two names share.
  const fs::path second = outside_.path() / "HKEY_LOCAL_MACHINE.lock";
  const std::string bytes = torvik_test::FileBytes(second.string());
  const int holder = open(second.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  ExpectTheChangeWaitsForTheLock(holder, [&] {
    RegistryStore other(root_.folder().string());
    EXPECT_EQ(other.SetValue(RegHive::LocalMachine, "Software\\Kit", "Value", RegValueData::Dword(2)), RegResult::Ok);
  });
  EXPECT_EQ(torvik_test::FileBytes(second.string()), bytes);
  // A program's first instance, held through its lock's second name, is the first still.
  const int program = open((outside_.path() / "torvik.lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(program, 0);
  ASSERT_EQ(flock(program, LOCK_EX), 0);
  EXPECT_FALSE(SingleInstanceGuard("Torvik", {}, root_.folder().string()).IsFirstInstance());
  close(program);
}

// A process without the right to write a lock file still locks it (to
// read), and one that may not make a missing lock file finds none: the
// stores then answer as a reader without rights is answered.
TEST_F(WriteGatewayTest, ALockFileWithoutTheRightToWriteIsOpenedToRead) {
  if (geteuid() != 0) GTEST_SKIP() << "the test takes another user's rights from the privileged one";
  std::ofstream(Host("read.lock")) << "held";
  ASSERT_EQ(chmod(Host("read.lock").c_str(), 0444), 0);
  ASSERT_EQ(chmod(root_.folder().c_str(), 0755), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    if (access(root_.folder().c_str(), X_OK) != 0) _exit(3);  // a temporary folder others cannot enter
    int fd = -1;
    bool writable = true;
    const bool read_only = files::OpenLockFile(Locate(Host("read.lock"), LastLink::kEntry), 0666, fd, writable) == 0 &&
                           !writable && flock(fd, LOCK_SH | LOCK_NB) == 0;
    int missing = -1;
    const bool none = files::OpenLockFile(Locate(Host("none.lock"), LastLink::kEntry), 0666, missing, writable) ==
                      ENOENT;
    _exit(read_only && none ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "another user cannot reach the temporary folder";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(torvik_test::FileBytes(Host("read.lock")), "held");
  EXPECT_FALSE(fs::exists(Host("none.lock")));
}

// A hive's lock file removed (or replaced) while a store keeps it open from
// an earlier call: the store's next change locks the file the name holds
// now, so it waits for another writer that locked that one.
TEST_F(WriteGatewayTest, AHiveLockFileRemovedMeanwhileIsTakenAgain) {
  RegistryStore store(root_.folder().string());
  ASSERT_EQ(store.SetValue(RegHive::LocalMachine, "Software\\Kit", "Value", RegValueData::Dword(1)), RegResult::Ok);
  fs::remove(Host("HKEY_LOCAL_MACHINE.lock"));
  int holder = -1;
  bool writable = false;
  ASSERT_EQ(files::OpenLockFile(Locate(Host("HKEY_LOCAL_MACHINE.lock"), LastLink::kEntry), 0666, holder, writable), 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  ExpectTheChangeWaitsForTheLock(holder, [&] {
    EXPECT_EQ(store.SetValue(RegHive::LocalMachine, "Software\\Kit", "Value", RegValueData::Dword(2)), RegResult::Ok);
  });
}

// While a hive's lock file has a second name no count tells its versions
// apart, so the hive is read again each time: a change that leaves the
// file's identity as it was (its inode, size and time) is seen all the same.
TEST_F(WriteGatewayTest, AHiveWhoseLockHasASecondNameIsReadAgainEachTime) {
  RegistryStore store(root_.folder().string());
  ASSERT_EQ(store.SetValue(RegHive::CurrentUser, "Software\\Kit", "Value", RegValueData::String("aaaa")), RegResult::Ok);
  fs::create_hard_link(Host("HKEY_CURRENT_USER.lock"), outside_.path() / "HKEY_CURRENT_USER.lock");
  RegValueData value;
  ASSERT_EQ(store.QueryValue(RegHive::CurrentUser, "Software\\Kit", "Value", value), RegResult::Ok);
  // Another writer's bytes in place, with the old time put back.
  const std::string hive = Host("HKEY_CURRENT_USER.txt");
  struct stat before{};
  ASSERT_EQ(stat(hive.c_str(), &before), 0);
  std::string text = torvik_test::FileBytes(hive);
  const std::size_t at = text.find("aaaa");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 4, "bbbb");
  std::ofstream(hive, std::ios::binary | std::ios::in | std::ios::out) << text;
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, hive.c_str(), times, 0), 0);
  ASSERT_EQ(store.QueryValue(RegHive::CurrentUser, "Software\\Kit", "Value", value), RegResult::Ok);
  EXPECT_EQ(value.AsString(), "bbbb");
}

// What a walk found is where the write lands, whatever the names on the way
// become afterwards: a folder swapped for a link out of the root between the
// walk and the write takes nothing out of the root.
TEST_F(WriteGatewayTest, AFolderSwappedForALinkAfterTheWalkTakesNoWriteOut) {
  fs::create_directories(Host("c/dir"));
  const Place place = Locate(Host("c/dir/x.txt"), LastLink::kEntry);
  const Place folder = Locate(Host("c/dir/made"), LastLink::kEntry);
  ASSERT_TRUE(place.ok());
  fs::rename(Host("c/dir"), Host("c/moved"));
  fs::create_directory_symlink(outside_.path(), Host("c/dir"));
  EXPECT_EQ(files::ReplaceWithBytes(place, "x", {}), 0);
  EXPECT_EQ(files::MakeFolder(folder, 0755), 0);
  EXPECT_TRUE(fs::is_empty(outside_.path()));
  EXPECT_EQ(root_.contents("moved/x.txt"), "x");
  EXPECT_TRUE(fs::is_directory(Host("c/moved/made")));
  // A later walk sees the link and refuses it.
  EXPECT_EQ(Locate(Host("c/dir/x.txt"), LastLink::kEntry).error, files::kLeavesRoot);
}

// A link planted in the place of a program's single-instance lock (in the
// root, beside the hives): nothing is made where it points.
TEST_F(WriteGatewayTest, ALinkAtASingleInstanceLockMakesNothingOutside) {
  fs::create_symlink(outside_.path() / "made.lock", Host("torvik.lock"));
  { const SingleInstanceGuard guard("Torvik", {}, root_.folder().string()); }
  EXPECT_TRUE(fs::is_empty(outside_.path()));
  EXPECT_TRUE(fs::is_symlink(Host("torvik.lock")));
}

// A root removed and made anew under the same path is the root the next
// write finds, not the folder that was removed.
TEST_F(WriteGatewayTest, ARootMadeAnewIsTheOneWrittenTo) {
  root_.put("kit/new.txt", "new");
  EXPECT_TRUE(CopyWindowsFile("C:\\kit\\new.txt", "C:\\first.txt", false));
  fs::remove_all(root_.folder());
  fs::create_directories(Host("c/kit"));
  root_.put("kit/new.txt", "again");
  EXPECT_TRUE(CopyWindowsFile("C:\\kit\\new.txt", "C:\\second.txt", false));
  EXPECT_EQ(root_.contents("second.txt"), "again");
}

// A root moved away while a program runs, and another put in its place (a
// root restored from a copy): the next write lands in the root the path now
// names, never in the folder that was moved away, which is no root any more.
TEST_F(WriteGatewayTest, ARootMovedAwayIsNeverWrittenToAgain) {
  root_.put("kit/new.txt", "new");
  EXPECT_TRUE(CopyWindowsFile("C:\\kit\\new.txt", "C:\\first.txt", false));
  const fs::path moved = outside_.path() / "moved";
  fs::rename(root_.folder(), moved);
  fs::create_directories(Host("c/kit"));
  root_.put("kit/new.txt", "again");
  EXPECT_TRUE(CopyWindowsFile("C:\\kit\\new.txt", "C:\\second.txt", false));
  EXPECT_EQ(root_.contents("second.txt"), "again");
  EXPECT_FALSE(fs::exists(moved / "c" / "second.txt"));
}

// A file another program holds is never replaced by a new one: a holder
// (a program writing its log) would go on writing to a file nobody sees
// any more. Create-always is refused as Windows refuses it (a sharing
// violation); every other way to open it opens the file that is held.
TEST_F(WriteGatewayTest, AFileAnotherProgramHoldsIsNeverReplacedByAnOpen) {
  const struct {
    FileCreation creation;
    bool opens;
  } opens[] = {{FileCreation::kOpenExisting, true},
               {FileCreation::kOpenAlways, true},
               {FileCreation::kCreateAlways, false},
               {FileCreation::kCreateNew, false}};
  for (const auto& open_as : opens) {
    SCOPED_TRACE(static_cast<int>(open_as.creation));
    root_.put("App/held.log", "holder's first line\n");
    const WindowsFileHold hold("C:\\App\\held.log");
    ASSERT_TRUE(hold.held());
    struct stat held{};
    ASSERT_EQ(stat(Host("c/App/held.log").c_str(), &held), 0);
    const FileHandle file = OpenWindowsFile("C:\\App\\held.log", true, open_as.creation);
    EXPECT_EQ(file != kNoFile, open_as.opens);
    if (open_as.creation == FileCreation::kCreateAlways) {
      EXPECT_EQ(LastError(), kErrorSharingViolation);
    }
    CloseWindowsFile(file);
    struct stat named{};
    ASSERT_EQ(stat(Host("c/App/held.log").c_str(), &named), 0);
    EXPECT_EQ(named.st_ino, held.st_ino);
    EXPECT_EQ(root_.contents("App/held.log"), "holder's first line\n");
  }
  // A check in progress (another program asking whether the file is in
  // use, as the check's shared lock shows) holds nothing; let go, the file
  // is replaced as ever.
  const int checking = open(Host("c/App/held.log").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(checking, 0);
  ASSERT_EQ(flock(checking, LOCK_SH), 0);
  const FileHandle file = OpenWindowsFile("C:\\App\\held.log", true, FileCreation::kCreateAlways);
  close(checking);
  ASSERT_NE(file, kNoFile);
  CloseWindowsFile(file);
  EXPECT_EQ(root_.contents("App/held.log"), "");
}

// Processes that make the same missing lock file at once all open the one
// file that one of them made.
TEST_F(WriteGatewayTest, ALockFileMadeByManyAtOnceIsOneFileForAll) {
  constexpr int kOpeners = 8;
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    fs::remove(Host("race.lock"));
    std::atomic<int> ready{0};
    std::atomic<int> opened{0};
    std::vector<std::thread> openers;
    std::vector<ino_t> inodes(kOpeners);
    for (int i = 0; i < kOpeners; ++i) {
      openers.emplace_back([&, i] {
        const Place place = Locate(Host("race.lock"), LastLink::kEntry);
        ++ready;
        while (ready < kOpeners) std::this_thread::yield();
        int fd = -1;
        bool writable = false;
        if (files::OpenLockFile(place, 0600, fd, writable) != 0) return;
        struct stat info{};
        if (fstat(fd, &info) == 0) inodes[static_cast<std::size_t>(i)] = info.st_ino;
        close(fd);
        ++opened;
      });
    }
    for (std::thread& opener : openers) opener.join();
    ASSERT_EQ(opened, kOpeners);
    EXPECT_EQ(std::count(inodes.begin(), inodes.end(), inodes[0]), kOpeners);
  }
}

// A lock file's place holding something else than a file: a FIFO, a folder,
// a link (to a file of the root, or to a device). Nothing there is opened,
// followed or waited on; the lock is refused at once and the entry stays.
TEST_F(WriteGatewayTest, ALockFilesPlaceHoldingNoFileIsNeverOpened) {
  root_.put("App/file.txt", "file");
  ASSERT_EQ(mkfifo(Host("fifo.lock").c_str(), 0644), 0);
  fs::create_directories(Host("folder.lock"));
  fs::create_symlink(Host("c/App/file.txt"), Host("file.lock"));
  fs::create_symlink("/dev/zero", Host("device.lock"));
  const struct {
    const char* name;
    int error;
  } places[] = {{"fifo.lock", EACCES}, {"folder.lock", EISDIR}, {"file.lock", ELOOP}, {"device.lock", ELOOP}};
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    struct stat before{};
    ASSERT_EQ(lstat(Host(place.name).c_str(), &before), 0);
    int fd = -1;
    bool writable = true;
    EXPECT_EQ(files::OpenLockFile(Locate(Host(place.name), LastLink::kEntry), 0600, fd, writable), place.error);
    EXPECT_EQ(fd, -1);
    EXPECT_FALSE(writable);
    struct stat after{};
    ASSERT_EQ(lstat(Host(place.name).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ((after.st_mode & S_IFMT), (before.st_mode & S_IFMT));
  }
  EXPECT_EQ(root_.contents("App/file.txt"), "file");
  // A FIFO in a store's lock place: the store answers at once, and never
  // changes what the lock guards without it.
  ASSERT_EQ(mkfifo(Host("HKEY_CURRENT_USER.lock").c_str(), 0644), 0);
  RegistryStore store(root_.folder().string());
  SetRegistry(&store);
  EXPECT_NE(store.SetValue(RegHive::CurrentUser, "Software\\Kit", "Value", RegValueData::Dword(1)), RegResult::Ok);
  EXPECT_TRUE(fs::is_fifo(Host("HKEY_CURRENT_USER.lock")));
  ASSERT_TRUE(MoveWindowsFileAtRestart("C:\\App\\file.txt", "", false));
  fs::remove(Host("PendingFileRenameOperations.lock"));
  ASSERT_EQ(mkfifo(Host("PendingFileRenameOperations.lock").c_str(), 0644), 0);
  EXPECT_FALSE(MoveWindowsFileAtRestart("C:\\App\\other.txt", "", false));
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  const PlayedFileOperations played = ApplyPendingFileOperations();
  EXPECT_FALSE(played.looked);  // could not look: that is no empty list
  EXPECT_EQ(played.error, kErrorAccessDenied);
  EXPECT_TRUE(played.applied.empty());
  EXPECT_EQ(PendingFileOperations().size(), 1u);  // the list stays as it was
  EXPECT_EQ(root_.contents("App/file.txt"), "file");
  SetRegistry(nullptr);
}

// A file rewritten in every way the gateway has (a copy onto it, an INI
// entry, create-always, made a file of its own to be written or to get
// another mode) keeps its owner and group, as Windows keeps a file's owner
// when it is overwritten: a file of another user's stays that user's.
TEST_F(WriteGatewayTest, AFileRewrittenKeepsItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only a privileged writer can give a new file another owner";
  constexpr uid_t kOwner = 4242;
  constexpr gid_t kGroup = 4343;
  root_.put("kit/new.txt", "new");
  const struct {
    const char* what;
    std::function<bool()> write;
  } writes[] = {
      {"copy onto it", [] { return CopyWindowsFile("C:\\kit\\new.txt", "C:\\App\\owned.ini", false); }},
      {"INI entry", [] { return WriteProfileString("C:\\App\\owned.ini", "Main", "Key", "v"); }},
      {"create always",
       [] {
         const FileHandle file = OpenWindowsFile("C:\\App\\owned.ini", true, FileCreation::kCreateAlways);
         CloseWindowsFile(file);
         return file != kNoFile;
       }},
      {"written whole", [] { return WriteWindowsFileWhole("C:\\App\\owned.ini", "whole"); }},
      {"a second name's file written", [] {
         const FileHandle file = OpenWindowsFile("C:\\App\\owned.ini", true, FileCreation::kOpenExisting);
         const bool written = file != kNoFile && WriteWindowsFile(file, "x", 1) == 1;
         CloseWindowsFile(file);
         return written;
       }},
      {"a second name's file made read-only", [] { return SetWindowsFileReadOnly("C:\\App\\owned.ini", true); }},
  };
  for (const auto& write : writes) {
    SCOPED_TRACE(write.what);
    const std::string path = Host("c/App/owned.ini");
    fs::remove(outside_.path() / "second.ini");
    root_.put("App/owned.ini", "[Main]\r\nKey=old\r\n");
    ASSERT_EQ(chown(path.c_str(), kOwner, kGroup), 0);
    fs::create_hard_link(path, outside_.path() / "second.ini");
    EXPECT_TRUE(write.write());
    struct stat info{};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOwner);
    EXPECT_EQ(info.st_gid, kGroup);
    EXPECT_EQ(fs::hard_link_count(path), 1u);  // each way wrote a new file
  }
}

// With new files forced under names of their own (the path of a file
// system without unnamed files), a writer killed while it copies leaves
// its new file under such a name, and the next writer in that folder takes
// it away: no stray name stays after the next run. Holds the switch itself:
// it really takes that path.
TEST_F(WriteGatewayTest, AKilledWritersNamedFileGoesWithTheNextWriter) {
  root_.put("App/app.txt", "old");
  // A large source (without blocks of its own), so that the copy is still
  // on its way when it is killed.
  const fs::path source = outside_.path() / "large.bin";
  std::ofstream(source, std::ios::binary).close();
  fs::resize_file(source, std::uintmax_t{1} << 30);
  const pid_t child = fork();
  if (child == 0) {
    setenv("TORVIK_NAMED_NEW_FILES", "1", 1);
    const int from = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    files::ReplaceWithCopy(Locate(Host("c/App/app.txt"), LastLink::kEntry), from, 0644, nullptr, false);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  const auto stray = [this] {
    for (const auto& entry : fs::directory_iterator(Host("c/App"))) {
      if (entry.path().filename().string().starts_with(".new~")) return entry.path().filename().string();
    }
    return std::string();
  };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (stray().empty() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the copy ended before its kill";
  const std::string left = stray();
  ASSERT_FALSE(left.empty()) << "the switch did not name the new file";
  EXPECT_EQ(root_.contents("App/app.txt"), "old");

  root_.put("kit/new.txt", "new");
  EXPECT_TRUE(CopyWindowsFile("C:\\kit\\new.txt", "C:\\App\\other.txt", false));
  EXPECT_EQ(stray(), "");
  EXPECT_EQ(root_.contents("App/app.txt"), "old");
  EXPECT_EQ(root_.contents("App/other.txt"), "new");
}

// A writer killed while it put a new file in place leaves it under a name
// of its own: the next write in that folder removes it, and leaves a live
// writer's file (one held locked), and every other name, alone.
TEST_F(WriteGatewayTest, AKilledWritersNewFileGoesWithTheNextWriteThere) {
  root_.put("kit/new.txt", "new");
  for (const char* name : {".new~4194304-0", ".new~4194304-1", ".new~x-1", "app.new~1-1", ".new~12"}) {
    root_.put(std::string("App/") + name, "stray");
  }
  const int live = open(Host("c/App/.new~4194304-1").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_SH), 0);  // as a writer holds its new file
  root_.put("App/app.txt", "old");
  EXPECT_TRUE(CopyWindowsFile("C:\\kit\\new.txt", "C:\\App\\app.txt", false));
  close(live);
  EXPECT_EQ(root_.contents("App/app.txt"), "new");
  EXPECT_FALSE(fs::exists(Host("c/App/.new~4194304-0")));
  for (const char* name : {".new~4194304-1", ".new~x-1", "app.new~1-1", ".new~12"}) {
    EXPECT_TRUE(fs::exists(Host(std::string("c/App/") + name))) << name;
  }
  // A new file put in place and still open is held by nobody: another
  // program may check it, and hold it.
  const FileHandle file = OpenWindowsFile("C:\\App\\app.txt", true, FileCreation::kCreateAlways);
  ASSERT_NE(file, kNoFile);
  EXPECT_FALSE(WindowsFileInUse("C:\\App\\app.txt"));
  EXPECT_TRUE(WindowsFileHold("C:\\App\\app.txt").held());
  CloseWindowsFile(file);
}

// A process keeps only the last folders it cleaned: after new files in many
// other folders, a killed writer's file left since in the first one goes
// with the next write there (and one in a folder just cleaned stays until
// the folder drops out).
TEST_F(WriteGatewayTest, AFolderCleanedLongAgoIsCleanedAgainAtItsNextWrite) {
  root_.put("kit/new.txt", "new");
  root_.put("App/app.txt", "old");
  EXPECT_TRUE(CopyWindowsFile("C:\\kit\\new.txt", "C:\\App\\app.txt", false));
  root_.put("App/.new~4194304-0", "stray");
  EXPECT_TRUE(CopyWindowsFile("C:\\kit\\new.txt", "C:\\App\\app.txt", false));
  EXPECT_TRUE(fs::exists(Host("c/App/.new~4194304-0")));
  for (int folder = 0; folder < 200; ++folder) {
    root_.put("Other" + std::to_string(folder) + "/old.txt", "old");
    const std::string path = "C:\\Other" + std::to_string(folder) + "\\old.txt";
    ASSERT_TRUE(CopyWindowsFile("C:\\kit\\new.txt", path.c_str(), false)) << path;
  }
  EXPECT_TRUE(CopyWindowsFile("C:\\kit\\new.txt", "C:\\App\\app.txt", false));
  EXPECT_FALSE(fs::exists(Host("c/App/.new~4194304-0")));
  EXPECT_EQ(root_.contents("App/app.txt"), "new");
}

// Runs check in a forked child whose system calls answer as an older kernel
// and a file system without unnamed files do: openat2 is missing (ENOSYS),
// an open with O_TMPFILE is not supported (EOPNOTSUPP). True when the check
// held there.
bool HoldsWithoutOpenat2AndUnnamedFiles(const std::function<bool()>& check) {
  return torvik_test::HoldsUnderSystemCallRules(
      {
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      },
      check);
}

// Where the kernel has no "beneath" resolution and the file system no
// unnamed files, the walk alone finds every place, by the same rules, and
// files are replaced under names of their own that none of them leaves.
TEST_F(WriteGatewayTest, TheWalkAndNamedNewFilesServeWithoutTheKernelsHelp) {
  root_.put("kit/new.txt", "new");
  root_.put("App/app.txt", "old");
  root_.put("App/.new~4194304-0", "killed writer's");
  fs::create_directory_symlink(Host("c/App"), Host("c/linked"));
  fs::create_symlink(Host("store.txt"), Host("c/App/store.lnk"));
  const std::map<std::string, std::string> before = (Keep(), Outside());
  fs::create_directory_symlink(outside_.path(), Host("c/out"));
  EXPECT_TRUE(HoldsWithoutOpenat2AndUnnamedFiles([&] {
    const Place store = Locate(Host("store.txt"), LastLink::kEntry);
    return Locate(Host("c/App/app.txt"), LastLink::kEntry).ok() && store.ok() && store.name == "store.txt" &&
           Locate(Host("c/out/x.txt"), LastLink::kEntry).error == files::kLeavesRoot &&
           Locate(Host("c/App/store.lnk"), LastLink::kFollow).error == files::kLeavesRoot &&
           CopyWindowsFile("C:\\kit\\new.txt", "C:\\linked\\app.txt", false) &&
           CopyWindowsFile("C:\\kit\\new.txt", "C:\\App\\made.txt", false) &&
           !CopyWindowsFile("C:\\kit\\new.txt", "C:\\out\\made.txt", false) &&
           RequestWindowsExit(WindowsExit::kReboot, false);
  }));
  EXPECT_EQ(Outside(), before);
  EXPECT_EQ(root_.contents("App/app.txt"), "new");
  EXPECT_EQ(root_.contents("App/made.txt"), "new");
  EXPECT_EQ(SystemRestartRequests().size(), 1u);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Host("c/App"))) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"app.txt", "made.txt", "store.lnk"}));
}

// A file rewritten as a whole (an INI file, a shell link) keeps its mode: a
// private one stays private.
TEST_F(WriteGatewayTest, AFileRewrittenWholeKeepsItsMode) {
  root_.put("App/app.ini", "[Main]\r\nKey=old\r\n");
  root_.put("App/app.lnk", "old");
  ASSERT_EQ(chmod(Host("c/App/app.ini").c_str(), 0640), 0);
  ASSERT_EQ(chmod(Host("c/App/app.lnk").c_str(), 0600), 0);
  EXPECT_TRUE(WriteProfileString("C:\\App\\app.ini", "Main", "Key", "new"));
  EXPECT_TRUE(SaveShellLink("C:\\App\\app.lnk", {"C:\\app.exe", "", "App"}));
  EXPECT_EQ(ReadProfileString("C:\\App\\app.ini", "Main", "Key"), "new");
  struct stat info{};
  ASSERT_EQ(stat(Host("c/App/app.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  ASSERT_EQ(stat(Host("c/App/app.lnk").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A link in the place of a store's own file (a hive, the services' run
// states) to a private outside file: the file is never read through it, so
// its bytes reach no file of the root (a hive's damaged copy, the states
// written back); the registry answers with an error.
TEST_F(WriteGatewayTest, AStoresFileIsNeverReadThroughALinkInItsPlace) {
  std::ofstream(outside_.path() / "secret.txt") << "4 SECRET\n";
  fs::permissions(outside_.path() / "secret.txt", fs::perms::owner_read | fs::perms::owner_write);
  const std::map<std::string, std::string> before = Outside();
  fs::create_symlink(outside_.path() / "secret.txt", Host("HKEY_CURRENT_USER.txt"));
  fs::create_symlink(outside_.path() / "secret.txt", Host("services-state.txt"));
  {
    RegistryStore store(root_.folder().string());
    EXPECT_NE(store.SetValue(RegHive::CurrentUser, "Software\\Kit", "Value", RegValueData::Dword(1)), RegResult::Ok);
  }
  {
    services::RunStateFile states(true);
    EXPECT_EQ(states.StateOf("SECRET"), kServiceStopped);
    states.Set("Kit", kServiceRunning);
    EXPECT_EQ(states.Save(), 0);
  }
  EXPECT_EQ(Outside(), before);
  // The link's place holds a file of the root's own, made anew: no mode of
  // the link's (everyone's rights) carried over.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat info{};
  ASSERT_EQ(lstat(Host("services-state.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
  for (const auto& entry : fs::recursive_directory_iterator(root_.folder())) {
    if (!fs::is_regular_file(fs::symlink_status(entry.path()))) continue;
    EXPECT_EQ(torvik_test::FileBytes(entry.path().string()).find("SECRET"), std::string::npos) << entry.path();
  }
}

// An INI file swapped again and again for a link to an outside file while
// entries are written to it: no file of the root ever holds the outside
// file's bytes (each one is looked at before the next swap replaces it).
TEST_F(WriteGatewayTest, AnIniFileSwappedForALinkNeverTakesInTheOutsideBytes) {
  std::ofstream(outside_.path() / "secret.txt") << "[Main]\r\nSECRET=1\r\n";
  // Deep down, so that a second look by the path would take its time.
  std::string deep = "App";
  for (int level = 0; level < 400; ++level) deep += "/d";
  root_.put(deep + "/app.ini", "[Main]\r\nKey=0\r\n");
  const fs::path ini = Host("c/" + deep + "/app.ini");
  const fs::path swap = Host("c/" + deep + "/swap.tmp");
  std::string windows_path = "C:\\" + deep + "\\app.ini";
  std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
  std::atomic<bool> done{false};
  std::atomic<int> leaks{0};
  std::thread swapper([&] {
    for (int round = 0; !done; ++round) {
      const int held = open(ini.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      char bytes[256] = {};
      if (held >= 0 && read(held, bytes, sizeof bytes - 1) > 0 && std::strstr(bytes, "SECRET") != nullptr) ++leaks;
      if (held >= 0) close(held);
      std::error_code ignored;
      fs::remove(swap, ignored);
      if (round % 2 == 0) {
        fs::create_symlink(outside_.path() / "secret.txt", swap, ignored);
      } else {
        std::ofstream(swap) << "[Main]\r\nKey=0\r\n";
      }
      fs::rename(swap, ini, ignored);
    }
  });
  for (int write = 0; write < 2000 && leaks == 0; ++write) {
    WriteProfileString(windows_path, "Main", "Key", std::to_string(write));
  }
  done = true;
  swapper.join();
  EXPECT_EQ(leaks, 0);
}

// The gateway's own calls keep their promises without the checks of the
// Windows calls in front of them: a rename that must not replace leaves an
// existing entry, and a file created anew in an old one's place keeps its
// mode.
TEST_F(WriteGatewayTest, ARenameThatMustNotReplaceAndANewFileInAnOldPlace) {
  root_.put("from.txt", "from");
  root_.put("to.txt", "to");
  EXPECT_EQ(files::MoveEntry(Locate(Host("c/from.txt"), LastLink::kEntry), Locate(Host("c/to.txt"), LastLink::kEntry),
                             false),
            EEXIST);
  EXPECT_EQ(root_.contents("to.txt"), "to");
  ASSERT_EQ(chmod(Host("c/to.txt").c_str(), 0640), 0);
  int fd = -1;
  ASSERT_EQ(files::OpenToWrite(Locate(Host("c/to.txt"), LastLink::kFollow), O_WRONLY | O_CREAT | O_TRUNC, 0666, fd), 0);
  close(fd);
  struct stat info{};
  ASSERT_EQ(stat(Host("c/to.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_size, 0);
}

// A FIFO in a file's place is never opened to write (an open would wait for
// a reader) nor written, nor waited on to be read: each call ends at once.
TEST_F(WriteGatewayTest, OnlyRegularFilesAreWritten) {
  root_.put("kit/new.txt", "new");
  ASSERT_EQ(mkfifo(Host("c/pipe.txt").c_str(), 0644), 0);
  EXPECT_EQ(OpenWindowsFile("C:\\pipe.txt", true, FileCreation::kOpenExisting), kNoFile);
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  EXPECT_EQ(OpenWindowsFile("C:\\pipe.txt", true, FileCreation::kOpenAlways), kNoFile);
  EXPECT_FALSE(CopyWindowsFile("C:\\kit\\new.txt", "C:\\pipe.txt", false));
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  EXPECT_FALSE(WriteProfileString("C:\\pipe.txt", "Main", "Key", "v"));
  EXPECT_EQ(ReadProfileString("C:\\pipe.txt", "Main", "Key"), std::nullopt);
  EXPECT_TRUE(fs::is_fifo(Host("c/pipe.txt")));

  // Nor is anything but a file opened to be read or copied from: a FIFO
  // (here with a writer, so that an open would not even wait), a device
  // behind a link, whose reads need never end, and a folder.
  const int writer = open(Host("c/pipe.txt").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  fs::create_symlink("/dev/null", Host("c/device.txt"));
  for (const char* path : {"C:\\pipe.txt", "C:\\device.txt", "C:\\kit"}) {
    SCOPED_TRACE(path);
    const FileHandle file = OpenWindowsFile(path, false, FileCreation::kOpenExisting);
    CloseWindowsFile(file);
    EXPECT_EQ(file, kNoFile);
    EXPECT_EQ(LastError(), kErrorAccessDenied);
    EXPECT_FALSE(CopyWindowsFile(path, "C:\\copy.txt", false));
    EXPECT_EQ(LastError(), kErrorAccessDenied);
    EXPECT_FALSE(fs::exists(Host("c/copy.txt")));
  }
  close(writer);
  // A file still opens to be read, through a link inside the root too.
  fs::create_symlink("kit/new.txt", Host("c/file.lnk"));
  const FileHandle file = OpenWindowsFile("C:\\file.lnk", false, FileCreation::kOpenExisting);
  ASSERT_NE(file, kNoFile);
  char bytes[8] = {};
  EXPECT_EQ(ReadWindowsFile(file, bytes, sizeof bytes), 3);
  CloseWindowsFile(file);
  EXPECT_EQ(std::string(bytes), "new");
}

// A handle opened only to read may lead anywhere a read may (through a link
// out of the root too): it sets no times there.
TEST_F(WriteGatewayTest, AHandleOpenedToReadSetsNoTimes) {
  const std::map<std::string, std::string> before = (Keep(), Outside());
  fs::create_symlink(Keep(), Host("c/keep.lnk"));
  const FileHandle file = OpenWindowsFile("C:\\keep.lnk", false, FileCreation::kOpenExisting);
  ASSERT_NE(file, kNoFile);
  EXPECT_FALSE(SetWindowsFileTimes(file, 130000000000000000ull, 0));
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  CloseWindowsFile(file);
  EXPECT_EQ(Outside(), before);
}

// A file whose name is as long as names go is replaced whole: the new file
// is written under a short name of its own, never "<name>.tmp".
TEST_F(WriteGatewayTest, AFileWithTheLongestNameIsReplaced) {
  const std::string name(255, 'n');
  root_.put("kit/new.txt", "new");
  root_.put(name, "old");
  EXPECT_TRUE(CopyWindowsFile("C:\\kit\\new.txt", "C:\\" + name, false));
  EXPECT_EQ(root_.contents(name), "new");
  const std::string ini = std::string(251, 'i') + ".ini";
  EXPECT_TRUE(WriteProfileString("C:\\" + ini, "Main", "Key", "v"));
  EXPECT_TRUE(WriteProfileString("C:\\" + ini, "Main", "Key", "w"));
  EXPECT_EQ(ReadProfileString("C:\\" + ini, "Main", "Key"), "w");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Host("c"))) ++entries;
  EXPECT_EQ(entries, 3u);  // kit, the long file, the INI file: no temporary file left
}

}  // namespace
}  // namespace platform
