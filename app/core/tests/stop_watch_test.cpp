// The watch over a stop: what starts it (a halt that left online), what ends
// it (the controller's word that the machine stands, a new move), and what
// makes the stop overdue (motion reported more than TOB after the first stop
// not yet confirmed: a status, or two differing positions of one axis).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/ms_clock.h"
#include "core/base/param_table.h"
#include "core/link/link_loss.h"
#include "core/link/stop_watch.h"
#include "testing/core_fixture.h"

namespace {

constexpr int32_t kLimit_ms = 1000;  // TOB

using StopWatchTest = CoreTest;

struct TCase {
  const char* name;
  std::function<void()> events;
  bool unconfirmed;  // a stop still waits for the controller's word
  bool overdue;      // given up
};

void Sent(const char* line) { WatchSentLine(line, true); }
void After(int32_t ms) { AdvanceMsClock(ms); }

TEST_F(StopWatchTest, WhatStartsEndsAndGivesUpAStop) {
  gParamTable[param::TOB].value = kLimit_ms;
  const TCase cases[] = {
      {"no stop", [] { TakeStatusReport(true); }, false, false},
      {"a halt", [] { Sent("@B\r"); }, true, false},
      {"the limit switch's halt", [] { Sent("@S\r"); }, true, false},
      {"a halt among lines", [] { Sent("@M1\r@B\r"); }, true, false},
      {"a halt that did not leave", [] { WatchSentLine("@B\r", false); }, false, false},
      {"a halt offline",
       [] {
         gOffline = 1;
         Sent("@B\r");
         gOffline = 0;
       },
       false, false},
      {"a jog speed of 0 on one axis", [] { Sent("!X0\r"); }, false, false},
      {"the link taken offline",
       [] {
         Sent("@B\r");
         TakeLinkOffline();
         gOffline = 0;
       },
       false, false},
      {"standing reported", [] { Sent("@B\r"), TakeStatusReport(false); }, false, false},
      {"a new move", [] { Sent("@B\r"), Sent("$E4,x100\r"); }, false, false},
      {"a job's move", [] { Sent("@B\r"), Sent("V1,X100,Y100\r"); }, false, false},
      {"a homing", [] { Sent("@B\r"), Sent("$HZXY\r"); }, false, false},
      {"a Z correction", [] { Sent("@B\r"), Sent("@GZ20\r"); }, true, false},
      {"moving within TOB", [] { Sent("@B\r"), After(kLimit_ms), TakeStatusReport(true); }, true, false},
      {"moving beyond TOB", [] { Sent("@B\r"), After(kLimit_ms + 1), TakeStatusReport(true); }, false, true},
      {"moving beyond TOB, then standing",
       [] { Sent("@B\r"), After(kLimit_ms + 1), TakeStatusReport(true), TakeStatusReport(false); }, false, false},
      {"moving beyond TOB of the first stop",
       [] { Sent("@B\r"), After(500), Sent("@B\r"), After(kLimit_ms - 499), TakeStatusReport(true); }, false, true},
      {"a position moved beyond TOB",
       [] { Sent("@B\r"), After(kLimit_ms + 1), TakePositionReport(0, 10), TakePositionReport(0, 11); }, false, true},
      {"a position kept beyond TOB",
       [] { Sent("@B\r"), After(kLimit_ms + 1), TakePositionReport(0, 10), TakePositionReport(0, 10); }, true, false},
      {"two axes, each once",
       [] { Sent("@B\r"), After(kLimit_ms + 1), TakePositionReport(0, 10), TakePositionReport(1, 11); }, true, false},
      {"a position moved across TOB",
       [] { Sent("@B\r"), TakePositionReport(0, 10), After(kLimit_ms + 1), TakePositionReport(0, 11); }, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetStop();
    gOffline = 0;
    const uint32_t givenUp = StopsGivenUp();
    c.events();
    SuperviseStop();
    EXPECT_EQ(StopUnconfirmed(), c.unconfirmed);
    EXPECT_EQ(StopsGivenUp() - givenUp, c.overdue ? 1u : 0u);
  }
}

// A Stop asked for again ends the watch: nothing of that stop gives up later.
TEST_F(StopWatchTest, AStopGivenUpIsWatchedNoLonger) {
  gParamTable[param::TOB].value = kLimit_ms;
  Sent("@B\r");
  GiveUpStop();
  EXPECT_FALSE(StopUnconfirmed());
  const uint32_t givenUp = StopsGivenUp();
  AdvanceMsClock(kLimit_ms + 1);
  TakeStatusReport(true);
  EXPECT_FALSE(SuperviseStop());
  EXPECT_EQ(StopsGivenUp(), givenUp);
}

}  // namespace
