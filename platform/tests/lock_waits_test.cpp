// Every lock of a Windows root held by another process for good: each wait
// ends within the limit, the call fails with its own error (never as done,
// never as "nothing there"), and the lock and its holder are named. A lock
// given up is not waited for again until it is had; who holds a lock is
// read from the system's list of locks.
#include "platform/lock_waits.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <utility>
#include <optional>
#include <string>
#include <thread>

#include "platform/pending_file_operations.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/windows_errors.h"
#include "support/temp_folder.h"
#include "windows_root_for_test.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Another process that holds an exclusive flock on a file until it goes.
class LockHolder {
 public:
  explicit LockHolder(const fs::path& file) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(go_), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(go_[1]);
      const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(2);
      if (write(ready[1], "x", 1) != 1) _exit(3);
      char byte = 0;
      (void)!read(go_[0], &byte, 1);  // until the test closes its end
      _exit(0);
    }
    close(ready[1]);
    close(go_[0]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1) << "the holder took no lock";
    close(ready[0]);
  }
  ~LockHolder() {
    close(go_[1]);
    waitpid(pid_, nullptr, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int go_[2] = {-1, -1};
};

// Runs call on a thread and waits at most 30 s for it: true when it ended.
// A call still waiting then is let go by release before it is joined.
bool EndsSoon(const std::function<void()>& call, const std::function<void()>& release) {
  std::promise<void> done;
  std::future<void> ended = done.get_future();
  std::thread runner([&] {
    call();
    done.set_value();
  });
  const bool soon = ended.wait_for(30s) == std::future_status::ready;
  if (!soon) release();
  runner.join();
  return soon;
}

class LockWaitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLockWaitLimit(200ms);
    ForgetLockGivenUp();
  }
  void TearDown() override {
    SetLockWaitLimit(0ms);
    ForgetLockGivenUp();
    SetRegistry(nullptr);
  }
  // The lock given up is this one, held by the holder.
  static void ExpectGivenUp(const fs::path& lock, const LockHolder& holder) {
    const std::optional<LockGivenUp> given_up = LastLockGivenUp();
    ASSERT_TRUE(given_up.has_value());
    EXPECT_EQ(given_up->path, lock.string());
    ASSERT_EQ(given_up->holders.size(), 1u);
    EXPECT_EQ(given_up->holders[0].rfind("pid " + std::to_string(holder.pid()) + " (", 0), 0u) << given_up->holders[0];
    EXPECT_EQ(given_up->Text().rfind(lock.string() + ": held by pid " + std::to_string(holder.pid()), 0), 0u);
    ForgetLockGivenUp();
  }
};

// Each hive's lock: a read and a change both end, failed with the time-out,
// and the hive keeps what it held.
TEST_F(LockWaitsTest, EveryHivesLockHeldForGoodEndsTheWaitNamingItsHolder) {
  const WindowsRootForTest root;
  RegistryStore store(root.folder().string());
  for (const RegHive hive : kAllRegHives) {
    SCOPED_TRACE(std::string(RegHiveName(hive)));
    ASSERT_EQ(store.SetValue(hive, "Software\\Kit", "Kept", RegValueData::Dword(1)), RegResult::Ok);
    const fs::path lock = root.folder() / (std::string(RegHiveName(hive)) + ".lock");
    {
      const LockHolder holder(lock);
      RegValueData value;
      testing::internal::CaptureStderr();
      EXPECT_EQ(store.QueryValue(hive, "Software\\Kit", "Kept", value), RegResult::LockTimedOut);
      EXPECT_NE(testing::internal::GetCapturedStderr().find(lock.string() + ": held by pid"), std::string::npos);
      ExpectGivenUp(lock, holder);
      SetLockWaitLimit(200ms);
      EXPECT_EQ(store.SetValue(hive, "Software\\Kit", "New", RegValueData::Dword(2)), RegResult::LockTimedOut);
    }
    RegValueData value;
    EXPECT_EQ(store.QueryValue(hive, "Software\\Kit", "Kept", value), RegResult::Ok);
    EXPECT_EQ(store.QueryValue(hive, "Software\\Kit", "New", value), RegResult::NotFound);
  }
}

// The services' run states: neither a change nor a look answers as if no
// service ran; each fails with the time-out.
TEST_F(LockWaitsTest, TheServicesLockHeldForGoodFailsEveryCallThatNeedsIt) {
  const WindowsRootForTest root;
  RegistryStore store(root.folder().string());
  SetRegistry(&store);
  const fs::path lock = root.folder() / "services.lock";
  const LockHolder holder(lock);
  const auto manager = ServiceControlManager::Open(kScManagerAllAccess);
  ASSERT_NE(manager, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(manager->Enumerate().has_value());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(LastError(), kErrorTimeout);
  ExpectGivenUp(lock, holder);
}

// The list of pending file operations: nothing is added, and a restart that
// cannot look at the list says so, applies nothing and keeps it.
TEST_F(LockWaitsTest, ThePendingListsLockHeldForGoodKeepsTheListAsItWas) {
  const WindowsRootForTest root;
  RegistryStore store(root.folder().string());
  SetRegistry(&store);
  root.put("App/a.txt", "a");
  ASSERT_TRUE(MoveWindowsFileAtRestart("C:\\App\\a.txt", "", false));
  const fs::path lock = root.folder() / "PendingFileRenameOperations.lock";
  {
    const LockHolder holder(lock);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(MoveWindowsFileAtRestart("C:\\App\\b.txt", "", false));
    EXPECT_EQ(LastError(), kErrorTimeout);
    const PlayedFileOperations played = ApplyPendingFileOperations();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(played.looked);
    EXPECT_EQ(played.error, kErrorTimeout);
    EXPECT_TRUE(played.applied.empty());
    ExpectGivenUp(lock, holder);
  }
  EXPECT_EQ(PendingFileOperations().size(), 1u);
  EXPECT_EQ(root.contents("App/a.txt"), "a");
}

// A lock given up is tried once, without waiting, by the calls after it (a
// run of calls on a lock held for good ends after one wait), until one has
// it; a later holder is then waited for again.
TEST_F(LockWaitsTest, ALockGivenUpIsNotWaitedForAgainUntilItIsHad) {
  const torvik_test::TempFolder folder("platform_lock_waits");
  RegistryStore store(folder.path().string());
  ASSERT_EQ(store.SetValue(RegHive::CurrentUser, "Software\\Kit", "Kept", RegValueData::Dword(1)), RegResult::Ok);
  const fs::path lock = folder.path() / "HKEY_CURRENT_USER.lock";
  RegValueData value;
  testing::internal::CaptureStderr();
  {
    std::optional<LockHolder> holder(std::in_place, lock);
    EXPECT_EQ(store.QueryValue(RegHive::CurrentUser, "Software\\Kit", "Kept", value), RegResult::LockTimedOut);
    // Any wait now would last an hour.
    SetLockWaitLimit(std::chrono::hours(1));
    RegResult again = RegResult::Ok;
    EXPECT_TRUE(EndsSoon([&] { again = store.QueryValue(RegHive::CurrentUser, "Software\\Kit", "Kept", value); },
                         [&] { holder.reset(); }));
    EXPECT_EQ(again, RegResult::LockTimedOut);
  }
  EXPECT_EQ(store.QueryValue(RegHive::CurrentUser, "Software\\Kit", "Kept", value), RegResult::Ok);
  SetLockWaitLimit(200ms);
  {
    const LockHolder holder(lock);
    ForgetLockGivenUp();
    EXPECT_EQ(store.QueryValue(RegHive::CurrentUser, "Software\\Kit", "Kept", value), RegResult::LockTimedOut);
    ExpectGivenUp(lock, holder);  // waited for, and given up, once more
  }
  testing::internal::GetCapturedStderr();
}

// The holders as the system lists them: only the flocks of that file, never
// a waiter's line, a POSIX lock, another file or a line that does not read.
TEST(LockHoldersTest, OnlyTheFlocksOfTheFileAreItsHolders) {
  const dev_t device = makedev(0x08, 0x1f);
  const std::string file = "08:1f:5678";
  const std::string listing =
      "1: FLOCK  ADVISORY  WRITE 1234 " + file + " 0 EOF\n"
      "1: -> FLOCK  ADVISORY  WRITE 4321 " + file + " 0 EOF\n"
      "2: POSIX  ADVISORY  WRITE 2222 " + file + " 0 EOF\n"
      "3: FLOCK  ADVISORY  READ 3333 08:1f:5679 0 EOF\n"
      "4: FLOCK  ADVISORY  READ 4444 08:20:5678 0 EOF\n"
      "5: FLOCK  ADVISORY  READ 5555 " + file + " 0 EOF\n"
      "6: FLOCK  ADVISORY  READ x " + file + " 0 EOF\n"
      "7: FLOCK  ADVISORY\n"
      "8: FLOCK  ADVISORY  READ 1234 " + file + " 0 EOF";
  EXPECT_EQ(FlockHoldersInListing(listing, device, 5678), (std::vector<pid_t>{1234, 5555}));
  EXPECT_TRUE(FlockHoldersInListing("", device, 5678).empty());
}

}  // namespace
}  // namespace platform
