// Tests of the claims on run folders in TEMP: a killed run's folder is
// removed by a later run, a live run's folder and every unclaimed one stay,
// and nothing behind a symbolic link is touched.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/run_folders.h"
#include "platform/windows_path.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "windows_root_for_test.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class RunFoldersTest : public ::testing::Test {
 protected:
  RunFoldersTest() { fs::create_directories(temp()); }

  static fs::path temp() { return HostPathOf(TempPath()); }
  static std::string windowsFolder(const std::string& name) { return TempPath() + name; }
  static void makeFolder(const std::string& name) {
    fs::create_directories(temp() / name / "sub");
    std::ofstream(temp() / name / "sub" / "file.txt") << "x";
  }

  // A run that claims and makes its folder and is then killed: its lock
  // goes with the process, its claim and folder stay.
  static void killedRun(const std::string& name) {
    const pid_t child = fork();
    if (child == 0) {
      RunFolderClaim claim;
      if (!claim.Take(windowsFolder(name))) _exit(1);
      makeFolder(name);
      _exit(0);  // no destructor runs, as under kill -9
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  WindowsRootForTest root_;
};

TEST_F(RunFoldersTest, AKilledRunsFolderGoesALiveOneAndUnclaimedOnesStay) {
  killedRun("BV_DEAD");
  ASSERT_TRUE(fs::exists(temp() / "BV_DEAD" / "sub" / "file.txt"));
  ASSERT_TRUE(fs::exists(temp() / "BV_DEAD.lock"));
  RunFolderClaim live;
  ASSERT_TRUE(live.Take(windowsFolder("BV_LIVE")));
  makeFolder("BV_LIVE");
  makeFolder("BV_KEEP");  // no claim: another program's, or one that waits for a restart
  makeFolder("BV_TAKING");
  std::ofstream(temp() / "BV_TAKING.lock");  // empty: a run is taking it right now
  std::ofstream(temp() / "OTHER.lock") << "1\n";
  makeFolder("OTHER");

  EXPECT_EQ(RemoveFoldersOfDeadRuns(), 1);
  EXPECT_FALSE(fs::exists(temp() / "BV_DEAD"));
  EXPECT_FALSE(fs::exists(temp() / "BV_DEAD.lock"));
  for (const char* stays :
       {"BV_LIVE", "BV_LIVE.lock", "BV_KEEP", "BV_TAKING", "BV_TAKING.lock", "OTHER", "OTHER.lock"}) {
    EXPECT_TRUE(fs::exists(temp() / stays)) << stays;
  }
  // A live run's claim cannot be taken by a second run.
  RunFolderClaim second;
  EXPECT_FALSE(second.Take(windowsFolder("BV_LIVE")));
}

// The owner removes its folder, then its claim goes: nothing is left.
TEST_F(RunFoldersTest, AClaimGoesWithItsOwner) {
  {
    RunFolderClaim claim;
    ASSERT_TRUE(claim.Take(windowsFolder("BV_0001")));
    EXPECT_TRUE(claim.held());
    EXPECT_TRUE(fs::exists(temp() / "BV_0001.lock"));
  }
  EXPECT_FALSE(fs::exists(temp() / "BV_0001.lock"));
  // A dead run's claim without its folder is taken over by a new run.
  killedRun("BV_0002");
  fs::remove_all(temp() / "BV_0002");
  RunFolderClaim again;
  EXPECT_TRUE(again.Take(windowsFolder("BV_0002")));
  EXPECT_EQ(RemoveFoldersOfDeadRuns(), 0);
}

// Claims with a second name outside TEMP (a hard link, as a root copied
// with its links has one): a live run's claim still holds, whatever names
// it has, so its folder stays; a dead run's goes as ever; and a name whose
// file is an outside file's second name is never taken, nor written.
TEST_F(RunFoldersTest, AClaimWithASecondNameHoldsAndIsNeverWritten) {
  const torvik_test::TempFolder outside("run-folders-outside");
  RunFolderClaim live;
  ASSERT_TRUE(live.Take(windowsFolder("BV_LIVE")));
  makeFolder("BV_LIVE");
  fs::create_hard_link(temp() / "BV_LIVE.lock", outside.path() / "live.lock");
  killedRun("BV_DEAD");
  fs::create_hard_link(temp() / "BV_DEAD.lock", outside.path() / "dead.lock");
  const std::string dead = torvik_test::FileBytes((outside.path() / "dead.lock").string());
  EXPECT_EQ(RemoveFoldersOfDeadRuns(), 1);
  EXPECT_TRUE(fs::exists(temp() / "BV_LIVE" / "sub" / "file.txt"));
  EXPECT_FALSE(fs::exists(temp() / "BV_DEAD"));
  EXPECT_EQ(torvik_test::FileBytes((outside.path() / "dead.lock").string()), dead);

  std::ofstream(outside.path() / "keep.txt") << "keep";
  fs::create_hard_link(outside.path() / "keep.txt", temp() / "BV_PLANT.lock");
  RunFolderClaim planted;
  EXPECT_FALSE(planted.Take(windowsFolder("BV_PLANT")));
  EXPECT_EQ(torvik_test::FileBytes((outside.path() / "keep.txt").string()), "keep");
}

// A dead run's folder that is a link, or a TEMP that is one: the links are
// the root's entries, what they lead to stays whole.
TEST_F(RunFoldersTest, NothingBehindALinkIsRemoved) {
  const torvik_test::TempFolder outside("run-folders-outside");
  std::ofstream(outside.path() / "keep.txt") << "keep";
  killedRun("BV_LINK");
  fs::remove_all(temp() / "BV_LINK");
  fs::create_directory_symlink(outside.path(), temp() / "BV_LINK");
  EXPECT_EQ(RemoveFoldersOfDeadRuns(), 1);
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp() / "BV_LINK")));
  EXPECT_TRUE(fs::exists(outside.path() / "keep.txt"));

  // TEMP itself leads out of the root: no claim is taken, nothing is removed.
  fs::create_directories(outside.path() / "BV_AWAY");
  std::ofstream(outside.path() / "BV_AWAY.lock") << "1\n";
  fs::remove_all(temp());
  fs::create_directory_symlink(outside.path(), temp());
  EXPECT_EQ(RemoveFoldersOfDeadRuns(), 0);
  EXPECT_TRUE(fs::exists(outside.path() / "BV_AWAY"));
  RunFolderClaim claim;
  EXPECT_FALSE(claim.Take(windowsFolder("BV_NEW")));
  EXPECT_FALSE(fs::exists(outside.path() / "BV_NEW.lock"));
}

}  // namespace
}  // namespace platform
