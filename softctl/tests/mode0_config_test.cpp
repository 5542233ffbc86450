// The configuration mode: set and read-back lines with their replies and
// refusals, in the order a host sends them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "base/speed_rows.h"
#include "controller_fixture.h"
#include "planning/ramp_tables.h"
#include "steps/step_queue.h"
#include "tvlink/tv_comm.h"

namespace tvlink_test {
namespace {

// Sends the configuration mode's lines, "#" to set and "&" to read back, and compares every reply
// exactly. An accepted setting answers a bare CR and a refused one a "*" code. Run sends a whole
// list within one session, so a read-back line checks what the lines before it have left,
// including after a refusal. The tests then look into the speed rows, ramps and axis setups for
// effects that no reply shows. The last tests bypass Run and queue many lines at once, first for a
// single cycle and then against a running cycle thread.
struct Exchange {
  const char* line;
  const char* reply;
};

class TvlinkConfigModeTest : public ControllerTest {
 protected:
  void Run(std::initializer_list<Exchange> exchanges) {
    for (const Exchange& exchange : exchanges) {
      // A mismatch is reported with its line and the list goes on, so a later failure may only
      // follow from an earlier one.
      EXPECT_EQ(Command(exchange.line), exchange.reply) << "line " << exchange.line;
    }
  }
};

TEST_F(TvlinkConfigModeTest, SpeedRowsAndCornerAngles) {
  Open();
  // A refused line can still have changed something: "#E5,2000,95" answers *010 for its angle, yet
  // row 5 reads back 2000 afterwards. An angle of 90 is the last one accepted.
  Run({{"#G5,1000\r", "\r"},   {"#G0,1000\r", "*002\r"},  {"#G101,1000\r", "*002\r"}, {"#G5,5\r", "*004\r"},
       {"#G5\r", "*003\r"},     {"#Gx,5\r", "*003\r"},     {"#E5,2000,95\r", "*010\r"},  {"&G5\r", "&G5,2000\r"},
       {"#E6,3000,45\r", "\r"}, {"&E6\r", "&E6,3000,45\r"}, {"#B6,90\r", "\r"},          {"&B6\r", "&B6,90\r"},
       {"#B6,91\r", "*010\r"},  {"&G0\r", "*002\r"},      {"&G\r", "*003\r"}});
  // Row 6 is index 5. Setting its speed leaves the row marked as not built, so no ramp has been
  // made for it yet.
  EXPECT_EQ(tvlink::speed_row(5).built, 0);
}

TEST_F(TvlinkConfigModeTest, RampsAndSpeedsForAllAxesOrOne) {
  Open();
  // Without an axis letter a line sets all four axes, with one it sets that axis alone. The
  // read-back without a letter doesn't reveal differences: after "#SY,1500" the reply to "&S" is
  // still 2000. The letter comes back as it was sent here, "&Sy" with a small y.
  Run({{"#R500\r", "\r"},       {"&R\r", "&R500\r"},       {"&RU\r", "&RU,500\r"},  {"#R9\r", "*006\r"},
       {"#R800\r", "*006\r"},   {"#RX,300\r", "\r"},       {"&RX\r", "&RX,300\r"},  {"#RU,500\r", "\r"},
       {"#RQ,500\r", "*002\r"}, {"#S5\r", "*004\r"},       {"#SX,5\r", "*006\r"},   {"#S2000\r", "\r"},
       {"#SY,1500\r", "\r"},    {"&S\r", "&S2000\r"},      {"&Sy\r", "&Sy,1500\r"}, {"#M20000\r", "\r"},
       {"&M\r", "&M20000\r"},   {"&MX\r", "&MX,20000\r"},  {"&MX5\r", ""},          {"&MQ\r", "*002\r"}});
  // X was changed to 300 on its own, while U kept the 500 set for all.
  EXPECT_EQ(tvlink::param(tvlink::Param::RZ1), 300);
  EXPECT_EQ(tvlink::param(tvlink::Param::RZ4), 500);
  EXPECT_EQ(tvlink::axis_ramp(1).rampstart, 1500);
  EXPECT_EQ(tvlink::axis_ramp(3).speed, 20000);
}

TEST_F(TvlinkConfigModeTest, ResolutionBacklashOffsetAndDirection) {
  Open();
  // The values 1 for Z and N are refused, and the 4000 and 1000 set before them stay in force for
  // the check below. Unlike the speed lines, "&Nx" answers with a capital axis letter.
  Run({{"#ZX,4000\r", "\r"},     {"#NX,1000\r", "\r"},    {"&ZX\r", "&ZX,4000\r"},     {"&Nx\r", "&NX,1000\r"},
       {"#ZX,1\r", "*013\r"},    {"#NX,1\r", "*015\r"},   {"#ZQ,100\r", "*012\r"},     {"#ZX100\r", "*003\r"},
       {"&ZX,\r", "*003\r"},     {"#UY,7\r", "\r"},       {"&UY\r", "&UY,7\r"},        {"#UY,1001\r", "*017\r"},
       {"#OZ,-500\r", "\r"},     {"&OZ\r", "&OZ,-500\r"}, {"#OZ,10000001\r", "*019\r"}, {"#YU,1\r", "\r"},
       {"&YU\r", "&YU,1\r"},     {"#YU,2\r", "*003\r"}});
  // 4000 over 1000 is stored reduced, as 4 over 1.
  EXPECT_EQ(tvlink::axis_setup(0).reduced_numerator, 4);
  EXPECT_EQ(tvlink::axis_setup(0).reduced_denominator, 1);
  // Reversing U leaves just its step bit, 0x02 shifted by two bits for each of the three axes
  // before it, which is 0x80.
  EXPECT_EQ(tvlink::axis_setup(3).plus_pattern, 0x80);
}

TEST_F(TvlinkConfigModeTest, HomingSettings) {
  Open();
  // The closing "&DX" repeats the values of the first line, which shows that the refused "#DX"
  // lines in between stored none of theirs.
  Run({{"#DX,1,90,94,90\r", "\r"}, {"&DX\r", "&DX,1,90,94,90\r"}, {"#D1Y,50\r", "\r"},     {"&D1Y\r", "&D1Y,50\r"},
       {"#D0Y,1\r", "\r"},          {"&D0Y\r", "&D0Y,1\r"},          {"#D5X,1\r", "*003\r"}, {"#DX,2,90,94,90\r", "*003\r"},
       {"#DX,1,0,94,90\r", "*002\r"}, {"#DX,1,90,94\r", "*003\r"},   {"#DQ,1,1,1,1\r", "*012\r"}, {"&D4X\r", "*012\r"},
       {"&D1\r", "*003\r"},         {"&DX\r", "&DX,1,90,94,90\r"}});
}

TEST_F(TvlinkConfigModeTest, SignalsAndPositions) {
  Open();
  // Addresses may be given in decimal or with a trailing H and are read back in hexadecimal: 378H
  // is 888. FFFFh still fits, 70000 doesn't. Setting a position by "#P" or "#L" shows in both
  // read-backs.
  Run({{"#I300,888,0,1\r", "*055\r"}, {"#I5,378H,3,1\r", "\r"},    {"&I5\r", "&I5,378h,3,1\r"},
       {"#Q7,888,9,0\r", "*055\r"},   {"#Q7,70000,1,0\r", "*054\r"}, {"#Q7,FFFFh,1,0\r", "\r"},
       {"&Q7\r", "&Q7,FFFFh,1,0\r"},  {"&Q8\r", "&Q8,000h,0,0\r"}, {"&I256\r", "*055\r"},
       {"#PX,100\r", "\r"},           {"&PX\r", "&PX,100\r"},      {"&LX\r", "&LX,100\r"},
       {"#LY,-40\r", "\r"},           {"&LY\r", "&LY,-40\r"},      {"&PY\r", "&PY,-40\r"},
       {"#PQ,1\r", "*012\r"}});
}

TEST_F(TvlinkConfigModeTest, NumberedParameters) {
  Open();
  // Some values are accepted but read back differently, as with C8 (50 gives 100) and C14 (6 gives
  // 2). C98 can't be set itself and follows C3. Where a parameter holds four numbers, those left
  // out read as 0: "#C477,1,2,3" gives 1,2,3,0.
  Run({{"#C1,300\r", "\r"},        {"&C1\r", "&C1,300\r"},           {"#C50,378H\r", "\r"},
       {"&C50\r", "&C50,888\r"},   {"#C98,1\r", "*021\r"},           {"#C3,7\r", "\r"},
       {"&C98\r", "&C98,7\r"},     {"#C4,5\r", "*061\r"},            {"#C36,-1\r", "*060\r"},
       {"#C8,50\r", "\r"},         {"&C8\r", "&C8,100\r"},           {"#C14,6\r", "\r"},
       {"&C14\r", "&C14,2\r"},     {"#C15,5\r", "\r"},               {"&C15\r", "&C15,0\r"},
       {"&C10\r", "&C10,0,0\r"},   {"&C18\r", "&C18,5\r"},           {"&C37\r", "&C37,0\r"},
       {"&C17\r", "&C17,0,0,0,0\r"}, {"#C477,1,2,3\r", "\r"},        {"&C477\r", "&C477,1,2,3,0\r"},
       {"&C999\r", "*021\r"},      {"#C1\r", "*003\r"},              {"#C\r", "*003\r"},
       {"#H1,5\r", "\r"},          {"&H1\r", "&H1,0\r"},             {"#H5,1\r", "*003\r"},
       {"&H5\r", "&H5,0\r"},       {"&H6\r", "*003\r"},              {"#X\r", "\r"}});
  // Parameter 50 also reaches the memory shared with the step output, here as 888 from 378H.
  EXPECT_EQ(tvlink::step_memory()->step_port, 888u);
}

TEST_F(TvlinkConfigModeTest, RotaryZReadsBackWithinOneRevolution) {
  Open();
  // Mode 0 folds the value on reading, with 100 to the revolution: 250 gives 50, -30 gives 70 and
  // the full turn 200 gives 100.
  Run({{"#C13,1\r", "\r"},  {"#LZ,250\r", "\r"},  {"&LZ\r", "&LZ,50\r"}, {"&PZ\r", "&PZ,50\r"},
       {"#LZ,-30\r", "\r"}, {"&LZ\r", "&LZ,70\r"}, {"#LZ,200\r", "\r"}, {"&LZ\r", "&LZ,100\r"}});
}

TEST_F(TvlinkConfigModeTest, OtherLinesAreRefused) {
  Open();
  Run({{"V1,X100\r", "*001\r"}, {"#K\r", "*021\r"}, {"&K\r", "*021\r"}, {"#\r", "*021\r"}});
  EXPECT_TRUE(Logged("V1,X100"));
  // The log holds the umlaut as the single byte FC. The letters after the escapes are no
  // hexadecimal digits, so each escape ends where it should.
  EXPECT_TRUE(Logged("Kommando f\xFCr diesen Modus ung\xFCltig"));
}

TEST_F(TvlinkConfigModeTest, EveryQueuedLineIsAnsweredInOneCycle) {
  Open();
  tv_comm_puts("#G1,100\r#G2,200\r&G1\r");
  Cycle();
  // Two bare CRs for the settings and then the read-back, in the order sent. The third line
  // already sees the value of the first.
  EXPECT_EQ(TakeReplies(), "\r\r&G1,100\r");
}

TEST_F(TvlinkConfigModeTest, LinesSentWhileTheCycleRunsAreAllAnswered) {
  // Chosen before Open, so that cycles run on their own thread while the lines are still being
  // sent.
  module_.use_cycle_thread(true);
  Open();
  for (int row = 1; row <= 100; ++row) {
    tv_comm_puts(("#G" + std::to_string(row) + "," + std::to_string(100 + row) + "\r").c_str());
  }
  // One more accepted line after the 100 rows makes 101 CRs in all.
  tv_comm_puts("#W\r");
  std::string replies;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The time limit turns a lost reply into a failed comparison instead of a test that hangs.
  while (replies.size() < 101 && std::chrono::steady_clock::now() < give_up) {
    replies += TakeReplies();
    std::this_thread::yield();
  }
  // The cycle thread has to be stopped before the speed row is read from this thread.
  Close();
  EXPECT_EQ(replies, std::string(101, '\r'));
  EXPECT_EQ(tvlink::speed_row(99).speed, 200);
}

}  // namespace
}  // namespace tvlink_test
