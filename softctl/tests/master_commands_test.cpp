// The master commands' replies, byte for byte, and their dumps.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/speed_rows.h"
#include "controller_fixture.h"
#include "planning/ramp_tables.h"
#include "step_output.h"
#include "steps/step_queue.h"
#include "tvlink/tv_comm.h"

namespace tvlink_test {
namespace {

// Checks the "@" master commands by the exact bytes they answer and by the files their dumps
// write. The transcript is one session in which later lines depend on what earlier ones set, so
// its order matters. The other tests prepare the ring, the inputs or the controller state directly
// and then query it by line. The dump tests build on the same fixture and add a known set of
// consumed ring entries, whose values reappear in the files.
struct Exchange {
  const char* line;
  // A string rather than a pointer, because the reply to "@I" is put together from 64 zeros when
  // the table is initialised.
  std::string reply;
};

// A session from a fresh start-up; each line is sent and cycled in turn.
const Exchange kTranscript[] = {
    {"@H\r", "@H50\r"},
    {"@Hx\r", ""},
    {"@M\r", "@M00\r"},
    {"@M3\r", "*027\r"},
    {"@M9\r", "*027\r"},
    {"@M2\r", "*041\r"},
    {"@X\r", "@X00\r"},
    {"@@\r", "\r"},
    {"@X\r", "@X04\r"},
    {"@+\r", "@+p0o0s0-r\r"},
    {"@M2\r", "\r"},
    {"@M\r", "@M02\r"},
    {"@M2\r", "\r"},
    {"@M4\r", "\r"},
    {"@M0\r", "\r"},
    {"@OX150\r", "\r"},
    {"@OX\r", "@OX150\r"},
    {"@O\r", "@O150\r"},
    {"@OX250\r", "\r"},
    {"@OX\r", "@OX150\r"},
    {"@OZ50\r", "\r"},
    {"@OZ\r", "@OZ50\r"},
    {"@O100\r", "\r"},
    {"@OZ\r", "@OZ100\r"},
    {"@OX\r", "@OX100\r"},
    {"@OX0\r", "\r"},
    {"@O\r", "@O0\r"},
    {"@OXa\r", "*003\r"},
    {"@C5\r", "\r"},
    {"@C\r", "@C0\r"},
    {"@OS5\r", "\r"},
    {"@OS\r", "@OS4\r"},
    {"@C150\r", "\r"},
    {"@C\r", "@C150\r"},
    {"@OS0\r", "\r"},
    {"@C\r", "@C0\r"},
    {"@D09\r", "\r"},
    {"@X\r", "@X00\r"},
    {"@DXY\r", "*003\r"},
    {"@D0\r", "*003\r"},
    {"@D01\r", "\r"},
    {"@X\r", "@X04\r"},
    {"@N\r", "@N0\r"},
    {"@N42\r", "\r"},
    {"@N\r", "@N42\r"},
    {"@N-1\r", "\r"},
    {"@N\r", "@N-1\r"},
    {"@Nx\r", "*003\r"},
    {"@E\r", "@E0\r"},
    {"@K\r", "*012\r"},
    {"@KX\r", "\r"},
    {"@Ku5\r", "\r"},
    {"@R\r", "\r"},
    {"@B\r", "\r"},
    {"@S\r", "\r"},
    {"@PX\r", "@PX0\r"},
    {"@Pz\r", "@PZ0\r"},
    {"@PQ\r", "*012\r"},
    {"@LY\r", "@LY0\r"},
    {"@L\r", "*012\r"},
    {"@I\r", "@I," + std::string(64, '0') + "\r"},
    {"@I7\r", "@I7,0\r"},
    {"@I255\r", "@I255,0\r"},
    {"@I256\r", "*066\r"},
    {"@I-1\r", "*066\r"},
    {"@Q\r", "*003\r"},
    {"@Q5,1\r", "\r"},
    {"@Q5\r", "@Q5,1\r"},
    {"@Q5,0\r", "\r"},
    {"@Q5\r", "@Q5,0\r"},
    {"@Q5,7\r", "\r"},
    {"@Q255\r", "@Q255,1\r"},
    {"@Q300,1\r", "*009\r"},
    {"@Q-1\r", "*009\r"},
    {"@Y\r", "@Y0000\r"},
    {"@A\r", "@A0\r"},
    {"@A1\r", "*001\r"},
    {"@A2\r", "*001\r"},
    {"@A0\r", "\r"},
    {"@V\r", "@V1.60/40L 01.04.25 0160040\r"},
    {"@V1\r", "@V1.60/40L\r"},
    {"@V2\r", "@V01.04.25\r"},
    {"@V3\r", "@V0160040\r"},
    {"@V4\r", "@VKORVANE-S\r"},
    {"@V5\r", "@V0\r"},
    {"@V6\r", "@V\r"},
    {"@V8\r", "\r"},
    {"@V9\r", "\r"},
    {"@V10\r", "*029\r"},
    {"@Z\r", "*029\r"},
    {"@\r", "*029\r"},
    {"@*\r",
     "1 : 100.100,1.1,1,1.1.1,1.1,1.0.0\r2 : 100.100,1.1,1,1.1.1,1.1,1.0.0\r"
     "3 : 100.100,1.1,1,1.1.1,1.1,1.0.0\r4 : 100.100,1.1,1,1.1.1,1.1,1.0.0\r"},
    {"@.\r", ""},
};

class TvlinkMasterCommandsTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    // The dumps go to the current folder: one of the test's own.
    saved_directory_ = std::filesystem::current_path();
    // The dumps use bare file names, so the whole process moves into the folder. The old path is
    // saved first because TearDown has to return to it.
    std::filesystem::current_path(dump_folder_.path());
  }
  void TearDown() override {
    // The base class finishes while the dump folder is still current. The process then leaves that
    // folder before dump_folder_ is destroyed with the fixture.
    ControllerTest::TearDown();
    std::filesystem::current_path(saved_directory_);
  }

  // Binary mode keeps the CR LF pairs for the exact comparisons. A file that can't be opened gives
  // an empty string, so a missing dump shows up as a mismatch.
  static std::string ReadFile(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  torvik_test::TempFolder dump_folder_{"tvlink-dumps"};
  std::filesystem::path saved_directory_;
};

TEST_F(TvlinkMasterCommandsTest, TranscriptOfRepliesByteForByte) {
  Open();
  for (const Exchange& exchange : kTranscript) {
    // An empty expected reply means that the line must send nothing at all, as with "@Hx". A
    // mismatch doesn't end the loop, so one wrong state can show up again in later lines.
    EXPECT_EQ(Command(exchange.line), exchange.reply) << "line " << exchange.line;
  }
}

// "@M" with the mode already selected answers CR and runs no reset: a line
// the interpreter has half read is still completed.
TEST_F(TvlinkMasterCommandsTest, SelectingTheCurrentModeResetsNothing) {
  // Each head and tail form one line of that mode, split before its CR: "G3," and "800" set row 3
  // to 800.
  const struct {
    const char* mode;
    const char* head;
    const char* tail;
    const char* reply;
  } cases[] = {
      {"@M1\r", "$D", "55\r", "\r"},
      {"@M2\r", "G3,", "800\r", ""},
      {"@M4\r", "!G", "5\r", "\r"},
  };
  Open();
  // Mode 2 is refused with *041 until "@@" has been sent, as the transcript shows.
  ASSERT_EQ(Command("@@\r"), "\r");
  for (const auto& c : cases) {
    ASSERT_EQ(Command(c.mode), "\r");
    // Without its CR the head gets no reply and stays half read. The "@M" that follows is a line
    // of its own and must not disturb it.
    EXPECT_EQ(Command(c.head), "");
    EXPECT_EQ(Command(c.mode), "\r") << c.mode;
    EXPECT_EQ(Command(c.tail), c.reply) << c.mode;
  }
  EXPECT_EQ(tvlink::get_spindle_value(), 55u);
  // Row 3 is index 2. The value arrives only if the head "G3," was still there when the tail came.
  EXPECT_EQ(tvlink::speed_row(2).speed, 800);
}

TEST_F(TvlinkMasterCommandsTest, LinesAndRepliesAreLogged) {
  Open();
  Command("@H\r");
  Command("@Z\r");
  EXPECT_TRUE(Logged("@H"));
  // A reply is logged with four spaces in front, which tells it from the line that caused it.
  EXPECT_TRUE(Logged("    @H50\r"));
  EXPECT_TRUE(Logged("@Z"));
  EXPECT_TRUE(Logged("Masterkommando unbekannt"));
  EXPECT_TRUE(Logged("    *029\r"));
}

TEST_F(TvlinkMasterCommandsTest, ModeSwitchNeedsStandstillAndFreeLimitSwitches) {
  Open();
  // A single queued step is enough for the refusal, and the "@M" below shows that the old mode
  // stays selected.
  QueueSteps(1);
  EXPECT_EQ(Command("@M1\r"), "*028\r");
  EXPECT_EQ(Command("@M\r"), "@M00\r");
  TakenEntry entry;
  // Takes entries until none is left, so that the next refusal can only come from the limit
  // switch.
  while (take_entry(*tvlink::step_memory(), &entry)) {
  }
  AssignInput(243, 0);
  SetInput(243, true);
  EXPECT_EQ(Command("@@\r"), "\r");
  EXPECT_EQ(Command("@M2\r"), "*062\r");
  SetInput(243, false);
  Cycle();
  EXPECT_EQ(Command("@M2\r"), "\r");
}

TEST_F(TvlinkMasterCommandsTest, StopCommandsActOnlyWhileStepsAreQueued) {
  Open();
  Command("@@\r");
  QueueSteps(3);
  // Compared with the 04 that "@@" gives in the transcript, the queued steps add the leading 1.
  // After "@S" both digits are 0, so the 4 is lost along with the steps.
  EXPECT_EQ(Command("@X\r"), "@X14\r");
  EXPECT_EQ(Command("@B\r"), "\r");
  // "@B" only leaves a request for the planning to act on, while "@S" empties the ring at once and
  // asks for the positions to be taken over again.
  EXPECT_TRUE(tvlink::controller_state().stop_request);
  EXPECT_EQ(Command("@S\r"), "\r");
  EXPECT_EQ(tvlink::step_queue_fill(), 0u);
  EXPECT_TRUE(tvlink::controller_state().resync_request);
  EXPECT_EQ(Command("@X\r"), "@X00\r");
}

TEST_F(TvlinkMasterCommandsTest, PositionsComeFromTheStepOutputOrTheCommandedPosition) {
  Open();
  // The two sources get different values so that the reply shows which one was read: 42 is the
  // commanded position, 500 the step output. In mode 0 they differ between "@P" and "@L"; in mode
  // 2 "@P" gives 500 as well.
  tvlink::set_axis_position(0, 500);
  tvlink::controller_state().commanded_units[0] = 42;
  EXPECT_EQ(Command("@PX\r"), "@PX42\r");
  EXPECT_EQ(Command("@LX\r"), "@LX500\r");
  Command("@@\r");
  Command("@M2\r");
  EXPECT_EQ(Command("@PX\r"), "@PX500\r");
}

TEST_F(TvlinkMasterCommandsTest, RotaryZPositionsStayWithinOneRevolution) {
  tvlink::set_param(tvlink::Param::DA, 1);
  Open();
  const struct {
    int32_t steps;
    const char* l_reply;
  } cases[] = {{250, "@LZ50\r"}, {-30, "@LZ70\r"}, {100, "@LZ100\r"}, {200, "@LZ100\r"}, {0, "@LZ0\r"}};
  for (const auto& c : cases) {
    tvlink::set_axis_position(2, c.steps);
    EXPECT_EQ(Command("@LZ\r"), c.l_reply) << c.steps;
  }
  tvlink::set_axis_position(2, 250);
  EXPECT_EQ(Command("@PZ\r"), "@PZ50\r");
}

TEST_F(TvlinkMasterCommandsTest, StatusAndTimeRepliesUseTheClock) {
  Open();
  module_.set_time_ms(49530250 - 1);  // 13:45:30.25 after the next cycle's step
  Cycle();
  EXPECT_EQ(Command("@$\r"), "@$T=49530250,I=1,O=0,B=6\r");
  // The same clock in whole seconds, padded to ten digits: 49530250 ms become 49530.
  EXPECT_EQ(Command("@V7\r"), "@V0000049530\r");
}

TEST_F(TvlinkMasterCommandsTest, OverlongLineKeepsItsFirst97Characters) {
  Open();
  // "@N" and 94 zeros fill 96 characters, so the 1 is the 97th and the last one kept. If "2345"
  // got through, the value read back would be 12345 instead of 1.
  const std::string line = "@N" + std::string(94, '0') + "1" + "2345";
  EXPECT_EQ(Command(line + "\r"), "\r");
  EXPECT_EQ(Command("@N\r"), "@N1\r");
  EXPECT_TRUE(Logged(line.substr(0, 97)));
}

TEST_F(TvlinkMasterCommandsTest, RecordingFileWithRes7) {
  // With this parameter at 0 the transcript gets *001 for "@A1"; with 1 the recording starts and
  // its file exists right after the line.
  tvlink::set_param(tvlink::Param::RES7, 1);
  Open();
  EXPECT_EQ(Command("@A1\r"), "\r");
  EXPECT_EQ(Command("@A\r"), "@A1\r");
  EXPECT_TRUE(std::filesystem::exists("TVCORE.STR"));
  EXPECT_EQ(Command("@A0\r"), "\r");
  EXPECT_EQ(Command("@A\r"), "@A0\r");
}

class TvlinkDumpTest : public TvlinkMasterCommandsTest {
 protected:
  // Three steps after the start-up's wait entry, all consumed.
  void QueueAndConsume() {
    // A failed ASSERT leaves only this helper, and the calling test runs on with fewer entries.
    ASSERT_TRUE(tvlink::step_queue_put(0x03, 100, 0));
    ASSERT_TRUE(tvlink::step_queue_put(0x08, 200, 1));
    // The ramp class isn't an argument of the put but a current setting stored with each entry, so
    // only the third step gets 2. It goes back to 0 afterwards to keep later entries unaffected.
    tvlink::set_current_ramp_class(2);
    ASSERT_TRUE(tvlink::step_queue_put(0x2E, 300, 0));
    tvlink::set_current_ramp_class(0);
    TakenEntry entry;
    while (take_entry(*tvlink::step_memory(), &entry)) {
    }
  }
};

TEST_F(TvlinkDumpTest, StepTimeDumpListsConsumedIntervalsNewestFirst) {
  Open();
  QueueAndConsume();
  EXPECT_EQ(Command("@=5\r"), "");
  // The steps come first, newest on top, then the start-up's wait entry, whose interval field
  // holds its kind, 6. The fifth row reaches back beyond it and reads 0.
  EXPECT_EQ(ReadFile("TVCORE.TST"), "Schrittepuffer, Zeiten\r\n1:300\r\n2:200\r\n3:100\r\n4:6\r\n5:0\r\n");
}

TEST_F(TvlinkDumpTest, StepBufferDumpShowsStepsAndSpecialEntries) {
  Open();
  QueueAndConsume();
  EXPECT_EQ(Command("@!4\r"), "");
  // The third column is the ramp class, 2 for the newest step. A letter marks an axis that steps,
  // in lower case if its direction bit is set: 0x2E steps X, Y and Z with the bit set for Y alone,
  // giving "XyZ-", and 0x03 gives "x---".
  EXPECT_EQ(ReadFile("TVCORE.TST"),
            "Schrittepuffer, Schritte und Zeiten\r\n"
            "1       300  2 6E XyZ-\r\n"
            "2       200  0 49 -Y--\r\n"
            "3       100  0 43 x---\r\n"
            // The wait counted its parameter down to 0 as it held the ring.
            "4         6  0 00 Warte50ms\r\n");
}

TEST_F(TvlinkDumpTest, RampDumpListsEachRecordAndItsTable) {
  Open();
  // Only the first axis and row are built, because the dump shows a table's contents only once
  // there are some.
  tvlink::build_ramp_table(0, 0);
  EXPECT_EQ(Command("@.\r"), "");
  const std::string dump = ReadFile("TVCORE.TST");
  const int32_t entries = tvlink::axis_ramp(0).ramp;
  ASSERT_GT(entries, 0);
  // The durations are 596000 divided by the speeds, rounded down: 596 for the start speed 1000 and
  // 59 for the top speed 10000. The table itself begins with that shortest interval.
  EXPECT_TRUE(dump.starts_with(
      "Rampenwerte\r\n\r\n1: speed=10000\r\n1: rampstart=1000\r\n1: ramp=" + std::to_string(entries) +
      "\r\n1: sdauer=596\r\n1: mdauer=59\r\n1: izaehler=1\r\n1: inenner=1\r\n0:59\r\n"))
      << dump.substr(0, 200);
  // The table is listed with one row more than its entry count, and that closing row is 0.
  EXPECT_NE(dump.find("\r\n" + std::to_string(entries) + ":0\r\n--------------\r\n2: speed=10000\r\n"),
            std::string::npos);
  std::size_t separators = 0;
  for (std::size_t pos = 0; (pos = dump.find("\r\n--------------\r\n", pos)) != std::string::npos; ++pos) ++separators;
  // The separator stands between records, so four axes give three.
  EXPECT_EQ(separators, 3u);
}

TEST_F(TvlinkDumpTest, DumpCountIsClamped) {
  Open();
  const struct {
    const char* line;
    std::size_t lines;
  } cases[] = {{"@=\r", 16385}, {"@=99999\r", 16385}, {"@=-5\r", 1}, {"@=0\r", 1}, {"@=x\r", 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(Command(c.line), "");
    const std::string dump = ReadFile("TVCORE.TST");
    std::size_t count = 0;
    for (char ch : dump) count += ch == '\n' ? 1 : 0;
    EXPECT_EQ(count, c.lines) << c.line;
  }
}

}  // namespace
}  // namespace tvlink_test
