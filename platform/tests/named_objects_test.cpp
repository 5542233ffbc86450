// Tests of the shared kernel objects: the recursive robust mutex (abandoned by
// a thread and by a forked process, its name usable after a handle closed
// while it is held), auto- and manual-reset events with
// pulses, semaphores with their maximum, mappings seen by two processes, and
// the name removed with the last close; objects whose holders were killed
// are gone for the next one, also for a process that got a dead holder's id.
#include "platform/named_objects.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "object_namespace_for_test.h"
#include "objects/object_segment.h"
#include "platform/process_claim.h"
#include "platform/windows_errors.h"
#include "platform/windows_root.h"
#include "support/process_ids.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

class NamedObjectsTest : public ::testing::Test {
 private:
  ObjectNamespaceForTest namespace_;
};

// Without a namespace of their own, the objects are the Windows root's: a
// program with another root sees none of them (it gets a simulated machine
// of its own), one with another spelling of the same root sees them all.
TEST(NamedObjectsRootTest, ObjectsBelongToTheirWindowsRoot) {
  const torvik_test::TempFolder first{"objects-root-a"};
  const torvik_test::TempFolder second{"objects-root-b"};
  std::filesystem::create_directory_symlink(first.path(), second.path() / "same");
  SetObjectNamespace("");
  SetWindowsRootDir(first.path().string());
  const std::string first_namespace = ObjectNamespace();
  EXPECT_EQ(first_namespace.rfind("torvik-" + std::to_string(getuid()) + "-", 0), 0u) << first_namespace;
  const auto memory = FileMapping::Create("StepMemory", 64);
  ASSERT_TRUE(memory);

  SetWindowsRootDir(second.path().string());
  EXPECT_NE(ObjectNamespace(), first_namespace);
  EXPECT_EQ(FileMapping::Open("StepMemory"), nullptr);

  SetWindowsRootDir((second.path() / "same").string());
  EXPECT_EQ(ObjectNamespace(), first_namespace);
  EXPECT_NE(FileMapping::Open("StepMemory"), nullptr);
  SetWindowsRootDir("");
}

TEST_F(NamedObjectsTest, MutexIsRecursiveAndOnlyItsHolderReleasesIt) {
  auto mutex = NamedMutex::Create("Lock");
  ASSERT_TRUE(mutex);
  EXPECT_EQ(mutex->Wait(kInfiniteWait), WaitResult::kSignaled);
  EXPECT_EQ(mutex->Wait(0), WaitResult::kSignaled);
  std::thread([&] {
    EXPECT_EQ(mutex->Wait(20), WaitResult::kTimedOut);
    EXPECT_FALSE(mutex->Release());
    EXPECT_EQ(LastError(), kErrorNotOwner);
  }).join();
  EXPECT_TRUE(mutex->Release());
  std::thread([&] { EXPECT_EQ(mutex->Wait(0), WaitResult::kTimedOut); }).join();  // still held once
  EXPECT_TRUE(mutex->Release());
  std::thread([&] {
    EXPECT_EQ(mutex->Wait(0), WaitResult::kSignaled);
    EXPECT_TRUE(mutex->Release());
  }).join();
}

TEST_F(NamedObjectsTest, MutexLeftByAnEndedThreadIsAbandonedToTheNextWaiter) {
  auto mutex = NamedMutex::Create("");
  ASSERT_TRUE(mutex);
  std::thread([&] { EXPECT_EQ(mutex->Wait(kInfiniteWait), WaitResult::kSignaled); }).join();
  EXPECT_EQ(mutex->Wait(1000), WaitResult::kAbandoned);
  std::thread([&] { EXPECT_EQ(mutex->Wait(0), WaitResult::kTimedOut); }).join();  // the waiter holds it now
  EXPECT_TRUE(mutex->Release());
  EXPECT_EQ(mutex->Wait(0), WaitResult::kSignaled);
  EXPECT_TRUE(mutex->Release());
}

TEST_F(NamedObjectsTest, AHandleClosedWhileItsMutexIsHeldLeavesTheNameUsable) {
  auto held = NamedMutex::Create("Held");
  ASSERT_TRUE(held);
  EXPECT_EQ(held->Wait(kInfiniteWait), WaitResult::kSignaled);
  NamedMutex::Create("Held").reset();  // its memory stays mapped for the holder
  auto again = NamedMutex::Create("Held");  // a lock left behind by that close would block here
  ASSERT_TRUE(again);
  EXPECT_TRUE(held->Release());
}

TEST_F(NamedObjectsTest, MutexLeftByAnEndedProcessIsAbandoned) {
  auto mutex = NamedMutex::Create("Shared");
  ASSERT_TRUE(mutex);
  const int child = RunInChild([] {
    bool existed = false;
    auto own = NamedMutex::Create("Shared", &existed);
    return own && existed && own->Wait(kInfiniteWait) == WaitResult::kSignaled ? 0 : 1;
  });
  ASSERT_EQ(child, 0);
  EXPECT_EQ(mutex->Wait(1000), WaitResult::kAbandoned);
  EXPECT_TRUE(mutex->Release());
}

TEST_F(NamedObjectsTest, AutoResetEventLetsOneWaiterThroughPerSet) {
  auto event = NamedEvent::Create("Ready", false, true);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->Wait(0), WaitResult::kSignaled);
  EXPECT_EQ(event->Wait(0), WaitResult::kTimedOut);
  EXPECT_EQ(event->Wait(10), WaitResult::kTimedOut);
  std::thread waiter([&] { EXPECT_EQ(event->Wait(5000), WaitResult::kSignaled); });
  std::this_thread::sleep_for(20ms);
  auto opened = NamedEvent::Open("Ready");
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->Set());
  waiter.join();
  EXPECT_EQ(event->Wait(0), WaitResult::kTimedOut);
}

TEST_F(NamedObjectsTest, ManualResetEventStaysSetUntilReset) {
  auto event = NamedEvent::Create("Gate", true, false);
  ASSERT_TRUE(event);
  EXPECT_TRUE(event->Set());
  EXPECT_EQ(event->Wait(0), WaitResult::kSignaled);
  EXPECT_EQ(event->Wait(0), WaitResult::kSignaled);
  EXPECT_TRUE(event->Reset());
  EXPECT_EQ(event->Wait(0), WaitResult::kTimedOut);
}

// A pulse releases the threads that wait at that moment (an auto-reset
// event: one of them) and leaves the event reset for later waiters.
TEST_F(NamedObjectsTest, PulseReleasesOnlyTheCurrentWaiters) {
  for (const bool manual : {true, false}) {
    auto event = NamedEvent::Create(manual ? "Manual" : "Auto", manual, false);
    ASSERT_TRUE(event);
    EXPECT_TRUE(event->Pulse());  // nobody waits: nothing happens
    std::atomic<int> started{0};
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
      waiters.emplace_back([&] {
        ++started;
        if (event->Wait(2000) == WaitResult::kSignaled) ++released;
      });
    }
    // The pulse must find all three waiting: on a loaded machine a thread
    // can take long to get from its start into the wait.
    while (started < 3) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(event->Pulse());
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(released, manual ? 3 : 1) << (manual ? "manual" : "auto");
    EXPECT_EQ(event->Wait(0), WaitResult::kTimedOut);
  }
}

TEST_F(NamedObjectsTest, SemaphoreCountsUpToItsMaximum) {
  auto semaphore = NamedSemaphore::Create("Slots", 1, 2);
  ASSERT_TRUE(semaphore);
  EXPECT_EQ(semaphore->Wait(0), WaitResult::kSignaled);
  EXPECT_EQ(semaphore->Wait(10), WaitResult::kTimedOut);
  int32_t previous = -1;
  EXPECT_TRUE(semaphore->Release(2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(semaphore->Release(1, &previous));
  EXPECT_EQ(LastError(), kErrorTooManyPosts);
  EXPECT_EQ(previous, 2);
  // The release through a second handle comes once the waiter has taken
  // both counts (before that it would pass the maximum), however late the
  // waiter runs.
  std::atomic<bool> tookBoth{false};
  std::thread waiter([&] {
    EXPECT_EQ(semaphore->Wait(kInfiniteWait), WaitResult::kSignaled);
    EXPECT_EQ(semaphore->Wait(kInfiniteWait), WaitResult::kSignaled);
    tookBoth = true;
    EXPECT_EQ(semaphore->Wait(60000), WaitResult::kSignaled);
  });
  while (!tookBoth) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(NamedSemaphore::Open("Slots")->Release(1));
  waiter.join();
  for (const auto& [initial, maximum] : {std::pair{-1, 4}, std::pair{5, 4}, std::pair{0, 0}}) {
    EXPECT_FALSE(NamedSemaphore::Create("Bad", initial, maximum));
    EXPECT_EQ(LastError(), kErrorInvalidParameter);
  }
}

TEST_F(NamedObjectsTest, MappingIsSharedWithAForkedProcessAndKeepsItsCreatorsSize) {
  bool existed = true;
  auto mapping = FileMapping::Create("Data", 100, &existed);
  ASSERT_TRUE(mapping);
  EXPECT_FALSE(existed);
  EXPECT_EQ(mapping->Size(), 100u);
  EXPECT_EQ(static_cast<char*>(mapping->View())[99], 0);
  const int child = RunInChild([] {
    bool found = false;
    auto own = FileMapping::Create("Data", 5000, &found);
    if (!own || !found || own->Size() != 100) return 1;
    std::strcpy(static_cast<char*>(own->View()), "from the child");
    return 0;
  });
  ASSERT_EQ(child, 0);
  EXPECT_STREQ(static_cast<char*>(mapping->View()), "from the child");
}

TEST_F(NamedObjectsTest, TheLastCloseRemovesTheName) {
  const std::string long_name = "Global\\" + std::string(400, 'n') + " \xC4/%";
  auto first = NamedEvent::Create(long_name, true, true);
  auto second = NamedEvent::Open(long_name);
  ASSERT_TRUE(first && second);
  first.reset();
  EXPECT_EQ(second->Wait(0), WaitResult::kSignaled);  // alive while a handle is open
  second.reset();
  EXPECT_FALSE(NamedEvent::Open(long_name));
  EXPECT_EQ(LastError(), kErrorFileNotFound);
  bool existed = true;
  auto fresh = NamedEvent::Create(long_name, true, false, &existed);
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(existed);
  EXPECT_EQ(fresh->Wait(0), WaitResult::kTimedOut);
  EXPECT_FALSE(NamedEvent::Open(long_name + "x"));
}

// A holder of objects that is killed (SIGKILL: none of its handles is
// closed) once it has made them; the objects' names and what it wrote there.
class KilledHolder {
 public:
  // body makes the objects; the holder then waits to be killed.
  explicit KilledHolder(const std::function<void()>& body) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      body();
      (void)!write(ready[1], "r", 1);
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
  }
  // Kills it; reaped unless asked not to (a zombie still has its id).
  void Kill(bool reap = true) {
    kill(pid_, SIGKILL);
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | (reap ? 0 : WNOWAIT));
  }
  void Reap() {
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
};

std::string SegmentPath(std::string_view kind, std::string_view name) {
  return "/dev/shm" + objects::SystemObjectName(kind, name, NAME_MAX);
}

bool SegmentExists(std::string_view kind, std::string_view name) {
  struct stat info{};
  return stat(SegmentPath(kind, name).c_str(), &info) == 0;
}

// Rewrites the header's holders in place, under the object's flock.
void EditHolders(std::string_view kind, std::string_view name,
                 const std::function<void(objects::SegmentHeader&)>& edit) {
  const int fd = open(SegmentPath(kind, name).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  flock(fd, LOCK_EX);
  void* base = mmap(nullptr, objects::kSegmentHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ASSERT_NE(base, MAP_FAILED);
  edit(*static_cast<objects::SegmentHeader*>(base));
  munmap(base, objects::kSegmentHeaderBytes);
  close(fd);
}

bool AllZero(const void* bytes, uint32_t count) {
  const auto* byte = static_cast<const unsigned char*>(bytes);
  for (uint32_t i = 0; i < count; ++i) {
    if (byte[i] != 0) return false;
  }
  return true;
}

// A killed holder's objects are gone for the next process (its handles
// died with it, as on Windows): a create makes them anew, zero-filled and of
// the size asked, an open finds none; reaped or not (a zombie is no
// holder). Another process that still holds one keeps it alive.
TEST_F(NamedObjectsTest, AKilledHoldersObjectsAreNewForTheNextProcess) {
  for (const bool reaped : {true, false}) {
    KilledHolder holder([] {
      auto mapping = FileMapping::Create("Left", 64);
      std::memset(mapping->View(), 0xA5, 64);
      auto event = NamedEvent::Create("LeftSet", true, true);
      auto shared = FileMapping::Create("StillHeld", 64);
      std::memset(shared->View(), 0x5A, 64);
      mapping.release();  // never closed: the kill comes first
      event.release();
      shared.release();
    });
    auto still_held = FileMapping::Open("StillHeld");
    ASSERT_TRUE(still_held);
    holder.Kill(reaped);

    EXPECT_FALSE(NamedEvent::Open("LeftSet")) << reaped;
    EXPECT_EQ(LastError(), kErrorFileNotFound);
    EXPECT_FALSE(SegmentExists("event", "LeftSet"));
    bool existed = true;
    auto event = NamedEvent::Create("LeftSet", true, false, &existed);
    ASSERT_TRUE(event);
    EXPECT_FALSE(existed);
    EXPECT_EQ(event->Wait(0), WaitResult::kTimedOut);  // not the dead one's set event

    existed = true;
    auto mapping = FileMapping::Create("Left", 8192, &existed);
    ASSERT_TRUE(mapping);
    EXPECT_FALSE(existed);
    EXPECT_EQ(mapping->Size(), 8192u);
    EXPECT_TRUE(AllZero(mapping->View(), 8192));

    existed = false;
    auto shared = FileMapping::Create("StillHeld", 64, &existed);
    ASSERT_TRUE(shared);
    EXPECT_TRUE(existed);
    EXPECT_EQ(static_cast<unsigned char*>(shared->View())[0], 0x5A);
    if (!reaped) holder.Reap();

    // The last close of the living removes every name.
    event.reset();
    mapping.reset();
    shared.reset();
    still_held.reset();
    EXPECT_FALSE(SegmentExists("event", "LeftSet"));
    EXPECT_FALSE(SegmentExists("mapping", "Left"));
    EXPECT_FALSE(SegmentExists("mapping", "StillHeld"));
  }
}

// A process is its id and its start: a holder recorded with an id that now
// names another process (started later: the id came round) is no holder,
// whether that process is a stranger or the one that opens; a holder whose
// id and start still match lives on. Held by rewriting the recorded start,
// which needs no control of the ids.
TEST_F(NamedObjectsTest, AHolderWhoseIdCameRoundIsNoHolder) {
  KilledHolder holder([] {
    auto mapping = FileMapping::Create("Reused", 64);
    std::memset(mapping->View(), 0xA5, 64);
    mapping.release();
  });
  holder.Kill();
  const objects::ProcessIdentity self = objects::OwnProcess();
  ASSERT_NE(self.start_time, 0u) << "the system tells no start times";
  for (const pid_t now_named : {getppid(), getpid()}) {
    EditHolders("mapping", "Reused", [&](objects::SegmentHeader& header) {
      header.holders[0].process = now_named;
      header.holders[0].start_time = self.start_time + 1000;  // not the start of the process that has the id now
    });
    bool existed = true;
    auto mapping = FileMapping::Create("Reused", 4096, &existed);
    ASSERT_TRUE(mapping);
    EXPECT_FALSE(existed) << now_named;
    EXPECT_TRUE(AllZero(mapping->View(), 4096));
    std::memset(mapping->View(), 0xA5, 64);
    // Left as the killed one left it, for the next round: never closed, and
    // kept where the leak check sees it is held on purpose.
    static auto* const abandoned = new std::vector<std::unique_ptr<FileMapping>>;
    abandoned->push_back(std::move(mapping));
  }
  // The same id with the right start is a holder: the object lives on, and
  // the open counts a second handle of that process.
  bool existed = false;
  auto mapping = FileMapping::Create("Reused", 4096, &existed);
  ASSERT_TRUE(mapping);
  EXPECT_TRUE(existed);
  EditHolders("mapping", "Reused", [&](objects::SegmentHeader& header) {
    EXPECT_EQ(header.holders[0].process, self.process);
    EXPECT_EQ(header.holders[0].handles, 2u);
    header.holders[0].handles = 1;  // the handle released above goes with this one
  });
  mapping.reset();
  EXPECT_FALSE(SegmentExists("mapping", "Reused"));
}

// Where the ids can be steered (root, ns_last_pid), a process that gets a
// killed holder's own id meets none of its objects: it makes them anew, and
// its clean end leaves no name behind.
TEST_F(NamedObjectsTest, AProcessWithAKilledHoldersIdMakesItsObjectsAnew) {
  KilledHolder holder([] {
    auto mapping = FileMapping::Create("SameId", 64);
    std::memset(mapping->View(), 0xA5, 64);
    mapping.release();
  });
  holder.Kill();
  const pid_t child = torvik_test::ForkWithId(holder.pid());
  if (child == 0) {
    bool existed = true;
    auto mapping = FileMapping::Create("SameId", 4096, &existed);
    const bool fresh = mapping && !existed && mapping->Size() == 4096 && AllZero(mapping->View(), 4096);
    mapping.reset();
    _exit(fresh && !SegmentExists("mapping", "SameId") ? 0 : 1);
  }
  if (child < 0) {
    GTEST_SKIP() << "no child got the killed holder's id here; the recorded start holds it "
                    "(AHolderWhoseIdCameRoundIsNoHolder)";
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A child of fork holds a copy of its parent's handle, which the parent
// counts: the child's end of it leaves the parent's object and count alone.
TEST_F(NamedObjectsTest, AChildOfForkEndingItsCopyOfAHandleLeavesTheCountAlone) {
  auto mapping = FileMapping::Create("Parents", 64);
  ASSERT_TRUE(mapping);
  EXPECT_EQ(RunInChild([&] {
              mapping.reset();
              return 0;
            }),
            0);
  EXPECT_TRUE(FileMapping::Open("Parents"));
  mapping.reset();
  EXPECT_FALSE(SegmentExists("mapping", "Parents"));
}

// The first named object of a process in a namespace sweeps it: the names
// of objects whose holders were all killed go (those of a killed program
// that nobody opens again by name, one named by its id); a living holder's
// object and a process claim stay.
TEST_F(NamedObjectsTest, TheFirstObjectOfAProcessSweepsAwayTheObjectsOfKilledHolders) {
  KilledHolder holder([] {
    FileMapping::Create("Ring-1234", 64).release();
    NamedMutex::Create("Gone").release();
    NamedSemaphore::Create("AlsoGone", 0, 1).release();
    FileMapping::Create("Shared", 64).release();
  });
  auto shared = FileMapping::Open("Shared");
  ASSERT_TRUE(shared);
  std::string holder_name;
  auto claim = ProcessClaim::Take("Machine", holder_name);
  ASSERT_TRUE(claim);
  holder.Kill();
  ASSERT_TRUE(SegmentExists("mapping", "Ring-1234"));
  EXPECT_EQ(RunInChild([] {
              // A process of its own: this one swept the namespace with its first object.
              return NamedEvent::Create("First", false, false) ? 0 : 1;
            }),
            0);
  EXPECT_FALSE(SegmentExists("mapping", "Ring-1234"));
  EXPECT_FALSE(SegmentExists("mutex", "Gone"));
  EXPECT_FALSE(SegmentExists("semaphore", "AlsoGone"));
  EXPECT_TRUE(SegmentExists("mapping", "Shared"));
  EXPECT_TRUE(SegmentExists("claim", "Machine"));
  EXPECT_FALSE(SegmentExists("event", "First"));  // the child closed it
  shared.reset();
  claim.reset();
  EXPECT_FALSE(SegmentExists("mapping", "Shared"));
}

}  // namespace
}  // namespace platform
