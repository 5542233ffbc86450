// The one reset of the core: whatever a test left behind, ResetCoreState
// brings every unit back to the program's start.
#include <gtest/gtest.h>

#include "core/base/controller_status.h"
#include "core/base/ext_messages.h"
#include "core/base/file_names.h"
#include "core/base/ms_clock.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/base/texts/language_files.h"
#include "core/base/texts/ui_text_tables.h"
#include "core/commands/command_sequencer.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/params/macro_file.h"
#include "core/params/registry_settings.h"
#include "core/program/core_reset.h"
#include "core/program/dispatcher.h"
#include "core/program/program_flags.h"
#include "core/program/system_tick.h"
#include "core/seams/job_control.h"
#include "core/seams/main_view.h"
#include "core/seams/windows.h"

namespace {

TEST(CoreResetTest, EveryFloorIsBackAtTheProgramStart) {
  TJobControl installed;
  // What tests and runs leave behind, one unit of each floor at least.
  SetJobControl(&installed);
  gPositionWindowOpen = 1;
  RecordingView().SetStatusPanelText(0, "left over");
  gMsClock = 99;
  gJobFile = "job.plt";
  gParamTable[param::LOG].value = 7;
  gExtMessages[12].active = 1;
  StateStackOp(soPush, psJob);
  gCommandNumber = 2;
  gOffline = 0;
  gControllerCountsPositions = 1;
  LatchHoodOpened();
  QueueKey(123);
  gControllerVersion = 16040;
  AppendMacroNode(3, 1, 0, 0, 0);
  gNoRegistry = 1;
  gCommandSubStep = 4;
  RegisterStateStep(psHoming, [] {});
  gExitPending = 1;
  gParamsChanged = 1;
  gTickBusy = 1;

  ResetCoreState();

  EXPECT_NE(&JobControl(), &installed);
  EXPECT_EQ(gPositionWindowOpen, 0);
  EXPECT_EQ(RecordingView().PanelText(0), "");
  EXPECT_EQ(gMsClock, 0);
  EXPECT_TRUE(gJobFile.empty());
  EXPECT_NE(gParamTable[param::LOG].value, 7);
  EXPECT_EQ(gExtMessages[12].active, 0);
  EXPECT_EQ(gProgramState, psIdle);
  EXPECT_EQ(gStateDepth, 0);
  EXPECT_EQ(gCommandNumber, 0);
  EXPECT_EQ(gOffline, 1);
  EXPECT_EQ(gControllerCountsPositions, 0);
  EXPECT_FALSE(TakeHoodOpened());
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EQ(gControllerVersion, 0);
  EXPECT_FALSE(MacroDefined(3));
  EXPECT_EQ(gNoRegistry, 0);
  EXPECT_EQ(gCommandSubStep, 0);
  EXPECT_EQ(gExitPending, 0);
  EXPECT_EQ(gParamsChanged, 0);
  EXPECT_EQ(gTickBusy, 0);
  StateStackOp(soPush, psHoming);
  RunStateStep();  // no step registered any more: the state pops itself
  EXPECT_EQ(gProgramState, psIdle);
}

// The reset that keeps the text tables (the fuzz targets' between two
// inputs) resets the language choice and the rest alike.
TEST(CoreResetTest, KeepingTheTextsKeepsOnlyTheTextTables) {
  constexpr int32_t kTable = 5;
  constexpr int32_t kEntry = 12;
  ResetCoreState();
  const std::string builtIn = UiTextTables().Text(kTable, kEntry);
  UiTextTables().StoreUtf8(kTable, kEntry, "loaded text");
  gLanguageIndex = 2;
  gLanguageLoaded = 1;
  gMsClock = 99;
  StateStackOp(soPush, psJob);

  ResetCoreStateKeepingTexts();
  EXPECT_STREQ(UiTextTables().Text(kTable, kEntry), "loaded text");
  EXPECT_EQ(gLanguageIndex, 0);
  EXPECT_EQ(gLanguageLoaded, 0);
  EXPECT_EQ(gMsClock, 0);
  EXPECT_EQ(gProgramState, psIdle);

  ResetCoreState();
  EXPECT_EQ(UiTextTables().Text(kTable, kEntry), builtIn);
}

}  // namespace
