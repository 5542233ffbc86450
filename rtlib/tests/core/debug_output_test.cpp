// Tests of the debug exports: argument checks, the message box, the kernel
// requests of the tone and the system call, and the debug table's keys,
// collisions and the full table.
#include <cstdarg>
#include <cstring>
#include <vector>

#include "driver/debug_mgr.h"
#include "driver/pipe_rings.h"
#include "driver/shared_mem_mgr.h"
#include "driver_fixture.h"

namespace vemrel::test {
namespace {

// Checks the debug exports and the trace channel that gives them their table, through two fixtures
// that put the kernel file in place. The first opens the driver, clears the request log so that
// later requests stand alone, and can point the shared debug table at a vector of its own. The
// second leaves opening to BV_initTraceChannel, which sets a channel up on one call and tears it
// down on the next. Both work on process-wide state in traceChannelBlocks(), so each destructor
// has to undo it before the next test runs.
class DebugOutputTest : public DriverFixture {
 protected:
  DebugOutputTest() {
    putKernelFile();
    // EXPECT rather than ASSERT, since ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(BV_openDriver(nullptr), 0u);
    clearRequestLog();
  }
  ~DebugOutputTest() override {
    // The global pointer refers to table_, which is destroyed right after this body; left set, it
    // would dangle into the next test.
    traceChannelBlocks().debug_table = nullptr;
    BV_closeDriver();
  }
  // Gives the exports a table without setting up a trace channel; until this is called they answer
  // 0x100A0000.
  void mapTable() { traceChannelBlocks().debug_table = table_.data(); }
  DebugTableEntry& entryAt(std::uint32_t index) { return table_[index]; }
  // Repeats the table's own hash: the low 32 bits of the tag's address, not its text, XORed with
  // the code, modulo the table size. It must change together with recordDebugMessage.
  static std::uint32_t startIndex(const char* tag, std::uint32_t code) {
    return (static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(tag)) ^ code) % kDebugTableEntries;
  }

  // Value-initialised, so every entry starts with count 0, which marks it as free.
  std::vector<DebugTableEntry> table_ = std::vector<DebugTableEntry>(kDebugTableEntries);
};

// BV_vprintK takes a va_list, so this turns ordinary arguments into one for the tests.
BvErrorCode vprintK(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const BvErrorCode result = BV_vprintK(format, args);
  va_end(args);
  return result;
}

BvErrorCode vdebugK(const char* tag, std::uint32_t code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const BvErrorCode result = BV_vdebugK(tag, code, format, args);
  va_end(args);
  return result;
}

TEST_F(DebugOutputTest, ArgumentChecksInOrder) {
  struct Case {
    const char* call;
    BvErrorCode result;
    BvErrorCode expected;
  };
  // The calls run here, in order, while the array is built; the loop below only compares results.
  // With no table mapped, BV_dbgMessage reports that before its bad arguments, whereas BV_vdebugK
  // reports an empty format first.
  const Case cases[] = {
      {"beep freq", BV_beep(0x8000, 10), 0x10061000},
      {"beep duration", BV_beep(440, 0), 0x10062000},
      {"show empty", BV_showMessage(1, ""), 0x10062000},
      {"show null", BV_showMessage(1, nullptr), 0x10062000},
      {"log level", BV_logMessage(0x10000, "x"), 0x10061000},
      {"log empty", BV_logMessage(0, ""), 0x10062000},
      {"log off channel", BV_logMessage(0xFFFF, "100% as it stands"), 0},
      {"printK format", vprintK(""), 0x10061000},
      {"printK", vprintK("%d", 5), 0},
      {"dbg unmapped, bad arguments", BV_dbgMessage(nullptr, 0, nullptr), 0x100A0000},
      {"debugK unmapped", vdebugK("tag", 1, "%d", 5), 0x100A0000},
      {"debugK format", vdebugK("tag", 1, ""), 0x10063000},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.call;
  EXPECT_TRUE(boxes_.Shown().empty());
  // Holds for the accepted calls too: neither the printK nor the log to channel 0xFFFF sends a
  // request.
  EXPECT_EQ(requestLog().count, 0u);
}

// The simulated kernel has no system files to call into: the system call
// answers "not available" rather than a success for a call never made.
TEST_F(DebugOutputTest, ToneAndSystemCallAskTheKernel) {
  EXPECT_EQ(BV_beep(440, 10), 0u);
  EXPECT_EQ(BV_execSystemCall("hal.dll", "KeStallExecutionProcessor", nullptr, 0), 0x100A0000u);
  const SimRequestLog log = requestLog();
  ASSERT_EQ(log.count, 2u);
  EXPECT_EQ(log.numbers[0], 436u);
  EXPECT_EQ(log.numbers[1], 438u);
  forceFailure(436, 0x10990000);
  EXPECT_EQ(BV_beep(440, 10), 0x10990000u);
}

TEST_F(DebugOutputTest, WithoutOpenDriverTheToneReportsTheAccessor) {
  // Closing alone is not enough for this case: the instance is destroyed as well, so the exports
  // find no driver to ask and return kAccessDenied.
  BV_closeDriver();
  BvcustDriver::destroyInstance();
  EXPECT_EQ(BV_beep(440, 10), kAccessDenied);
  EXPECT_EQ(BV_execSystemCall("a", "b", nullptr, 0), kAccessDenied);
}

// A box the system refuses to show (its result 0) is the function's failure.
TEST_F(DebugOutputTest, ARefusedMessageBoxIsAFailure) {
  // Only one answer is queued, so the second, identical call succeeds again.
  boxes_.QueueAnswer(platform::MbResult{0});
  EXPECT_EQ(BV_showMessage(0x10061000, "Bad value"), 0x10210000u);
  EXPECT_EQ(BV_showMessage(0x10061000, "Bad value"), 0u);
}

TEST_F(DebugOutputTest, MessageBoxShowsTextAndCode) {
  EXPECT_EQ(BV_showMessage(0x10061000, "Bad value"), 0u);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].caption, "Vemrel");
  EXPECT_EQ(boxes_.Shown()[0].text, "Bad value (ERROR = 0x10061000).");
  EXPECT_EQ(boxes_.Shown()[0].buttons, platform::MbButtons::Ok);
}

TEST_F(DebugOutputTest, DebugTableCountsPerCallSite) {
  mapTable();
  // Two named arrays have distinct addresses although their text is equal, whereas equal string
  // literals might be merged. They therefore count as two call sites.
  static const char kSiteA[] = "axis";
  static const char kSiteB[] = "axis";
  EXPECT_EQ(BV_dbgMessage(kSiteA, 7, "first"), 0u);
  EXPECT_EQ(BV_dbgMessage(kSiteA, 7, "second"), 0u);
  EXPECT_EQ(vdebugK(kSiteB, 7, "third %d", 3), 0u);
  // Site A was recorded first into an empty table, so it sits exactly at its start index; B could
  // have been moved on by a collision.
  const DebugTableEntry& a = entryAt(startIndex(kSiteA, 7));
  EXPECT_EQ(a.count, 2u);
  EXPECT_STREQ(a.tag_text, "axis");
  EXPECT_STREQ(a.message, "second");
  std::uint32_t taken = 0;
  for (const DebugTableEntry& entry : table_) taken += entry.count != 0 ? 1 : 0;
  EXPECT_EQ(taken, 2u);

  EXPECT_EQ(BV_dbgMessage("", 7, "m"), 0x10061000u);
  EXPECT_EQ(BV_dbgMessage(kSiteA, 0, "m"), 0x10062000u);
  EXPECT_EQ(BV_dbgMessage(kSiteA, 7, ""), 0x10063000u);
}

TEST_F(DebugOutputTest, CollidingKeysWrapAndLongTextsAreCut) {
  const char* tag = "t";
  // Codes chosen so that both keys start at the last entry.
  const std::uint32_t tag_key = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(tag));
  // XORing with the tag's key again cancels it, leaving 400 and 400 + kDebugTableEntries, which
  // are both 400 modulo the table size. The codes differ, so the keys do too.
  const std::uint32_t first = tag_key ^ 400u;
  const std::uint32_t second = tag_key ^ (400u + kDebugTableEntries);
  ASSERT_EQ(startIndex(tag, first), 400u);
  ASSERT_EQ(startIndex(tag, second), 400u);
  recordDebugMessage(table_.data(), tag, first, "one");
  const std::string long_text(600, 'x');
  EXPECT_EQ(recordDebugMessage(table_.data(), tag, second, long_text.c_str()), 0u);
  // Entry 400 is taken by the first key, so the search wraps to entry 0.
  EXPECT_EQ(entryAt(0).code, second);
  EXPECT_EQ(std::strlen(entryAt(0).message), 255u);
}

TEST_F(DebugOutputTest, FullTableRefusesNewKeys) {
  // A non-zero count alone makes an entry taken. No key here matches the new one, so the search
  // has to end after a full round instead of looping.
  for (DebugTableEntry& entry : table_) entry.count = 1;
  EXPECT_EQ(recordDebugMessage(table_.data(), "tag", 1, "m"), kOutOfMemory);
}

}  // namespace
}  // namespace vemrel::test

namespace vemrel::test {
namespace {

class TraceChannelTest : public DriverFixture {
 protected:
  TraceChannelTest() {
    putKernelFile();
  }
  // Runs whether or not a test left a channel up; with none up, the call with null arguments just
  // returns 0.
  ~TraceChannelTest() override { BV_initTraceChannel(nullptr, nullptr, nullptr, nullptr, 0); }
};

TEST_F(TraceChannelTest, SetUpSizesThePipeAndMapsTheDebugTable) {
  void* pipe = nullptr;
  void* data = nullptr;
  // Starts non-null so that the null check below proves the call wrote to it.
  void* reserved = reinterpret_cast<void*>(1);
  // The 5 is a count of units passed in the pointer's place, not an address; the size argument is
  // 0.
  ASSERT_EQ(BV_initTraceChannel(&pipe, &data, &reserved, reinterpret_cast<void**>(5), 0), 0u);
  ASSERT_NE(pipe, nullptr);
  EXPECT_NE(data, nullptr);
  EXPECT_EQ(reserved, nullptr);
  const KrnlSharedMem* block = SharedMemMgr::_getInstance().find(reinterpret_cast<std::uintptr_t>(pipe));
  ASSERT_NE(block, nullptr);
  // The pipe takes 5 * 7575 * 132 = 4,999,500 bytes, and the block is 20 bytes larger.
  EXPECT_EQ(block->size(), 4'999'520u);
  EXPECT_EQ(static_cast<MessagePipe*>(pipe)->size, 5u * 7575u * 132u);
  EXPECT_EQ(BV_dbgMessage("tag", 1, "message"), 0u);

  EXPECT_EQ(BV_initTraceChannel(nullptr, nullptr, nullptr, nullptr, 0), 0u);
  EXPECT_EQ(BV_dbgMessage("tag", 1, "message"), 0x100A0000u);
  EXPECT_EQ(BV_initTraceChannel(nullptr, nullptr, nullptr, nullptr, 0), 0u);  // nothing left to tear down
}

TEST_F(TraceChannelTest, SizeIsClampedAndTheTableAddressGiven) {
  struct Case {
    std::int32_t size;
    std::uint32_t units;
  };
  // With a real address as fourth argument the size argument counts: 100 is cut to 60 units, while
  // 0 and -3 are raised to 1.
  for (const Case c : {Case{100, 60}, Case{0, 1}, Case{-3, 1}}) {
    void* pipe = nullptr;
    void* table = nullptr;
    ASSERT_EQ(BV_initTraceChannel(&pipe, nullptr, nullptr, &table, c.size), 0u) << c.size;
    EXPECT_EQ(static_cast<MessagePipe*>(pipe)->size, c.units * 7575u * 132u) << c.size;
    EXPECT_NE(table, nullptr);
    // Needed between cases, or the next set-up call would tear this channel down instead.
    EXPECT_EQ(BV_initTraceChannel(&pipe, nullptr, nullptr, nullptr, 0), 0u);  // a second call tears down
  }
}

// The last close of the owner's driver tears the channel down as the driver
// deactivates, without closing the driver a second time from inside its close.
TEST_F(TraceChannelTest, TheOwnersLastCloseTearsTheChannelDown) {
  void* pipe = nullptr;
  ASSERT_EQ(BV_initTraceChannel(&pipe, nullptr, nullptr, reinterpret_cast<void**>(1), 0), 0u);
  // The set-up call opened the driver itself, so this single close is the last one.
  EXPECT_EQ(BV_closeDriver(), 0u);
  EXPECT_EQ(traceChannelBlocks().pipe_block, nullptr);
  EXPECT_EQ(traceChannelBlocks().debug_table, nullptr);
  EXPECT_FALSE(traceChannelBlocks().owner);
  EXPECT_EQ(SimKernel::instance().openDeviceCount(), 0u);
  // Set up afresh, not torn down as a second call would be.
  ASSERT_EQ(BV_initTraceChannel(&pipe, nullptr, nullptr, reinterpret_cast<void**>(1), 0), 0u);
  EXPECT_NE(traceChannelBlocks().pipe_block, nullptr);
}

TEST_F(TraceChannelTest, AFailedOpenLeavesNoOwner) {
  // Refusing request 263 makes the set-up fail, and the owner flag must not stay set after that.
  forceFailure(263, 0x10990000);
  void* pipe = nullptr;
  EXPECT_NE(BV_initTraceChannel(&pipe, nullptr, nullptr, reinterpret_cast<void**>(1), 0), 0u);
  EXPECT_FALSE(traceChannelBlocks().owner);
}

TEST_F(TraceChannelTest, RefusedTeardownStillFreesAndCloses) {
  void* pipe = nullptr;
  ASSERT_EQ(BV_initTraceChannel(&pipe, nullptr, nullptr, reinterpret_cast<void**>(1), 0), 0u);
  // Request 432 is refused during the teardown. Its code is returned, yet the owner flag, the
  // table pointer and the open device must still be released.
  forceFailure(432, 0x10990000, 0, 1);
  EXPECT_EQ(BV_initTraceChannel(nullptr, nullptr, nullptr, nullptr, 0), 0x10990000u);
  EXPECT_FALSE(traceChannelBlocks().owner);
  EXPECT_EQ(traceChannelBlocks().debug_table, nullptr);
  EXPECT_EQ(SimKernel::instance().openDeviceCount(), 0u);
}

}  // namespace
}  // namespace vemrel::test
