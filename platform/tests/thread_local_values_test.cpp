// Tests of thread-local values: one value per thread and index, the table's
// limit, and indexes that are not taken.
#include "platform/thread_local_values.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/windows_errors.h"

namespace platform {
namespace {

// Takes indexes with TlsAlloc, stores and reads through them on one or two threads, and gives them
// back with TlsFree. The set of taken indexes is shared by all threads of the process, while the
// value behind an index belongs to one thread. Each test therefore frees what it took, or the
// later ones would find fewer indexes left.
TEST(ThreadLocalValuesTest, EachThreadSeesItsOwnValueStartingNull) {
  const uint32_t index = TlsAlloc();
  ASSERT_LT(index, kThreadLocalIndexes);
  int mine = 1;
  int theirs = 2;
  ASSERT_TRUE(TlsSetValue(index, &mine));
  // Starts non-null, so the null expected below can only come from the other thread's read.
  void* seen_first = &mine;
  void* seen_after_set = nullptr;
  std::thread other([&] {
    seen_first = TlsGetValue(index);
    TlsSetValue(index, &theirs);
    seen_after_set = TlsGetValue(index);
  });
  other.join();
  EXPECT_EQ(seen_first, nullptr);
  EXPECT_EQ(seen_after_set, &theirs);
  EXPECT_EQ(TlsGetValue(index), &mine);
  EXPECT_TRUE(TlsFree(index));
}

TEST(ThreadLocalValuesTest, AnIndexTakenAgainReadsNull) {
  const uint32_t index = TlsAlloc();
  int value = 1;
  ASSERT_TRUE(TlsSetValue(index, &value));
  ASSERT_TRUE(TlsFree(index));
  ASSERT_EQ(TlsAlloc(), index);  // the lowest free index
  EXPECT_EQ(TlsGetValue(index), nullptr);
  // A refused index reads null too; only the last error tells the two apart.
  EXPECT_EQ(LastError(), kErrorSuccess);
  EXPECT_TRUE(TlsFree(index));
}

TEST(ThreadLocalValuesTest, IndexesNotTakenAreRefused) {
  const uint32_t index = TlsAlloc();
  ASSERT_TRUE(TlsFree(index));
  int value = 1;
  // A freed index within the range, the first number past it, and the value a failed TlsAlloc
  // returns.
  for (const uint32_t bad : {index, kThreadLocalIndexes, kThreadLocalOutOfIndexes}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(TlsSetValue(bad, &value));
    EXPECT_EQ(TlsGetValue(bad), nullptr);
    EXPECT_EQ(LastError(), kErrorInvalidParameter);
    EXPECT_FALSE(TlsFree(bad));
  }
}

TEST(ThreadLocalValuesTest, AllocationStopsAtTheTableSize) {
  std::vector<uint32_t> taken;
  for (uint32_t index = TlsAlloc(); index != kThreadLocalOutOfIndexes; index = TlsAlloc()) taken.push_back(index);
  EXPECT_EQ(LastError(), kErrorNoMoreItems);
  EXPECT_LE(taken.size(), kThreadLocalIndexes);
  EXPECT_FALSE(taken.empty());
  for (const uint32_t index : taken) EXPECT_TRUE(TlsFree(index));
}

}  // namespace
}  // namespace platform
