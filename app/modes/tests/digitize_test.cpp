// Surface digitizing against the simulated controller: a 3 x 2 grid probed
// with scripted heights, saved, reloaded, transformed and exported (and read
// back by the DIN/ISO reader); the refused runs and files; stopping a run;
// a time-out that must not leave the window's buttons disabled.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/link/controller_caps.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/reply_parser.h"
#include "core/base/file_names.h"
#include "job/load/conversion.h"
#include "job/model/conversion_state.h"
#include "job/model/data_format.h"
#include "job/model/job_element.h"
#include "job/model/job_lists.h"
#include "job/readers/reader_input.h"
#include "modes/digitize/digitize.h"
#include "modes/manual/manual.h"
#include "modes/digitize/digitize_window.h"
#include "modes/tests/mode_fixture.h"
#include "sim/controller_sim.h"
#include "support/golden_file.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "support/file_bytes.h"

namespace {

constexpr int32_t kHeights[6] = {3000, 3500, 4000, 2500, 2750, 3250};


class DigitizeTest : public ModeTest {
 protected:
  void SetUp() override {
    ModeTest::SetUp();
    ConnectTo(true);
    ASSERT_TRUE(ReadyToDigitizeA3x2Grid(60000));
  }

  TRecordingDigitizeWindow& Window() { return RecordingDigitizeWindow(); }

  void Tick() { DigitizeTick(); }
  bool RunUntilSubStep(int32_t subStep, int32_t limit_ms = 60000) {
    for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
      Tick();
      if (gDigitizeSubStep == subStep && gProgramState == psDigitize) return true;
    }
    return false;
  }
  void ScriptHeights() {
    for (int32_t z : kHeights) ScriptProbeOnce("$E86,Z999999", 6, z, 30);
  }
  // A run whose probing move goes on until "@B" (and meanwhile counts as
  // moving in "@X" when moving), stopped during that move; the lines sent
  // from the stop on.
  std::string StopWhileProbing(bool moving) {
    if (moving) {
      ScriptMoveUntilStop("$E86,Z999999");
    } else {
      ScriptProbe("$E86,Z999999", 0, 0, 0);
    }
    StartDigitize();
    if (!RunUntilSubStep(62)) return "never probed";
    RunModes(100);
    const std::size_t from = sim_->Lines().size();
    AbortDigitize();
    if (!RunUntilSubStep(10)) return "never back at rest";
    return RunLines(from);
  }
  // The lines sent from `from` on, one a line, without the probe queries of
  // the idle polling that follows.
  std::string RunLines(std::size_t from) const {
    const std::vector<std::string>& lines = sim_->Lines();
    std::size_t end = lines.size();
    while (end > from && lines[end - 1] == "@I221") --end;
    std::string text;
    for (std::size_t i = from; i < end; ++i) text += lines[i] + "\n";
    return text;
  }
};

TEST_F(DigitizeTest, AGridIsProbedSavedReloadedTransformedAndExported) {
  Window().SetChecked(TDigitizeCheck::Serpentine, true);
  ScriptHeights();
  const std::size_t from = sim_->Lines().size();
  StartDigitize();
  ASSERT_TRUE(RunUntilSubStep(41));
  ASSERT_TRUE(RunUntilSubStep(10));
  EXPECT_EQ(DigitizeResult(), drDataPresent);
  EXPECT_EQ(DigitizedGrid().z, (std::vector<int32_t>{3000, 3500, 4000, 3250, 2750, 2500}));
  EXPECT_TRUE(Window().Enabled(TDigitizeButton::Start));
  EXPECT_TRUE(Window().Enabled(TDigitizeButton::Save));
  const std::string lines = RunLines(from);
  EXPECT_GOLDEN(torvik_test::TestData("golden/digitize_serpentine.txt"), lines);

  torvik_test::TempFolder folder;
  const std::string mes = folder.file("GRID.MES");
  ASSERT_TRUE(WriteMeasurementFile(mes));
  EXPECT_EQ(torvik_test::FileBytes(mes), torvik_test::FileBytes(torvik_test::TestData("golden/digitize_3x2.mes")));

  ASSERT_TRUE(TransformGrid(0));  // invert
  ASSERT_TRUE(ReadMeasurementFile(mes));
  EXPECT_EQ(DigitizedGrid().z, (std::vector<int32_t>{3000, 3500, 4000, 3250, 2750, 2500}));
  EXPECT_EQ(Window().PointCount(), "6 / 6");

  ASSERT_TRUE(TransformGrid(1));  // mirror to the right
  EXPECT_EQ(DigitizedGrid().nx, 5);
  EXPECT_DOUBLE_EQ(Window().Field(TDigitizeField::MaxX), 20.0);
  ASSERT_TRUE(TransformGrid(0));
  EXPECT_EQ(DigitizedGrid().z,
            (std::vector<int32_t>{3500, 3000, 2500, 3000, 3500, 3250, 3750, 4000, 3750, 3250}));
  const std::string cnc = folder.file("GRID.CNC");
  Window().SetChecked(TDigitizeCheck::ExportAlternate, true);
  Window().SetChecked(TDigitizeCheck::ExportCrosswise, false);
  ASSERT_TRUE(WriteGridProgram(cnc));
  EXPECT_GOLDEN(torvik_test::TestData("golden/digitize_5x2_mirrored_inverted.cnc"), torvik_test::FileBytes(cnc));
}

TEST_F(DigitizeTest, WithoutSerpentineEachRowStartsFromMinXAfterALift) {
  Window().SetChecked(TDigitizeCheck::Serpentine, false);
  ScriptHeights();
  const std::size_t from = sim_->Lines().size();
  StartDigitize();
  ASSERT_TRUE(RunUntilSubStep(41));
  ASSERT_TRUE(RunUntilSubStep(10));
  EXPECT_EQ(DigitizedGrid().z, (std::vector<int32_t>{3000, 3500, 4000, 2500, 2750, 3250}));
  const std::string lines = RunLines(from);
  EXPECT_NE(lines.find("$E3,z-1000\n$E3,Z0\n$E2,X0,Y5000\n$E3,Z2000\n@I221\n"), std::string::npos) << lines;
}

TEST_F(DigitizeTest, UnfitFieldsRefuseTheRun) {
  const struct {
    const char* what;
    TDigitizeField field;
    double value;
    bool message;
  } cases[] = {
      {"spacing below 0.01 mm", TDigitizeField::DiffX, 0.009, false},
      {"zero spacing", TDigitizeField::DiffY, 0, false},
      {"negative retract", TDigitizeField::Retract, -1, false},
      {"max below min", TDigitizeField::MaxX, -1, false},
      {"one row", TDigitizeField::MaxY, 4, false},
      {"beyond the point cap", TDigitizeField::MaxX, 100000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const double old = Window().Field(c.field);
    Window().SetField(c.field, c.value);
    Window().SetField(TDigitizeField::DiffX, c.field == TDigitizeField::MaxX && c.message ? 0.01 : Window().Field(TDigitizeField::DiffX));
    const std::size_t boxes = boxes_.Shown().size();
    StartDigitize();
    Tick();
    EXPECT_EQ(gDigitizeSubStep, 10);
    EXPECT_EQ(boxes_.Shown().size() - boxes, c.message ? 1u : 0u);
    Window().SetField(c.field, old);
    Window().SetField(TDigitizeField::DiffX, 5);
  }
}

TEST_F(DigitizeTest, ADamagedFileIsRefusedAndTheGridStays) {
  ScriptHeights();
  StartDigitize();
  ASSERT_TRUE(RunUntilSubStep(41));
  ASSERT_TRUE(RunUntilSubStep(10));
  const std::vector<int32_t> measured = DigitizedGrid().z;
  torvik_test::TempFolder folder;
  const std::string path = folder.file("BAD.MES");
  std::ofstream(path, std::ios::binary) << "3 2 0 10000 0 5000 5000 5000 2000\r\nX:0 Y:0 Z:1\r\n";
  EXPECT_FALSE(ReadMeasurementFile(path));
  EXPECT_EQ(DigitizedGrid().z, measured);
  EXPECT_EQ(Window().Problems().size(), 1u);
  EXPECT_EQ(DigitizeResult(), drDataPresent);
}

// The probe already touching before a point: error 13 and the run's end.
TEST_F(DigitizeTest, AProbeAlreadyTouchingEndsTheRun) {
  sim_->inputStates[221] = true;
  StartDigitize();
  ASSERT_TRUE(RunUntilSubStep(41));
  ASSERT_TRUE(RunUntilSubStep(10));
  ASSERT_FALSE(boxes_.Shown().empty());
  EXPECT_TRUE(Window().Enabled(TDigitizeButton::Start));
  EXPECT_FALSE(Window().Enabled(TDigitizeButton::Stop));
}

// Stopping during the probing move, or with no reply pending, and a time-out:
// each ends with the run's buttons enabled again.
TEST_F(DigitizeTest, StopAndTimeOutEndWithTheButtonsBack) {
  const std::string lines = StopWhileProbing(false);
  EXPECT_EQ(lines.rfind("@X\n", 0), 0u) << lines;
  EXPECT_NE(lines.find("$E3,Z2000\n"), std::string::npos) << lines;
  EXPECT_TRUE(Window().Enabled(TDigitizeButton::Start));
  EXPECT_TRUE(Window().Enabled(TDigitizeButton::End));
  EXPECT_TRUE(Window().Enabled(TDigitizeButton::Load));

  sim_->silentLines.insert("$E3,Z0");
  StartDigitize();
  ASSERT_TRUE(RunUntilSubStep(42));
  ASSERT_TRUE(RunUntilSubStep(10, Param(param::TOP) + 5000));
  EXPECT_TRUE(Window().Enabled(TDigitizeButton::Start));
  EXPECT_TRUE(Window().Enabled(TDigitizeButton::End));
  EXPECT_FALSE(Window().Enabled(TDigitizeButton::Stop));
}

// A stop while the probe still lowers: the status says the machine moves,
// so "@B" stops it, and only once "@X" says it stands does Z go back to the
// start height.
TEST_F(DigitizeTest, AStopWhileTheProbeMovesStopsItBeforeTheWayBack) {
  const std::string lines = StopWhileProbing(true);
  EXPECT_EQ(lines.rfind("@X\n@B\n@X\n$E3,Z2000\n", 0), 0u) << lines;
  EXPECT_EQ(sim_->CountLines("@B"), 1);
  EXPECT_TRUE(Window().Enabled(TDigitizeButton::Start));
}

// The hood opens while the probe lowers: the probe is stopped, and the way
// back to the start height, a move the program would make on its own, stays
// undone: error 12 once, and the run ends with the buttons back (the
// operator lifts the probe with the slow jog, or closes the hood).
TEST_F(DigitizeTest, TheHoodOpenedWhileProbingStopsTheProbeAndMakesNoMoveOfItsOwn) {
  ScriptMoveUntilStop("$E86,Z999999");
  StartDigitize();
  ASSERT_TRUE(RunUntilSubStep(62));
  RunModes(100);
  const std::size_t from = sim_->Lines().size();
  boxes_.Clear();
  sim_->OpenHood();
  ASSERT_TRUE(RunUntilSubStep(10));
  const std::string lines = RunLines(from);
  EXPECT_NE(lines.find("@B\n"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("$E"), std::string::npos) << lines;
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Schutzhaube nicht geschlossen");
  EXPECT_TRUE(Window().Enabled(TDigitizeButton::Start));
  EXPECT_TRUE(Window().Enabled(TDigitizeButton::End));
  EXPECT_FALSE(Window().Enabled(TDigitizeButton::Stop));
  sim_->CloseHood();
}

// A position the probing loop asked for arrives after the stop's status
// query went out: it is not the status, which still says the machine moves.
TEST_F(DigitizeTest, AReplyStillComingIsNotTakenForTheStatus) {
  ScriptMoveUntilStop("$E86,Z999999");
  StartDigitize();
  ASSERT_TRUE(RunUntilSubStep(62));
  sim_->replyDelayTicks = 2;
  std::size_t sent = sim_->Lines().size();
  for (int32_t ticks = 0; ticks < 100 && !(sim_->Lines().size() > sent && sim_->Lines().back() == "@PZ"); ++ticks) {
    sent = sim_->Lines().size();
    Tick();
  }
  ASSERT_EQ(sim_->Lines().back(), "@PZ");
  Tick();  // its reply is still on the way
  const std::size_t from = sim_->Lines().size();
  AbortDigitize();
  ASSERT_TRUE(RunUntilSubStep(10));
  const std::string lines = RunLines(from);
  EXPECT_EQ(lines.rfind("@X\n@B\n@X\n$E3,Z2000\n", 0), 0u) << lines;
}

// Every wait of a run for the end of one of its moves has an end: the
// controller refuses the move (its error in place of the acknowledgement),
// or takes it and never reports its end while the machine stands. Either
// ends the run (the refusal shown; error 100 where the end never comes,
// TOB after the last position changed), with no further move, and the mode
// is back at rest within TOB + 3 s. The moves are every one a run waits
// for: the way to Z 0, over the first point, down to the start height, the
// probing move, the lift, and the way to the next point.
TEST_F(DigitizeTest, EveryWaitForAMovesEndEndsWhenTheMoveIsRefusedOrItsEndNeverComes) {
  const char* const moves[] = {"$E3,Z0", "$E2,X0,Y0", "$E3,Z2000", "$E86,Z999999", "$E3,z-1000", "$E1,X5000,Y0"};
  for (const char* move : moves) {
    for (const bool refused : {true, false}) {
      SCOPED_TRACE(std::string(move) + (refused ? " refused" : " never ends"));
      TearDown();
      SetUp();
      const bool probing = std::string(move) == "$E86,Z999999";
      if (!probing) ScriptProbe("$E86,Z999999", 6, 3000, 30);
      if (refused) {
        sim_->errorReplies[move] = 1;
      } else if (probing) {
        ScriptMoveUntilStop(move);  // the probe never switches either
      } else {
        Answer(move, "");
      }
      boxes_.Clear();
      StartDigitize();
      ASSERT_TRUE(RunUntilSubStep(41));
      for (int32_t ms = 0; ms < 20000 && sim_->CountLines(move) == 0; ms += 5) Tick();
      ASSERT_EQ(sim_->CountLines(move), 1);
      const std::size_t from = sim_->Lines().size();
      EXPECT_TRUE(RunUntilSubStep(10, Param(param::TOB) + 3000)) << "still waiting for the move's end";
      const std::string after = RunLines(from);
      EXPECT_EQ(after.find("$E"), std::string::npos) << after;
      ASSERT_FALSE(boxes_.Shown().empty());
      EXPECT_EQ(boxes_.Shown()[0].text, refused ? "Kommando von Controller abgewiesen" : "Verbindung abgebrochen");
      for (int32_t ms = 0; ms < 10000 && (gOffline || gProgramState != psDigitize); ms += 5) Tick();
    }
  }
}

// A probing move that reaches its end with the probe untouched (its move's
// end comes, the probe's never does) ends the run once the machine stands:
// TOB after the last position changed, error 100, no move after it.
TEST_F(DigitizeTest, AProbingMoveThatEndsUntouchedEndsTheRun) {
  // Unscripted, the simulator's probing move ends at once, with no probe event.
  boxes_.Clear();
  StartDigitize();
  ASSERT_TRUE(RunUntilSubStep(62));
  const std::size_t from = sim_->Lines().size();
  EXPECT_TRUE(RunUntilSubStep(10, Param(param::TOB) + 3000)) << "still waiting for the probe";
  const std::string after = RunLines(from);
  EXPECT_EQ(after.find("$E"), std::string::npos) << after;
  ASSERT_FALSE(boxes_.Shown().empty());
  EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");
}

// The probing move goes down and the lift up: with the Z axis turned
// (ZAXDIS) down is towards smaller Z.
TEST_F(DigitizeTest, ProbingGoesDownAndTheLiftUpWhicheverWayZCounts) {
  std::string transcript;
  for (const int32_t zaxdis : {0, 1}) {
    SCOPED_TRACE(zaxdis);
    // With the Z axis turned, Z is negative below the top.
    const int32_t down = zaxdis != 0 ? -1 : 1;
    SetParam(param::ZAXDIS, zaxdis);
    Window().SetField(TDigitizeField::StartZ, 2 * down);
    for (int32_t z : kHeights) ScriptProbeOnce(zaxdis != 0 ? "$E86,Z-999999" : "$E86,Z999999", 6, z * down, 30);
    const std::size_t from = sim_->Lines().size();
    StartDigitize();
    ASSERT_TRUE(RunUntilSubStep(41));
    ASSERT_TRUE(RunUntilSubStep(10));
    EXPECT_EQ(DigitizedGrid().z[0], 3000 * down);
    transcript += "== ZAXDIS " + std::to_string(zaxdis) + "\n" + RunLines(from);
  }
  EXPECT_GOLDEN(torvik_test::TestData("golden/digitize_zaxdis.txt"), transcript);
}

TEST_F(DigitizeTest, EndLeavesTheModeAndClosesTheWindow) {
  EndDigitize();
  ASSERT_TRUE(RunUntilGone(psDigitize, 2000));
  EXPECT_EQ(Window().Events(), (std::vector<std::string>{"create", "show", "close"}));
}

// Every point line of the export is read by the DIN/ISO reader as a move to
// that grid point, relative to the origin and the start height.
TEST_F(DigitizeTest, TheExportLoadsBackThroughTheDinReader) {
  ScriptHeights();
  StartDigitize();
  ASSERT_TRUE(RunUntilSubStep(41));
  ASSERT_TRUE(RunUntilSubStep(10));
  torvik_test::TempFolder folder;
  const std::string cnc = folder.file("GRID.CNC");
  Window().SetChecked(TDigitizeCheck::ExportAlternate, false);
  Window().SetChecked(TDigitizeCheck::ExportCrosswise, false);
  ASSERT_TRUE(WriteGridProgram(cnc));

  const std::size_t boxes = boxes_.Shown().size();
  gParamTable[param::SP].value = dfDinIso;
  gJobFile = cnc;
  ASSERT_TRUE(OpenConversionInput());
  StartConversion();
  gReaderInit();
  for (int calls = 0; gReaderNext() != 0 && !gConvertAbort && calls < 100000; ++calls) {
  }
  CloseConversionInput();
  DeleteLineEndCopy();
  EXPECT_FALSE(gConvertAbort);
  EXPECT_EQ(boxes_.Shown().size(), boxes);

  std::vector<std::vector<int32_t>> points;
  constexpr uint32_t kXYZ = kAxisX | kAxisY | kAxisZ;
  for (const TJobElement* e = JobListHead(kMainList); e != nullptr; e = e->next) {
    if (ElementType(*e) != etAxisMove || (e->flags & kAxisMaskBits) != kXYZ) continue;
    points.push_back({static_cast<int32_t>(e->value1), static_cast<int32_t>(e->value2), static_cast<int32_t>(e->value3)});
  }
  const TMeasurementGrid& grid = DigitizedGrid();
  std::vector<std::vector<int32_t>> expected;
  for (int32_t row = 0; row < grid.ny; ++row) {
    for (int32_t col = 0; col < grid.nx; ++col) {
      expected.push_back({col * grid.diffX, row * grid.diffY, grid.At(col, row) - grid.startZ});
    }
  }
  EXPECT_EQ(points, expected);
}

// Corner 1 by jogging: minx, miny and startz from the new position;
// returning to the same X and Y leaves the fields alone.
TEST_F(DigitizeTest, TeachingACornerFillsItsFields) {
  gHomingCompleted = 1;
  const struct {
    int32_t corner;
    int32_t x, y, z;
    double minX, minY, startZ, maxX;
  } cases[] = {
      {1, 3000, 4000, 1500, 3, 4, 1.5, 10},
      {1, 3000, 4000, 2500, 3, 4, 1.5, 10},  // the same X and Y
      {2, 30000, 40000, 2500, 3, 4, 1.5, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.corner);
    TeachCorner(c.corner);
    for (int32_t elapsed = 0; elapsed < 20000 && !(gProgramState == psManual && gManualSubStep == 6); elapsed += 5) {
      Tick();
      ShowManualPanel();
    }
    ASSERT_EQ(gProgramState, psManual);
    const int32_t at[3] = {c.x, c.y, c.z};
    for (int32_t axis = 0; axis < 3; ++axis) sim_->positions[axis] = gMachinePos[axis] = at[axis];
    EndManual();
    ASSERT_TRUE(RunUntilSubStep(10));
    EXPECT_DOUBLE_EQ(Window().Field(TDigitizeField::MinX), c.minX);
    EXPECT_DOUBLE_EQ(Window().Field(TDigitizeField::MinY), c.minY);
    EXPECT_DOUBLE_EQ(Window().Field(TDigitizeField::StartZ), c.startZ);
    EXPECT_DOUBLE_EQ(Window().Field(TDigitizeField::MaxX), c.maxX);
  }
}

// With inch as the display unit the fields are read back as inches.
TEST_F(DigitizeTest, FieldsInInchAreReadBackInInch) {
  gParamTable[param::EINH].value = 2;
  Window().SetField(TDigitizeField::MaxX, 1.0);  // 25.4 mm
  Window().SetField(TDigitizeField::DiffX, 0.5);
  Window().SetField(TDigitizeField::MaxY, 0.2);
  Window().SetField(TDigitizeField::DiffY, 0.2);
  Window().SetField(TDigitizeField::StartZ, 0.1);
  Window().SetField(TDigitizeField::Retract, 0.05);
  ScriptHeights();
  StartDigitize();
  ASSERT_TRUE(RunUntilSubStep(41));
  const TMeasurementGrid& grid = DigitizedGrid();
  EXPECT_EQ(grid.maxX, 25400);
  EXPECT_EQ(grid.diffX, 12700);
  EXPECT_EQ(grid.nx, 3);
  EXPECT_EQ(grid.ny, 2);
  EXPECT_EQ(grid.startZ, 2540);
  ASSERT_TRUE(RunUntilSubStep(10));
}

}  // namespace
