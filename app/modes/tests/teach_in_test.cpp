// Teach-in: the line formats and their edge cases without the machine, then
// scripted sessions against the simulated controller (jogs through the
// manual mode) saved in HPGL, drill and DIN/ISO, the list's marker, saving
// and ending, and the errors at the start and while recording.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_numbers.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/params/key_files.h"
#include "modes/manual/manual.h"
#include "modes/teach_in/teach_in.h"
#include "modes/teach_in/teach_in_lines.h"
#include "modes/teach_in/teach_in_window.h"
#include "modes/tests/mode_fixture.h"
#include "support/golden_file.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "support/file_bytes.h"

namespace {

TAxes At(int32_t x, int32_t y, int32_t z = 0, int32_t u = 0) {
  TAxes axes;
  axes.v[0] = x, axes.v[1] = y, axes.v[2] = z, axes.v[3] = u;
  return axes;
}

TEST(TeachInLines, WordsCoordinatesAndFeeds) {
  EXPECT_EQ(AxisWord('X', 12050, 0), "X12.050 ");
  EXPECT_EQ(AxisWord('Y', 500, 1000), "Y-0.500 ");
  EXPECT_EQ(AxisWord('Z', -2000, 0), "Z-2.000 ");
  EXPECT_EQ(HpglCoordinate(-30, 0), -1);
  EXPECT_EQ(HpglCoordinate(1000, 0), 40);
  EXPECT_EQ(TeachInFourthAxisLetter(3), 'A');
  EXPECT_EQ(TeachInFourthAxisLetter(9), 'U');
  EXPECT_EQ(FeedLine(100.0), "F100");
  EXPECT_EQ(FeedLine(1.05), "F1.05");
  EXPECT_EQ(FeedLine(0.5), "F0.50");
}

TEST(TeachInLines, PositionLinesByFormat) {
  TTeachInContext context;
  context.zero = At(1000, 2000, 0, 0);
  const struct {
    TTeachInFormat format;
    bool rapid, allAxes, has4th;
    TAxes pos;
    const char* line;
  } cases[] = {
      {TTeachInFormat::DinIso, true, false, false, At(13050, 2000), "G00 X12.050 "},
      {TTeachInFormat::DinIso, false, false, false, At(1000, 1500), "G01 Y-0.500 "},
      {TTeachInFormat::DinIso, true, true, false, At(1000, 2000), "G00 X0.000 Y0.000 Z0.000 "},
      {TTeachInFormat::DinIso, false, true, true, At(1000, 2000, 0, 90000), "G01 X0.000 Y0.000 Z0.000 A90.000 "},
      {TTeachInFormat::DinIso, false, false, true, At(1000, 2000, 0, 45000), "G01 A45.000 "},
      {TTeachInFormat::Hpgl, true, false, false, At(970, 2025), "PU-1,1;"},
      {TTeachInFormat::Hpgl, false, false, false, At(26000, 2000), "PD1000,0;"},
      {TTeachInFormat::Drill, true, false, false, At(500, 2500), "X-500Y500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    context.format = c.format;
    context.rapid = c.rapid;
    context.has4th = c.has4th;
    context.fourthLetterParam = 3;
    EXPECT_EQ(PositionLine(context, c.pos, At(1000, 2000), c.allAxes), c.line);
  }
}

TEST(TeachInLines, ArcsAndTheirFallBacks) {
  TTeachInContext context;
  const struct {
    TTeachInFormat format;
    TAxes p1, p2, p3;
    const char* line;
  } cases[] = {
      // A quarter circle counter-clockwise around (0, 0) from (10, 0) over 45 degrees.
      {TTeachInFormat::DinIso, At(10000, 0), At(7071, 7071), At(0, 10000), "G03 X0.000 Y10.000 I-10.000 J0.000 "},
      {TTeachInFormat::DinIso, At(0, 10000), At(7071, 7071), At(10000, 0, 500), "G02 X10.000 Y0.000 I0.000 J-10.000 Z0.500 "},
      {TTeachInFormat::DinIso, At(0, 0), At(5000, 5000), At(10000, 10000), "G01 X10.000 Y10.000 "},
      {TTeachInFormat::DinIso, At(0, 0), At(0, 0), At(10000, 0), "G01 X10.000 "},
      {TTeachInFormat::DinIso, At(0, 0), At(5000, 0), At(10000, 1), "G03 X10.000 Y0.001 I2.500 J25000.000 "},
      {TTeachInFormat::Hpgl, At(10000, 0), At(7071, 7071), At(0, 10000), "AT282,282,0,400;"},
      {TTeachInFormat::Hpgl, At(0, 0), At(5000, 5000), At(10000, 10000), "PD400,400;"},
      {TTeachInFormat::Hpgl, At(0, 0), At(5000, 5000), At(5000, 5000), "PD200,200;"},
      {TTeachInFormat::Hpgl, At(0, 0), At(5000, 5000), At(20000, 20000), "AT200,200,800,800;"},
      {TTeachInFormat::Drill, At(10000, 0), At(7071, 7071), At(0, 10000), "X0Y10000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    context.format = c.format;
    EXPECT_EQ(ArcLine(context, c.p1, c.p2, c.p3, c.p1), c.line);
  }
}


class TeachInTest : public ModeTest {
 protected:
  void SetUp() override {
    ModeTest::SetUp();
    ConnectTo(true);
    gHomingCompleted = 1;
  }

  TRecordingTeachInWindow& Window() { return RecordingTeachInWindow(); }

  void Tick() {
    ModeStep();
    ShowTeachInForm();
    ShowManualPanel();
  }
  bool RunUntilEnded(int32_t limit_ms = 5000) {
    for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
      Tick();
      if (!OnStack(psTeachIn)) return true;
    }
    return false;
  }
  bool RunUntilIdle(int32_t limit_ms = 20000) {
    for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
      Tick();
      if (gTeachInSubStep == 10 && gProgramState == psTeachIn) return true;
    }
    return false;
  }
  void Begin(TTeachInFormat format) {
    Answer("@Y", "@Y,0000");  // no limit switch active
    Window().SetFormat(format);
    StateStackOp(soPush, psTeachIn);
    ASSERT_TRUE(RunUntilIdle());
  }
  // Manual jogging, pushed by teach-in, leaves the machine at the position.
  void JogTo(const TAxes& pos) {
    EndManualWhenIdle([&] {
      for (int32_t axis = 0; axis < 4; ++axis) sim_->positions[axis] = gMachinePos[axis] = pos.v[axis];
    });
    for (int32_t elapsed = 0; elapsed < 20000 && gProgramState != psTeachIn; elapsed += 5) Tick();
    ASSERT_EQ(gProgramState, psTeachIn);
    // The recording tick, then an idle tick that takes the position over.
    Tick();
    Tick();
  }
  // Ends the manual jogging that teach-in pushed once it is at rest, after
  // the operator's part.
  void EndManualWhenIdle(const std::function<void()>& operate = [] {}) {
    for (int32_t elapsed = 0; elapsed < 20000 && !(gProgramState == psManual && gManualSubStep == 6); elapsed += 5) {
      Tick();
    }
    ASSERT_EQ(gProgramState, psManual);
    operate();
    EndManual();
  }
  void Rapid(bool rapid) {
    Window().SetRapid(rapid);
    SelectTeachInRapid(rapid);
  }
  // A session: zero point, a rapid move, a lowered chain of two lines, an arc,
  // a taken-over position, a tool and the program end.
  void Session() {
    TeachZeroPoint();
    JogTo(At(1000, 1000, 0));
    StartRecording();
    SelectTeachInTool(2);
    JogLine(At(13050, 1000, 0), true);
    Rapid(false);
    if (Window().Format() == TTeachInFormat::DinIso) {
      SetTeachInFeed(1.05);
      SetTeachInSpindle(true);
    }
    TeachLine();
    JogTo(At(13050, 1000, 2000));
    JogTo(At(21050, 1000, 2000));
    JogTo(At(21050, 1000, 2000));  // no movement: the chain ends
    ASSERT_TRUE(RunUntilIdle());
    TeachArc();
    JogTo(At(17050, 9000, 2000));  // on the circle of radius 10 mm around (11050, 1000)
    JogTo(At(11050, 11000, 2000));
    JogTo(At(11050, 11000, 2000));  // the next via point not moved to: done
    ASSERT_TRUE(RunUntilIdle());
    Rapid(true);
    TakeOverPosition();
    AddProgramEnd();
  }
  void JogLine(const TAxes& pos, bool rapid) {
    Rapid(rapid);
    TeachLine();
    JogTo(pos);
    ASSERT_TRUE(RunUntilIdle());
  }
};

TEST_F(TeachInTest, SessionsAreSavedInEachFormat) {
  const struct {
    TTeachInFormat format;
    const char* golden;
    const char* name;
  } cases[] = {
      {TTeachInFormat::Hpgl, "golden/teachin_hpgl.plt", "TEACHIN.PLT"},
      {TTeachInFormat::Drill, "golden/teachin_drill.drl", "TEACHIN.DRL"},
      {TTeachInFormat::DinIso, "golden/teachin_din.cnc", "TEACHIN.CNC"},
  };
  torvik_test::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    Window().Clear();
    ResetTeachIn();
    Begin(c.format);
    Session();
    const std::string path = folder.file(c.name);
    Window().QueueSavePath(path);
    EndTeachIn();
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_TRUE(TeachInSaved());
    const std::string bytes = torvik_test::FileBytes(path);
    EXPECT_GOLDEN(torvik_test::TestData(c.golden), bytes);
    EXPECT_TRUE(bytes.ends_with("\r\n   \r\n"));
  }
}

TEST_F(TeachInTest, TheListKeepsItsMarkerAndTheSelection) {
  Begin(TTeachInFormat::Drill);
  StartRecording();
  EXPECT_EQ(TeachInLines(), (std::vector<std::string>{"%drill", "T1", "   "}));
  SelectTeachInLine(1);
  SelectTeachInTool(3);
  EXPECT_EQ(TeachInLines(), (std::vector<std::string>{"%drill", "T3", "T1", "   "}));
  DeleteTeachInLine();  // T1, the line after the inserted one
  EXPECT_EQ(TeachInLines(), (std::vector<std::string>{"%drill", "T3", "   "}));
  DeleteTeachInLine();  // the marker stays
  EXPECT_EQ(TeachInLines().back(), "   ");
  EXPECT_EQ(TeachInLines().size(), 3u);
}

TEST_F(TeachInTest, SavingAsksBeforeOverwriting) {
  torvik_test::TempFolder folder;
  const std::string path = folder.file("TEACHIN.CNC");
  std::ofstream(path) << "old";
  Begin(TTeachInFormat::DinIso);
  StartRecording();
  // No: the dialog again; cancelled there: nothing written, counted as saved.
  seams_.windows.questionAnswer = 7;
  Window().QueueSavePath(path);
  SaveTeachIn();
  EXPECT_EQ(torvik_test::FileBytes(path), "old");
  EXPECT_TRUE(TeachInSaved());
  // Yes: written.
  SetTeachInFeed(100);
  seams_.windows.questionAnswer = 1;
  Window().QueueSavePath(path);
  SaveTeachIn();
  EXPECT_EQ(torvik_test::FileBytes(path), "%prog\r\nG90 G71 G17\r\nT1 M6\r\nF100\r\n   \r\n");
  // An unchanged list ends without the dialog.
  const std::size_t events = Window().Events().size();
  EndTeachIn();
  EXPECT_EQ(Window().Events().size(), events + 1);  // "close" only
}

TEST_F(TeachInTest, ALimitSwitchAtTheStartEndsTeachIn) {
  Answer("@Y", "@Y,0100");
  StateStackOp(soPush, psTeachIn);
  ASSERT_TRUE(RunUntilEnded());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
}

// An error before the window is shown still ends teach-in; one reported by
// manual jogging is not reported again.
TEST_F(TeachInTest, ControllerErrorsEndTeachInAndAreReportedOnce) {
  StateStackOp(soPush, psTeachIn);
  ModeStep();  // the window is created, not yet shown
  gControllerError = 5;
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(boxes_.Shown().size(), 1u);

  boxes_.Clear();
  Window().Clear();
  Begin(TTeachInFormat::DinIso);
  StartRecording();
  TeachLine();
  EndManualWhenIdle([&] {
    gControllerError = 5;
    RunModes(200);
  });
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(gControllerError, 0);
}

// A motion key during idle goes back to the queue for manual jogging: before
// recording it teaches the zero point, once recording it records a line;
// other keys are dropped.
TEST_F(TeachInTest, TheKeypadHandsMotionKeysToManualJogging) {
  gKeypadActive = 1;
  gKeyBindings[ksMoveXPlus] = 40;
  gKeyBindings[ksStart] = 41;
  Begin(TTeachInFormat::DinIso);
  QueueKey(99);
  Tick();
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EQ(gTeachInSubStep, 10);
  QueueKey(40);
  Tick();
  EXPECT_EQ(gTeachInSubStep, 30);
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(NextKey(), 40);
  ClearKeys();
  EndManualWhenIdle();
  ASSERT_TRUE(RunUntilIdle());
  StartRecording();
  QueueKey(40);
  Tick();
  EXPECT_EQ(gTeachInSubStep, 40);
}

}  // namespace
