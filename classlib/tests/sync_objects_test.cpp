// Tests of the locks and shared objects: the critical section's priority,
// mutexes abandoned by a forked process, events, semaphores, shared memory
// and its view count across processes, and the failures each one throws.
#include <bvc/exceptions.h>
#include <bvc/shared_mem.h>
#include <bvc/sync_objects.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/tests/child_process.h"
#include "platform/tests/object_namespace_for_test.h"
#include "platform/system_thread.h"

namespace BVC {
namespace {

class SyncObjectsTest : public ::testing::Test {
 private:
  platform::ObjectNamespaceForTest namespace_;
};

template <class Call>
ErrorCode thrownCode(Call call, std::string* message = nullptr) {
  try {
    call();
  } catch (const XError& error) {
    if (message != nullptr) *message = error.message();
    return error.code();
  }
  return 0;
}

TEST_F(SyncObjectsTest, QuickMutexIsReentrantForItsHolderAndExcludesOthers) {
  QuickMutex mutex;
  std::atomic<bool> other_entered{false};
  std::thread other;
  {
    CritSectLock outer(mutex);
    CritSectLock inner(mutex);
    other = std::thread([&] {
      CritSectLock lock(mutex);
      other_entered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(other_entered);
  }
  other.join();
  EXPECT_TRUE(other_entered);
}

// Only the outermost exit gives the holder its own priority back.
TEST_F(SyncObjectsTest, NestedCriticalSectionRestoresThePriorityAtTheOutermostExit) {
  platform::SetCurrentThreadPriority(platform::kThreadPriorityLowest);
  {
    CriticalSection outer;
    EXPECT_EQ(platform::CurrentThreadPriority(), platform::kThreadPriorityTimeCritical);
    {
      CriticalSection inner;
    }
    EXPECT_EQ(platform::CurrentThreadPriority(), platform::kThreadPriorityTimeCritical);
  }
  EXPECT_EQ(platform::CurrentThreadPriority(), platform::kThreadPriorityLowest);
  CriticalSection early;
  early.leave();
  EXPECT_EQ(platform::CurrentThreadPriority(), platform::kThreadPriorityLowest);
  platform::SetCurrentThreadPriority(platform::kThreadPriorityNormal);
}

TEST_F(SyncObjectsTest, MutexAbandonedByAForkedProcessThrowsAndIsHeld) {
  Mutex mutex("BvlogSync");
  const int child = platform::RunInChild([] {
    Mutex own("BvlogSync");
    return own.request(0) ? 0 : 1;  // ends holding it
  });
  ASSERT_EQ(child, 0);
  std::string message;
  EXPECT_EQ(thrownCode([&] { mutex.request(30000000); }, &message), kMutexAbandoned);
  EXPECT_EQ(message, "Mutex::request; abandoned");
  EXPECT_TRUE(mutex.release());  // the abandoned mutex came to the caller
  {
    Mutex::Lock lock(mutex);
    std::thread([&] { EXPECT_FALSE(mutex.request(10000)); }).join();
  }
  std::thread([&] {
    EXPECT_TRUE(mutex.request(10000));
    EXPECT_TRUE(mutex.release());
  }).join();
}

TEST_F(SyncObjectsTest, EventsSetResetAndPoll) {
  Event automatic;
  EXPECT_FALSE(automatic.wait(1));  // 1..9999 poll once
  EXPECT_TRUE(automatic.set());
  EXPECT_TRUE(automatic.wait(1));
  EXPECT_FALSE(automatic.wait(1));

  Event manual("BvlogDone", true);
  Event opened(kOpenExisting, "BvlogDone");
  ASSERT_TRUE(opened.isValid());
  std::thread waiter([&] { EXPECT_TRUE(opened.wait(0)); });
  EXPECT_TRUE(manual.set());
  waiter.join();
  EXPECT_TRUE(opened.wait(1));
  EXPECT_TRUE(manual.reset());
  EXPECT_FALSE(opened.wait(100000));
  EXPECT_TRUE(manual.pulse());
  EXPECT_FALSE(manual.wait(1));
}

TEST_F(SyncObjectsTest, SemaphoreWithInitialMinusOneStartsFull) {
  Semaphore semaphore("Slots", 4, -1);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(semaphore.wait(1)) << i;
  EXPECT_FALSE(semaphore.wait(1));
  EXPECT_TRUE(semaphore.release(4));
  EXPECT_FALSE(semaphore.release(1));
  EXPECT_EQ(semaphore.name(), "Slots");
  Semaphore one;
  EXPECT_TRUE(one.wait(1));
  EXPECT_FALSE(one.wait(1));
  Semaphore named_one("One");
  Semaphore opened(kOpenExisting, "One");
  EXPECT_TRUE(opened.wait(1));
  EXPECT_FALSE(named_one.wait(1));
}

// Objects that could not be made or opened throw at their first wait, with
// the system's error (6, an invalid handle) in the code.
TEST_F(SyncObjectsTest, WaitsOnMissingObjectsThrowTheirCodes) {
  Event missing_event(kOpenExisting, "NoSuchEvent");
  Semaphore missing_semaphore(kOpenExisting, "NoSuchSemaphore");
  EXPECT_FALSE(missing_event.isValid());
  std::string message;
  EXPECT_EQ(thrownCode([&] { missing_event.wait(1); }, &message), 0x17020006u);
  EXPECT_EQ(message, "failure while waiting for event");
  EXPECT_EQ(thrownCode([&] { missing_semaphore.wait(1); }, &message), 0x101D0006u);
  EXPECT_EQ(message, "failure while waiting for semaphore");
  EXPECT_FALSE(missing_event.set());
}

TEST_F(SyncObjectsTest, SharedMemKeepsItsCreatorsSizeAcrossProcesses) {
  SharedMem first;
  EXPECT_EQ(first.data(), nullptr);
  EXPECT_EQ(first.viewCount(), 0u);
  ASSERT_TRUE(first.open("BvlogData", 68));
  EXPECT_TRUE(first.open("Other", 5));  // already mapped
  EXPECT_EQ(first.size(), 68u);
  EXPECT_EQ(first.viewCount(), 1u);
  static_cast<char*>(first.data())[0] = 'x';
  // A process that asks for more than the creator made is refused: it
  // would write past the end of the mapping.
  const int child = platform::RunInChild([] {
    SharedMem own;
    if (own.open("BvlogData", 1000) || own.data() != nullptr) return 3;
    if (!own.open("BvlogData", 68) || own.size() != 68 || own.viewCount() != 2) return 1;
    return static_cast<char*>(own.data())[0] == 'x' ? 0 : 2;
  });
  EXPECT_EQ(child, 0);
  EXPECT_EQ(first.viewCount(), 1u);  // the child's view went with it
  {
    SharedMem second;
    ASSERT_TRUE(second.open("BvlogData", 4));
    EXPECT_EQ(first.viewCount(), 2u);
  }
  EXPECT_EQ(first.viewCount(), 1u);
}

// The count stays exact however many views open and close at the same time.
TEST_F(SyncObjectsTest, ViewCountChangesAtomically) {
  SharedMem holder;
  ASSERT_TRUE(holder.open("Counted", 16));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) {
        SharedMem view;
        view.open("Counted", 16);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(holder.viewCount(), 1u);
}

// The report itself goes to the trace channel (trace_channel_test).
TEST_F(SyncObjectsTest, FailedMappingIsReportedNotThrown) {
  platform::SetObjectNamespace("no/such/namespace");
  SharedMem memory;
  EXPECT_FALSE(memory.open("BvlogData", 68));
  EXPECT_EQ(memory.data(), nullptr);
  Mutex unmade("Lost");  // the setup program's build leaves it to the first request
  std::string message;
  EXPECT_EQ(thrownCode([&] { unmade.request(1); }, &message) & 0xFFFFF000u, kMutexRequestFailed);
  EXPECT_EQ(message, "failure while requesting mutex");
}

}  // namespace
}  // namespace BVC
