// The byte link through the exports: routing, flow control, full and empty
// rings, and a closed link.
#include <gtest/gtest.h>

#include <string>

#include "controller/controller_modes.h"
#include "controller_fixture.h"
#include "link/host_link.h"
#include "tvlink/tv_comm.h"

namespace tvlink_test {
namespace {

using TvlinkHostLinkTest = ControllerTest;

// Reads the ring directly, with no Cycle() in between, so a test sees the bytes as they were
// routed, before the controller interprets them.
std::string TakePriorityBytes() {
  std::string bytes;
  while (tvlink::priority_ring_avail()) bytes.push_back(static_cast<char>(tvlink::priority_ring_get()));
  return bytes;
}

// Reading a byte is also what can send the resume byte 0x02, so a test that drains after a stop
// finds it in the replies.
void DiscardCommandBytes() {
  while (tvlink::command_ring_avail()) tvlink::command_ring_get();
}

TEST_F(TvlinkHostLinkTest, StopsOnceAbove64500AndResumesOnceBelow50000) {
  Open();
  // 64500 bytes reach the limit but don't exceed it. The single byte that follows makes 64501 and
  // triggers 0x03.
  tv_comm_puts(std::string(64500, 'A').c_str());
  EXPECT_EQ(TakeReplies(), "");
  tv_comm_putc('A');
  EXPECT_EQ(TakeReplies(), "\x03");
  EXPECT_TRUE(Logged("    03"));
  // The fill grows to 64505, but a stop is announced once, not per byte.
  tv_comm_puts("AAAA");
  EXPECT_EQ(TakeReplies(), "");

  while (tvlink::command_ring_fill() > 50000) tvlink::command_ring_get();
  // The fill is exactly 50000 here. The limit is strict, so nothing is sent until one more byte is
  // read.
  EXPECT_EQ(TakeReplies(), "");
  // The read itself sends 0x02. No Cycle() runs in this test.
  tvlink::command_ring_get();
  EXPECT_EQ(tvlink::command_ring_fill(), 49999u);
  EXPECT_EQ(TakeReplies(), "\x02");
  EXPECT_TRUE(Logged("    02"));
  DiscardCommandBytes();
  EXPECT_EQ(TakeReplies(), "");

  // The next stop is announced again.
  tv_comm_puts(std::string(64501, 'B').c_str());
  EXPECT_EQ(TakeReplies(), "\x03");
  DiscardCommandBytes();
  EXPECT_EQ(TakeReplies(), "\x02");
}

TEST_F(TvlinkHostLinkTest, NoResumeByteWithoutAStop) {
  Open();
  // 60000 lies between the two limits: draining passes below 50000, but no 0x03 went out before,
  // so there is nothing to take back.
  tv_comm_puts(std::string(60000, 'A').c_str());
  DiscardCommandBytes();
  EXPECT_EQ(TakeReplies(), "");
}

TEST_F(TvlinkHostLinkTest, AtLineGoesWholeToThePriorityRingEvenWhileStopped) {
  Open();
  tv_comm_puts(std::string(64501, 'A').c_str());
  ASSERT_EQ(TakeReplies(), "\x03");
  tv_comm_puts("@X\r");
  // Still 64501: none of the three bytes of the @ line was counted in the command ring.
  EXPECT_EQ(tvlink::command_ring_fill(), 64501u);
  EXPECT_EQ(TakePriorityBytes(), "@X\r");
  DiscardCommandBytes();
}

TEST_F(TvlinkHostLinkTest, AtInsideALineDivertsTheRestOfIt) {
  Open();
  // The diversion starts at '@' and ends with the first CR, which goes along with it. "G1"
  // therefore has no CR of its own and joins the next line as "G1V2".
  tv_comm_puts("G1@X\rV2\r");
  EXPECT_EQ(TakePriorityBytes(), "@X\r");
  std::string command;
  while (tvlink::command_ring_avail()) command.push_back(static_cast<char>(tvlink::command_ring_get()));
  EXPECT_EQ(command, "G1V2\r");
}

// Answers each command line with "#" and the line: enough to see the order.
void EchoOneLinePerCycle() {
  std::string line;
  while (tvlink::command_ring_avail()) {
    const char byte = static_cast<char>(tvlink::command_ring_get());
    if (byte == '\r') {
      tvlink::reply_puts(("#" + line + "\r").c_str());
      // One line per call leaves "L2" in the ring for the second cycle, which makes the order
      // visible.
      return;
    }
    line.push_back(byte);
  }
}

TEST_F(TvlinkHostLinkTest, PriorityLinesOvertakeQueuedLines) {
  tvlink::ControllerModeHandlers* mode0 = tvlink::controller_mode_handlers(0);
  // Kept so that mode 0 gets its own interpreter back at the end. The checks in between use
  // EXPECT, which does not leave the test early on a failure.
  const tvlink::ModeFunction saved = mode0->interpret;
  mode0->interpret = EchoOneLinePerCycle;
  Open();
  // "@H" is sent last but answered first.
  tv_comm_puts("L1\rL2\r@H\r");
  Cycle();
  EXPECT_EQ(TakeReplies(), "@H50\r#L1\r");
  Cycle();
  EXPECT_EQ(TakeReplies(), "#L2\r");
  mode0->interpret = saved;
}

TEST_F(TvlinkHostLinkTest, EmptyReplyRingGivesZeroAndMovesNothing) {
  tv_comm_open();
  open_ = true;
  EXPECT_EQ(tv_comm_avail(), 0);
  EXPECT_EQ(tv_comm_getc(), 0);
  EXPECT_EQ(tv_comm_getc(), 0);
  // Had the empty reads moved the read position, this reply would not arrive whole.
  EXPECT_EQ(Command("@H\r"), "@H50\r");
}

TEST_F(TvlinkHostLinkTest, FullCommandRingDropsNewBytesAndKeepsUnreadOnes) {
  Open();
  // The counter is compared as a difference, so earlier drops don't matter.
  const uint32_t dropped_before = tvlink::link_drop_counts().command;
  std::string sent;
  // The repeating alphabet shows a shifted or overwritten byte, which a run of one letter would
  // hide. 65540 bytes are 5 more than the ring holds.
  for (int i = 0; i < 65540; ++i) sent.push_back(static_cast<char>('a' + i % 26));
  tv_comm_puts(sent.c_str());
  EXPECT_EQ(tvlink::command_ring_fill(), 65535u);
  EXPECT_EQ(tvlink::link_drop_counts().command - dropped_before, 5u);
  std::string received;
  while (tvlink::command_ring_avail()) received.push_back(static_cast<char>(tvlink::command_ring_get()));
  EXPECT_EQ(received, sent.substr(0, 65535));
  // The fill passed 64500 and was drained again, so flow-control bytes are waiting here.
  TakeReplies();
}

TEST_F(TvlinkHostLinkTest, FullPriorityRingDropsNewBytes) {
  Open();
  const uint32_t dropped_before = tvlink::link_drop_counts().priority;
  // 301 bytes with the '@'; 255 fit and 46 are dropped.
  const std::string sent = "@" + std::string(300, 'H');
  tv_comm_puts(sent.c_str());
  EXPECT_EQ(tvlink::link_drop_counts().priority - dropped_before, 46u);
  EXPECT_EQ(TakePriorityBytes(), sent.substr(0, 255));
  tv_comm_putc('\r');  // ends the priority line
  // The CR is still routed to the priority ring: dropping bytes doesn't end the line.
  EXPECT_EQ(TakePriorityBytes(), "\r");
}

// A reply line never reaches the host in part: two half lines would merge
// into one. What does not fit whole is dropped whole, and counted.
TEST_F(TvlinkHostLinkTest, FullReplyRingDropsWholeLinesAndKeepsUnreadOnes) {
  Open();
  const uint32_t dropped_before = tvlink::link_drop_counts().reply;
  for (int batch = 0; batch < 3; ++batch) {
    std::string lines;
    // 80 lines of 3 bytes are 240, which fit the priority ring's 255. Hence three batches with a
    // cycle after each.
    for (int i = 0; i < 80; ++i) lines += "@H\r";
    tv_comm_puts(lines.c_str());
    Cycle();
  }
  tvlink::reply_puts("@X1\r");  // 3 bytes free: too few for its 4
  tvlink::send_event_byte(0x01);
  std::string expected;
  for (int i = 0; i < 1020 / 5; ++i) expected += "@H50\r";
  EXPECT_EQ(TakeReplies(), expected + "\x01");
  // 240 replies of 5 bytes make 1200. 204 of them (1020 bytes) are kept, 36 are dropped, and the 4
  // bytes of "@X1" come on top.
  EXPECT_EQ(tvlink::link_drop_counts().reply - dropped_before, 1200u - 1020u + 4u);
}

// A host that stops reading while it sends must still learn to stop, and
// later to go on, however many replies were dropped meanwhile.
TEST_F(TvlinkHostLinkTest, FlowControlBytesGetThroughAFullReplyRing) {
  Open();
  for (int i = 0; i < 1100; ++i) tvlink::reply_put('x');
  tvlink::reply_puts("@X1\r");
  tv_comm_puts(std::string(64501, 'A').c_str());
  DiscardCommandBytes();
  // Ordinary bytes stop at 1021, which leaves places for one 0x03 and one 0x02. Both are needed at
  // once, as the host reads nothing between stop and resume.
  EXPECT_EQ(TakeReplies(), std::string(1021, 'x') + "\x03\x02");
  EXPECT_TRUE(Logged("    03"));
  EXPECT_TRUE(Logged("    02"));
}

TEST_F(TvlinkHostLinkTest, ClosedLinkExportsAreNoOps) {
  EXPECT_EQ(tv_comm_putc('A'), 1);
  EXPECT_EQ(tv_comm_puts("@H\r"), 1);
  EXPECT_EQ(tv_comm_avail(), 0);
  EXPECT_EQ(tv_comm_getc(), 0);
  EXPECT_EQ(tv_comm_close(), 1);
  EXPECT_EQ(module_.starts(), 0);
  EXPECT_EQ(module_.stops(), 0);
  EXPECT_FALSE(tvlink::priority_ring_avail());

  // A reply written while the link is closed must not show up after the next open.
  tvlink::reply_puts("@X00\r");
  tv_comm_open();
  open_ = true;
  EXPECT_EQ(tv_comm_avail(), 0);
}

TEST_F(TvlinkHostLinkTest, ReopenStartsWithEmptyRings) {
  Open();
  tv_comm_puts(std::string(64501, 'A').c_str());
  // Closes while the host is stopped and 64501 bytes are unread, so both have to be cleared for
  // the reopened link.
  Close();
  Open();
  EXPECT_FALSE(tvlink::command_ring_avail());
  EXPECT_EQ(tv_comm_avail(), 0);
  // Not stopped any more: the next stop is announced.
  tv_comm_puts(std::string(64501, 'A').c_str());
  EXPECT_EQ(TakeReplies(), "\x03");
  DiscardCommandBytes();
  TakeReplies();
}

}  // namespace
}  // namespace tvlink_test
