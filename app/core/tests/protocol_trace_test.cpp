// Protocol trace and session log records, byte for byte.
#include <string>

#include "core/base/ms_clock.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/session_log.h"
#include "platform/clock.h"
#include "testing/core_fixture.h"

namespace {

class ProtocolTraceTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    StartProtocolTrace(programDir_ + "TORVIK.PRO", "2.00/57");
  }
  std::string Trace() const { return ReadProgramFile("TORVIK.PRO"); }
  // Trace without its header line.
  std::string Records() const {
    const std::string trace = Trace();
    return trace.substr(trace.find('\n') + 1);
  }
};

TEST_F(ProtocolTraceTest, RecordFormats) {
  gMsClock = 1234;
  ProtocolSentLine("@X\r");
  gSentElementCount = 17;
  ProtocolSentLine("E100,200\r");
  ProtocolEvent(4);
  ProtocolNote("Start job");
  ProtocolReply("@X05");
  ProtocolKeyLine("=123");
  gMsClock = -5;
  ProtocolNote("negative clock");
  EXPECT_EQ(Trace(),
            "--- 2.00/57 ---\r\n"
            "    0 :     1234 : @X \r\n"
            "    1 :     1234 : E100,200  -17-\r\n"
            "    2 :     1234 :   #04\r\n"
            "    3 :     1234 :   (Start job)\r\n"
            "    4 :     1234 :   @X05\r\n"
            "    5 :     1234 :    =123\r\n"
            "    6 :       -5 :   (negative clock)\r\n");
  EXPECT_EQ(gProtocolLineNumber, 7);
}

TEST_F(ProtocolTraceTest, StartingAgainBeginsAFreshFile) {
  ProtocolNote("old session");
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "2.00/57");
  EXPECT_EQ(Trace(), "--- 2.00/57 ---\r\n");
  EXPECT_EQ(gProtocolLineNumber, 0);
}

TEST_F(ProtocolTraceTest, TraceOffWritesNothing) {
  StopProtocolTrace();
  ProtocolNote("not written");
  ProtocolSentLine("@X\r");
  EXPECT_EQ(Trace(), "--- 2.00/57 ---\r\n");
  EXPECT_EQ(gProtocolLineNumber, 0);
}

TEST_F(ProtocolTraceTest, OverlongRecordsAreCutNotOverrun) {
  ProtocolNote(std::string(800, 'n').c_str());
  ProtocolSentLine((std::string(300, 'V') + "\r").c_str());
  const std::string records = Records();
  const std::size_t firstEnd = records.find("\r\n");
  ASSERT_NE(firstEnd, std::string::npos);
  EXPECT_EQ(firstEnd, 499u - 1);  // 499 characters, the last one the line break
  EXPECT_EQ(records.substr(0, 25), "    0 :        0 :   (nnn");
  const std::string second = records.substr(firstEnd + 2);
  EXPECT_EQ(second.size(), 99u + 1);  // 99 characters with LF written as CR LF
  EXPECT_EQ(second.substr(second.size() - 2), "\r\n");
}

TEST_F(ProtocolTraceTest, UnwritableFileIsSkippedSilently) {
  StartProtocolTrace(programDir_ + "no-such-dir/TORVIK.PRO", "x");
  ProtocolNote("lost");
  EXPECT_EQ(gProtocolLineNumber, 0);  // only written records are counted
}

class SessionLogTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    clock_.SetLocalNow({2026, 3, 7, 23, 5, 9});
    platform::SetClock(&clock_);
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    CoreTest::TearDown();
  }
  platform::ManualClock clock_;
};

TEST_F(SessionLogTest, RecordsCarryLocalDateAndTime) {
  gParamTable[param::LOG].value = 1;
  EXPECT_EQ(SessionLog("Start session"), 0);
  clock_.SetLocalNow({2027, 12, 31, 0, 0, 0});
  SessionLog("End session");
  const std::string expected =
      "07.03.2026 23:05:09   Start session\r\n"
      "31.12.2027 00:00:00   End session\r\n";
  EXPECT_EQ(ReadProgramFile("TORVIK.LOG"), expected);
  EXPECT_EQ(SessionLog(nullptr), static_cast<int32_t>(expected.size()));
}

TEST_F(SessionLogTest, LogOffWritesNothingAndReportsNoSize) {
  gParamTable[param::LOG].value = 1;
  SessionLog("kept");
  gParamTable[param::LOG].value = 0;
  SessionLog("dropped");
  EXPECT_EQ(SessionLog(nullptr), 0);
  EXPECT_EQ(ReadProgramFile("TORVIK.LOG"), "07.03.2026 23:05:09   kept\r\n");
}

TEST_F(SessionLogTest, MissingFileSizeIsMinusOne) {
  gParamTable[param::LOG].value = 1;
  EXPECT_EQ(SessionLog(nullptr), -1);
}

}  // namespace
