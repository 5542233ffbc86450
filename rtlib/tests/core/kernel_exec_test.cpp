// Kernel execution of a caller's routines: preparing, running and releasing
// kernel code blocks, the table of kernel-callable functions, and the
// argument checks of the exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/kernel_mode.h"
#include "driver/rtx_mgr.h"
#include "driver_fixture.h"
#include "platform/bulk_memory.h"

namespace vemrel::test {
namespace {

struct Runs {
  int count = 0;
  bool in_kernel = false;
};

uint32_t recordRun(void* argument) {
  auto* runs = static_cast<Runs*>(argument);
  ++runs->count;
  runs->in_kernel = inKernelMode();
  return 0;
}

class KernelExecTest : public DriverFixture {
 protected:
  KernelExecTest() {
    putKernelFile();
    EXPECT_EQ(BV_openDriver(nullptr), 0u);
    clearRequestLog();
  }
  ~KernelExecTest() override { BV_closeDriver(); }

  // The requests of kernel code and memory; a preparation also starts the
  // event manager's message watcher, whose requests are not counted here.
  std::vector<uint32_t> loggedRequests() {
    const SimRequestLog log = requestLog();
    std::vector<uint32_t> numbers;
    std::copy_if(log.numbers, log.numbers + log.count, std::back_inserter(numbers),
                 [](uint32_t number) { return number >= 362 && number <= 391; });
    return numbers;
  }
  static void* routine() { return reinterpret_cast<void*>(&recordRun); }
};

TEST_F(KernelExecTest, APreparedRoutineRunsOnceInKernelModeUntilItIsReleased) {
  const std::size_t blocks = SimKernel::instance().kernelCode().blockCount();
  void* prepared = nullptr;
  ASSERT_EQ(BV_prepareKernelExec(routine(), &prepared, 0), 0u);
  ASSERT_NE(prepared, nullptr);
  EXPECT_NE(prepared, routine());  // a kernel block of its own
  Runs runs;
  EXPECT_EQ(BV_testKernelExec(prepared, &runs), 0u);
  EXPECT_EQ(runs.count, 1);
  EXPECT_TRUE(runs.in_kernel);
  EXPECT_FALSE(inKernelMode());

  EXPECT_EQ(BV_endKernelExec(prepared), 0u);
  EXPECT_EQ(SimKernel::instance().kernelCode().blockCount(), blocks);
  EXPECT_EQ(BV_testKernelExec(prepared, &runs), badParam(1));
  EXPECT_EQ(runs.count, 1);
  EXPECT_EQ(loggedRequests(), (std::vector<uint32_t>{384, 385, 388, 386, 388}));
}

uint32_t answer(void* argument) {
  recordRun(argument);
  return 0x2A;
}

// A synchronous call runs the prepared routine in kernel mode and answers
// its result; an address that is no loaded block of kernel code is refused.
TEST_F(KernelExecTest, ASynchronousCallAnswersThePreparedRoutinesResult) {
  void* prepared = nullptr;
  ASSERT_EQ(BV_prepareKernelExec(reinterpret_cast<void*>(&answer), &prepared, 0), 0u);
  Runs runs;
  EXPECT_EQ(BV_execSyncFunction(0, prepared, &runs, 0), 0x2Au);
  EXPECT_EQ(runs.count, 1);
  EXPECT_TRUE(runs.in_kernel);
  EXPECT_EQ(BV_execSyncFunction(0, reinterpret_cast<void*>(&answer), &runs, 0), 0x10062000u);
  EXPECT_EQ(BV_endKernelExec(prepared), 0u);
  EXPECT_EQ(BV_execSyncFunction(0, prepared, &runs, 0), 0x10062000u);
  EXPECT_EQ(runs.count, 1);
}

// A routine must start in code the process has loaded, also for the
// test-only answer: an address near 0 or on the heap is no routine, and
// nothing is asked of the kernel for it.
TEST_F(KernelExecTest, ARoutineOutsideTheLoadedCodeIsRefused) {
  const auto heap = std::make_unique<std::uint8_t[]>(16);
  for (void* address : {reinterpret_cast<void*>(0x10), static_cast<void*>(heap.get())}) {
    void* prepared = routine();
    EXPECT_EQ(BV_prepareKernelExec(address, &prepared, 0), 0x10061000u) << address;
    EXPECT_EQ(prepared, nullptr);
    EXPECT_EQ(BV_prepareKernelExec(address, nullptr, RtxMgr::kTestOnly), 0x10061000u) << address;
  }
  EXPECT_TRUE(loggedRequests().empty());
}

TEST_F(KernelExecTest, AFailedPreparationLeavesNoBlockBehindAndNoResult) {
  struct Case {
    uint32_t request;
    std::vector<uint32_t> sent;
  };
  const Case cases[] = {
      {384, {384}},
      {385, {384, 385, 386}},  // the allocated block is given back
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.request);
    const std::size_t blocks = SimKernel::instance().kernelCode().blockCount();
    clearRequestLog();
    forceFailure(test.request, 0x18040000, 0, 1);
    void* prepared = routine();
    EXPECT_EQ(BV_prepareKernelExec(routine(), &prepared, 0), 0x18040000u);
    EXPECT_EQ(prepared, nullptr);
    EXPECT_EQ(loggedRequests(), test.sent);
    EXPECT_EQ(SimKernel::instance().kernelCode().blockCount(), blocks);
  }
}

TEST_F(KernelExecTest, ArgumentsAreCheckedBeforeAnyRequest) {
  void* prepared = nullptr;
  char target = 0;
  const char source = 1;
  struct Case {
    const char* call;
    uint32_t result;
    uint32_t code;
  };
  const Case cases[] = {
      {"prepare without routine", BV_prepareKernelExec(nullptr, &prepared, 0), 0x10061000},
      {"prepare without result", BV_prepareKernelExec(routine(), nullptr, 0), 0x10062000},
      {"check only", BV_prepareKernelExec(routine(), nullptr, RtxMgr::kTestOnly), 0},
      {"copy without target", BV_memCpy(nullptr, &source, 1), 0x10061000},
      {"copy without source", BV_memCpy(&target, nullptr, 1), 0x10062000},
      {"copy of nothing", BV_memCpy(&target, &source, 0), 0x10063000},
      {"sync call without routine", BV_execSyncFunction(0, nullptr, nullptr, 0), 0x10062000},
  };
  for (const Case& test : cases) EXPECT_EQ(test.result, test.code) << test.call;
  EXPECT_TRUE(loggedRequests().empty());
}

TEST_F(KernelExecTest, TheKernelsMemoryCopyProbesBothSides) {
  char target[6] = "-----";
  const char source[] = "abc";
  EXPECT_EQ(BV_memCpy(target, source, 3), 0u);
  EXPECT_STREQ(target, "abc--");
  EXPECT_EQ(BV_memCpy(target, reinterpret_cast<void*>(0x10), 3), 0x10062000u);
  EXPECT_EQ(BV_memCpy(reinterpret_cast<void*>(0x10), source, 3), 0x10061000u);
  EXPECT_STREQ(target, "abc--");
}

// A length that runs past either buffer is refused before the first byte
// is written: the page after the buffers is read-only, the one after that
// not mapped, and what lies in front of them is no part of the copy.
TEST_F(KernelExecTest, AMemoryCopyPastItsBuffersWritesNothing) {
  constexpr std::size_t kPage = platform::kPageBytes;
  auto* pages = static_cast<char*>(platform::AllocatePages(4 * kPage, platform::PageAccess::kReadWrite));
  ASSERT_NE(pages, nullptr);
  ASSERT_TRUE(platform::FreePages(pages + 2 * kPage, 2 * kPage));
  const auto base = reinterpret_cast<std::uintptr_t>(pages);
  ASSERT_EQ(platform::AllocatePages(kPage, platform::PageAccess::kReadOnly, base + 2 * kPage), pages + 2 * kPage);
  char* target = pages + kPage - 8;                            // 8 bytes before the second page
  char* source = pages + 2 * kPage - 4;                        // 4 bytes before the end
  std::memset(pages, '-', 2 * kPage);
  std::memcpy(source, "abcd", 4);
  struct Case {
    const char* copy;
    void* target;
    const void* source;
    uint32_t length;
    uint32_t result;
  };
  const Case cases[] = {
      {"source past its end", target, pages + 3 * kPage - 4, 5, 0x10063000},
      {"target past its end, into a read-only page", source, target, 9, 0x10063000},
      {"both far past", target, source, 0x10000000, 0x10063000},
      {"to the end of the address space", target, source, 0xFFFFFFFF, 0x10063000},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(BV_memCpy(test.target, test.source, test.length), test.result) << test.copy;
    EXPECT_EQ(std::count(pages, pages + 2 * kPage, '-'), static_cast<std::ptrdiff_t>(2 * kPage - 4)) << test.copy;
  }
  EXPECT_EQ(BV_memCpy(target, source, 4), 0u);  // exactly to both ends
  EXPECT_EQ(std::string(target, 4), "abcd");
  EXPECT_TRUE(platform::FreePages(pages, 3 * kPage));
}

// Overlapping ranges, either way round and longer than the kernel's page
// buffer: the target ends with the source's bytes as they were before the
// copy, as a copy within one page always did.
TEST_F(KernelExecTest, AMemoryCopyBetweenOverlappingRangesCopiesTheSourceAsItWas) {
  constexpr std::size_t kLength = 3 * platform::kPageBytes + 100;
  for (const std::ptrdiff_t shift : {1, -1, 4000, -4000, 4096, -4096, 5000}) {
    std::vector<unsigned char> buffer(kLength + 20000);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<unsigned char>(i * 7 + i / 251);
    std::vector<unsigned char> expected = buffer;
    std::memmove(expected.data() + 10000 + shift, expected.data() + 10000, kLength);
    unsigned char* source = buffer.data() + 10000;
    EXPECT_EQ(BV_memCpy(source + shift, source, kLength), 0u) << shift;
    EXPECT_TRUE(buffer == expected) << shift;
  }
}

TEST_F(KernelExecTest, AKernelAddressTableHoldsOneEntryPerName) {
  int user_first = 0;
  int user_second = 0;
  int kernel_second = 0;
  EXPECT_EQ(BV_registerKernelAddress("BV_myRoutine", &user_first, &user_first, 0), 0u);
  EXPECT_EQ(BV_registerRtxAddress("BV_myRoutine", &user_second, &kernel_second, 0), 0u);
  RtxMgr& manager = RtxMgr::_getInstance();
  EXPECT_EQ(manager.getUserAddress("BV_myRoutine"), reinterpret_cast<uintptr_t>(&user_second));
  EXPECT_EQ(manager.getKernelAddress("BV_myRoutine"), reinterpret_cast<uintptr_t>(&kernel_second));
  EXPECT_EQ(manager.getKernelAddress("BV_unknown"), 0u);
  EXPECT_TRUE(loggedRequests().empty());

  // Without a kernel address the driver names it: a function it has, or none.
  EXPECT_EQ(BV_registerKernelAddress("BV_setEvent", routine(), nullptr, 0), 0u);
  EXPECT_EQ(manager.getKernelAddress("BV_setEvent"), reinterpret_cast<uintptr_t>(routine()));
  EXPECT_EQ(BV_registerKernelAddress("BV_noSuchFunction", routine(), nullptr, 0), 0x100a1000u);
  EXPECT_EQ(manager.getUserAddress("BV_noSuchFunction"), 0u);
  EXPECT_EQ(loggedRequests(), (std::vector<uint32_t>{389, 389}));
}

}  // namespace
}  // namespace vemrel::test
