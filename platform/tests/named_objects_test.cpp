// Tests of the shared kernel objects: the recursive robust mutex (abandoned by
// a thread and by a forked process, its name usable after a handle closed
// while it is held), auto- and manual-reset events with
// pulses, semaphores with their maximum, mappings seen by two processes, and
// the name removed with the last close.
#include "platform/named_objects.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "object_namespace_for_test.h"
#include "platform/windows_errors.h"
#include "platform/windows_root.h"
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
  std::thread waiter([&] {
    EXPECT_EQ(semaphore->Wait(kInfiniteWait), WaitResult::kSignaled);
    EXPECT_EQ(semaphore->Wait(kInfiniteWait), WaitResult::kSignaled);
    EXPECT_EQ(semaphore->Wait(5000), WaitResult::kSignaled);
  });
  std::this_thread::sleep_for(20ms);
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

}  // namespace
}  // namespace platform
