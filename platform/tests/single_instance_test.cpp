// Tests of the single-instance guard: two guards in one process, and guards
// in a parent and a forked child standing for two starts of the program.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SingleInstanceTest : public ::testing::Test {
 protected:
  std::function<void()> CountRequests() {
    return [this] { ++requests_; };
  }

  torvik_test::TempFolder temp_{"platform_instance"};
  std::string folder_ = temp_.path().string();
  std::atomic<int> requests_{0};
};

// One byte through a pipe, so parent and child take their turns.
void Signal(int fd) { ASSERT_EQ(write(fd, "x", 1), 1); }
bool AwaitSignal(int fd) {
  char byte = 0;
  return read(fd, &byte, 1) == 1;
}

TEST_F(SingleInstanceTest, SecondGuardAsksTheFirstToComeToTheFront) {
  SingleInstanceGuard first("Torvik", CountRequests(), folder_);
  EXPECT_TRUE(first.IsFirstInstance());
  EXPECT_FALSE(first.RequestBringToFront(100ms));

  SingleInstanceGuard second("TORVIK", {}, folder_);
  EXPECT_FALSE(second.IsFirstInstance());
  EXPECT_TRUE(second.RequestBringToFront());
  EXPECT_TRUE(second.RequestBringToFront());
  EXPECT_EQ(requests_, 2);

  SingleInstanceGuard other_program("velinst", {}, folder_);
  EXPECT_TRUE(other_program.IsFirstInstance());
}

TEST_F(SingleInstanceTest, LockIsFreeAgainWhenTheFirstEnds) {
  {
    SingleInstanceGuard first("torvik", {}, folder_);
    ASSERT_TRUE(first.IsFirstInstance());
  }
  SingleInstanceGuard next("torvik", CountRequests(), folder_);
  EXPECT_TRUE(next.IsFirstInstance());
  SingleInstanceGuard second("torvik", {}, folder_);
  EXPECT_TRUE(second.RequestBringToFront());
  EXPECT_EQ(requests_, 1);
}

TEST_F(SingleInstanceTest, WorksInAFolderWhosePathIsTooLongForASocketAddress) {
  const std::string deep = folder_ + "/" + std::string(120, 'd');
  SingleInstanceGuard first("torvik", CountRequests(), deep);
  SingleInstanceGuard second("torvik", {}, deep);
  ASSERT_FALSE(second.IsFirstInstance());
  EXPECT_TRUE(second.RequestBringToFront());
  EXPECT_EQ(requests_, 1);
}

// A program name too long for a socket address: the guard still names the
// first instance by its lock, and a request finds no listener.
TEST_F(SingleInstanceTest, AProgramNameTooLongForASocketAddressStillGuards) {
  const std::string name(200, 'p');
  SingleInstanceGuard first(name, CountRequests(), folder_);
  EXPECT_TRUE(first.IsFirstInstance());
  SingleInstanceGuard second(name, {}, folder_);
  EXPECT_FALSE(second.IsFirstInstance());
  EXPECT_FALSE(second.RequestBringToFront(100ms));
  EXPECT_EQ(requests_, 0);
}

// A first instance that holds the lock but does not listen (yet): the
// request gives up when its time is over.
TEST_F(SingleInstanceTest, RequestWithoutAListenerTimesOut) {
  const int held = open((folder_ + "/torvik.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  SingleInstanceGuard second("torvik", {}, folder_);
  EXPECT_FALSE(second.IsFirstInstance());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(second.RequestBringToFront(100ms));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 80ms);
  close(held);
}

TEST_F(SingleInstanceTest, ForkedChildIsTheSecondInstance) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // Forked before the parent's guard starts its thread, so that the child
  // is an ordinary single-threaded process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte = 0;
    if (read(ready[0], &byte, 1) != 1) _exit(2);
    SingleInstanceGuard second("torvik", {}, folder_);
    if (second.IsFirstInstance()) _exit(3);
    _exit(second.RequestBringToFront() ? 0 : 4);
  }
  SingleInstanceGuard first("torvik", CountRequests(), folder_);
  ASSERT_TRUE(first.IsFirstInstance());
  Signal(ready[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(requests_, 1);
  close(ready[0]);
  close(ready[1]);
}

// The child is the first instance and is killed: its lock goes with it, and
// the socket it leaves behind does not stop the next first instance.
TEST_F(SingleInstanceTest, FirstInstanceThatDiesLeavesNothingInTheWay) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SingleInstanceGuard first("torvik", {}, folder_);
    if (!first.IsFirstInstance()) _exit(3);
    if (write(ready[1], "x", 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  ASSERT_TRUE(AwaitSignal(ready[0]));
  {
    SingleInstanceGuard second("torvik", {}, folder_);
    EXPECT_FALSE(second.IsFirstInstance());
    EXPECT_TRUE(second.RequestBringToFront());
  }
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(fs::exists(folder_ + "/torvik.sock"));

  SingleInstanceGuard next("torvik", CountRequests(), folder_);
  EXPECT_TRUE(next.IsFirstInstance());
  SingleInstanceGuard second("torvik", {}, folder_);
  EXPECT_TRUE(second.RequestBringToFront());
  EXPECT_EQ(requests_, 1);
  close(ready[0]);
  close(ready[1]);
}

// Whatever else lies at the lock's place (a link, dangling or to a file, a
// folder, a FIFO) is no lock another instance could hold: every guard
// refuses, says where and why, and leaves it as it is; none counts as the
// first, so no two instances run beside each other.
TEST_F(SingleInstanceTest, SomethingElseAtTheLocksPlaceIsRefusedNeverTakenForNoOtherInstance) {
  const std::string lock = folder_ + "/torvik.lock";
  const struct {
    const char* what;
    std::function<void()> lay;
  } cases[] = {
      {"a dangling link", [&] { fs::create_symlink(folder_ + "/gone", lock); }},
      {"a link to a file", [&] {
         std::ofstream(folder_ + "/other.lock") << "";
         fs::create_symlink(folder_ + "/other.lock", lock);
       }},
      {"a folder", [&] { fs::create_directory(lock); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.lay();
    const fs::file_status laid = fs::symlink_status(lock);
    SingleInstanceGuard first("torvik", CountRequests(), folder_);
    SingleInstanceGuard second("torvik", {}, folder_);
    for (const SingleInstanceGuard* guard : {&first, &second}) {
      EXPECT_TRUE(guard->Refused());
      EXPECT_FALSE(guard->IsFirstInstance());
      EXPECT_EQ(guard->RefusalKind(), InstanceLockRefusal::kNotALockFile);
      EXPECT_EQ(guard->LockPath(), lock);
      EXPECT_NE(guard->RefusalText().find(lock), std::string::npos) << guard->RefusalText();
    }
    EXPECT_EQ(fs::symlink_status(lock).type(), laid.type());
    fs::remove_all(lock);
    fs::remove(folder_ + "/other.lock");
  }
  // Once it is gone, the lock is a lock again.
  SingleInstanceGuard first("torvik", {}, folder_);
  SingleInstanceGuard second("torvik", {}, folder_);
  EXPECT_TRUE(first.IsFirstInstance());
  EXPECT_FALSE(first.Refused());
  EXPECT_FALSE(second.IsFirstInstance());
  EXPECT_FALSE(second.Refused());
}

// A root where no lock file can be made (read-only, or not this user's to
// write): a start cannot tell whether another runs, so it is refused with
// that reason, never taken for the first instance of a session of its own.
// A lock file made there before still works as the lock.
TEST_F(SingleInstanceTest, ARootWhereNoLockCanBeMadeIsRefused) {
  const auto asUserWhoMayNotWrite = [&](const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
      // The privileged user writes anywhere: another user stands for one
      // who may not write the folder.
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
      _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
  };
  ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
  const int refused = asUserWhoMayNotWrite([&] {
    SingleInstanceGuard guard("torvik", {}, folder_);
    if (!guard.Refused() || guard.IsFirstInstance()) return 1;
    if (guard.RefusalKind() != InstanceLockRefusal::kCannotBeMade) return 2;
    return guard.RefusalText().find(folder_ + "/torvik.lock: the lock file of torvik cannot be made") == 0 ? 0 : 3;
  });
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  if (refused == 90) GTEST_SKIP() << "no other user to run as";
  EXPECT_EQ(refused, 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ + "/torvik.lock")));

  // Made before the root went read-only: a lock all the same.
  { SingleInstanceGuard maker("torvik", {}, folder_); }
  ASSERT_EQ(chmod((folder_ + "/torvik.lock").c_str(), 0644), 0);
  ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
  const int first = asUserWhoMayNotWrite([&] {
    SingleInstanceGuard guard("torvik", {}, folder_);
    return guard.IsFirstInstance() && !guard.Refused() ? 0 : 1;
  });
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  EXPECT_EQ(first, 0);
}

}  // namespace
}  // namespace platform
