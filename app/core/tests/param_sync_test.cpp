// The parameter synchronisation after the parameter dialog's OK.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/commands/command_sequencer.h"
#include "core/commands/param_sync.h"
#include "core/link/controller_caps.h"
#include "core/link/signal_assignments.h"
#include "core/seams/main_view.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "testing/command_fixture.h"

namespace {

// Base for the synchronisation tests. A test sets parameters, dialog boxes or signals, raises
// gParamsToSync or gOptionsToSync, and then compares the lines that the simulated controller sim_
// has logged.
class ParamSyncTest : public CommandTest {
 protected:
  // Connects, then runs command 3 and returns the lines it sent.
  std::vector<std::string> Synchronise() {
    // Drops what connecting or an earlier run has logged, so the returned lines belong to this
    // synchronisation alone.
    sim_->ClearLog();
    ProgressLog().Clear();
    RunCommand(cmdSyncParams);
    return sim_->Lines();
  }
  // Compares whole lines and says nothing about order or repetition. Tests that care about the
  // order compare the full vector instead.
  bool Sent(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// Compares the complete list, so an added, missing or moved line fails. With only gOptionsToSync
// raised, the fixed option lines stand between "@M0" and the closing "#W".
TEST_F(ParamSyncTest, OneChangedCheckBoxSendsTheFixedLinesOnly) {
  Connect();
  gOptionsToSync = 1;
  SetDialogChecked("CBMMakro", true);
  SetDialogChecked("CBMTaster", true);
  const std::vector<std::string> lines = Synchronise();
  EXPECT_EQ(lines, (std::vector<std::string>{"@M0", "#C52,0", "#C36,0", "#C492,1", "#C486,0", "#C496,0", "#C47,0",
                                             "#C489,0", "#C497,0", "#C495,0", "#C490,0", "#C491,1", "#C35,3",
                                             "#C487,0", "#W"}));
  // The request is used up once its lines are sent, and the progress display is gone when the
  // command ends.
  EXPECT_FALSE(gOptionsToSync);
  EXPECT_EQ(ProgressLog().Events().front(), "message Parameter abgleichen...");
  EXPECT_FALSE(ProgressLog().Exists());
}

// Values may be converted on the way: TAKTLAENGE 3 goes out as "#C23,30", ten times as much, while
// GSY 2500 is sent as it is. "#C36" shows 0 in the test above, where SS is not touched, and 2 here
// with SS at 1.
TEST_F(ParamSyncTest, ChangedValuesAreSentOnceInControllerUnits) {
  Connect();
  gParamsToSync = 1;
  gParamTable[param::TAKTLAENGE].value = 3;
  gParamTable[param::TAKTINV].value = 1;
  gParamTable[param::X4AN].value = 360000;
  gParamTable[param::GSY].value = 2500;
  gParamTable[param::SS].value = 1;
  std::vector<std::string> lines = Synchronise();
  for (const char* line : {"#C23,30", "#C45,1", "#NU,360000", "#SY,2500", "#C36,2"}) {
    EXPECT_TRUE(Sent(lines, line)) << line;
  }
  EXPECT_TRUE(gKeypadActive);
  // Raises the request again without changing a value. Lines whose value was already sent must now
  // be missing, which shows that the first run remembered what it sent.
  gParamsToSync = 1;
  lines = Synchronise();
  EXPECT_FALSE(Sent(lines, "#C23,30"));
  EXPECT_FALSE(Sent(lines, "#SY,2500"));
  EXPECT_TRUE(Sent(lines, "#NU,360000"));  // the 4th-axis lines go again while they differ
}

// The fourth-axis box counts only together with the changer box: both give 2, the changer alone
// gives 1, and without the changer the line is 0 whatever the other box says.
TEST_F(ParamSyncTest, ChangerLine) {
  const struct {
    bool changer;
    bool onFourthAxis;
    const char* line;
  } cases[] = {{true, true, "#C495,2"}, {true, false, "#C495,1"}, {false, true, "#C495,0"}, {false, false, "#C495,0"}};
  Connect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    SetDialogChecked("CBMATC", c.changer);
    SetDialogChecked("CBMATCX4", c.onFourthAxis);
    // Has to be raised in each pass, because the synchronisation of the pass before has cleared
    // it.
    gOptionsToSync = 1;
    EXPECT_TRUE(Sent(Synchronise(), c.line));
  }
}

TEST_F(ParamSyncTest, ChangedReferenceSwitchInputNeedsHomingAgain) {
  // Both signals start with port 0 and unmarked, so the assignments made after connecting are a
  // real change.
  gInputSignals[0] = TSignalAssignment{235, 0, 0, 0, 0, "I235", 0};
  gOutputSignals[0] = TSignalAssignment{218, 0, 0, 0, 0, "O218", 0};
  Connect();
  // Set beforehand, so that the FALSE expected below can only come from the synchronisation.
  gMachineReferenced = 1;
  // The last field is the changed mark that gets the signal sent. The first four become the line:
  // 235, 889, 4, 1 turn into "#I235,889,4,1".
  gInputSignals[0] = TSignalAssignment{235, 889, 4, 1, 0, "I235", 1};
  gOutputSignals[0] = TSignalAssignment{218, 890, 2, 0, 0, "O218", 1};
  gParamsToSync = 1;
  const std::vector<std::string> lines = Synchronise();
  EXPECT_TRUE(Sent(lines, "#I235,889,4,1"));
  EXPECT_TRUE(Sent(lines, "#Q218,890,2,0"));
  EXPECT_EQ(lines.back(), "#W");
  EXPECT_FALSE(gMachineReferenced);
  EXPECT_TRUE(gHasReferenceSwitches);
  EXPECT_TRUE(gOutput218Assigned);
  EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "RefBtn"), 1);
  EXPECT_FALSE(gInputSignals[0].changed);
  // Looks at the controller's side: the simulator has taken over the new port and not merely
  // logged the line.
  EXPECT_EQ(sim_->inputs[235].port, 889);
}

// With no request raised, PCC decides. At 1 the store sequence runs without option or parameter
// lines; at 0 nothing is sent at all, not even "@M0" and "#W", although the simulator still keeps
// parameters.
TEST_F(ParamSyncTest, NothingFlaggedGoesStraightToTheStoreWhenTheControllerKeepsParameters) {
  Connect();
  gParamTable[param::PCC].value = 1;
  sim_->keepsParameters = true;
  EXPECT_EQ(Synchronise(), (std::vector<std::string>{"@M0", "&V0", "#C488,2", "#W"}));
  gParamTable[param::PCC].value = 0;
  EXPECT_TRUE(Synchronise().empty());
}

TEST_F(ParamSyncTest, AfterTheListTheControllerKeepingParametersGetsThemStored) {
  Connect();
  gParamTable[param::PCC].value = 1;
  sim_->keepsParameters = true;
  gOptionsToSync = 1;
  gParamTable[param::UX].value = 77;
  // The mark selects the row for the store sequence. It adds "#V17,77" between "&V0" and
  // "#C488,2", a line that the test above, with no row marked, does not have.
  gParamTable[param::UX].changed = 1;
  const std::vector<std::string> lines = Synchronise();
  // Guards the iterator arithmetic below: end() - 4 is valid only with at least four lines.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{"&V0", "#V17,77", "#C488,2", "#W"}));
  EXPECT_FALSE(ProgressLog().Exists());
}

// Connect is not called here. The command must end without sending a line and leave both requests
// raised, or the changes would be lost for the controller.
TEST_F(ParamSyncTest, OfflineKeepsTheRequestsForTheNextTime) {
  UseFakeLibrary();
  gParamsToSync = 1;
  gOptionsToSync = 1;
  RunCommand(cmdSyncParams);
  EXPECT_TRUE(sim_->Lines().empty());
  EXPECT_TRUE(gParamsToSync);
  EXPECT_TRUE(gOptionsToSync);
}

TEST_F(ParamSyncTest, OldControllersGetTheCommonSpeedLimits) {
  // Set before Connect, so that the connection is made with the old version.
  sim_->version = "1.50.00";
  Connect();
  gParamTable[param::GMY].value = 20000;
  gParamTable[param::GSZ].value = 1000;
  gParamsToSync = 1;
  const std::vector<std::string> lines = Synchronise();
  EXPECT_TRUE(Sent(lines, "#M20000"));
  EXPECT_TRUE(Sent(lines, "#S1000"));
  EXPECT_FALSE(Sent(lines, "#C52,0"));  // no position-display delay before 1.60.20
  // The common limit is remembered in the GMAX row, although the value came from GMY. That is why
  // the second synchronisation leaves "#M20000" out.
  EXPECT_EQ(gParamTable[param::GMAX].sentValue, 20000);
  gParamsToSync = 1;
  EXPECT_FALSE(Sent(Synchronise(), "#M20000"));
}

// More changed signals than the list holds: the rest wait, still marked, for
// the next synchronisation.
TEST_F(ParamSyncTest, ManyChangedSignalsNeverOverflowTheList) {
  // The trace has to be open before the synchronisation, since the note about the signals left
  // over is looked for in it.
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "test");
  Connect();
  for (int32_t i = 0; i < 200; ++i) gInputSignals[i] = TSignalAssignment{i + 1, 768, i % 8, 0, 0, "", 1};
  gParamsToSync = 1;
  std::vector<std::string> lines = Synchronise();
  // The list is filled up to one below kCommandLineCount and still ends with "#W", so room for the
  // closing line is kept free.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kCommandLineCount - 1));
  EXPECT_EQ(lines.back(), "#W");
  const int32_t firstSent = static_cast<int32_t>(std::count_if(
      lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("#I"); }));
  // Signals go out in index order. With n lines sent, index n - 1 is the last one done and has
  // lost its mark, while index n is the first one waiting and keeps it.
  EXPECT_EQ(gInputSignals[firstSent - 1].changed, 0);
  EXPECT_EQ(gInputSignals[firstSent].changed, 1);
  EXPECT_TRUE(gParamsToSync);
  EXPECT_NE(ReadProgramFile("TORVIK.PRO").find("changed signals left for the next synchronisation"),
            std::string::npos);

  // gParamsToSync is not raised by hand here: it stayed set because signals were left over.
  lines = Synchronise();
  const int32_t secondSent = static_cast<int32_t>(std::count_if(
      lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("#I"); }));
  // Together the two runs send 200 lines for 200 signals, so none was dropped at the break between
  // them and none was sent twice.
  EXPECT_EQ(firstSent + secondSent, 200);
  EXPECT_FALSE(gParamsToSync);
  EXPECT_EQ(gInputSignals[199].changed, 0);
}

// Runs its tests with programDir_ as the working directory, where they put the file with the extra
// lines.
class ExtraLinesTest : public ParamSyncTest {
 protected:
  // The base class comes first, because chdir needs its programDir_. The old directory is noted
  // before the change; if it cannot be read, "." stands in for it.
  void SetUp() override {
    ParamSyncTest::SetUp();
    char cwd[4096];
    savedDir_ = getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
    ASSERT_EQ(chdir(programDir_.c_str()), 0);
  }
  // Undoes SetUp in reverse order. The working directory belongs to the whole process, so leaving
  // it changed would affect the tests that run later.
  void TearDown() override {
    ASSERT_EQ(chdir(savedDir_.c_str()), 0);
    ParamSyncTest::TearDown();
  }
  std::string savedDir_;
};

// A line of torvik.dfl too long for a slot is skipped, never cut into another command.
TEST_F(ExtraLinesTest, FileLinesFollowTheOptionsAndTooLongOnesAreSkipped) {
  // The temporary stream is destroyed at the end of this statement, so the file is complete and
  // closed before it is read. The lines mix CRLF, LF and no ending, and the empty one must yield
  // no command.
  std::ofstream(programDir_ + "TORVIK.DFL", std::ios::binary)
      << "#C1,300\r\n"
      << "#C477,1000,2000,3000\r\n"  // 20 characters: cut, it would be another command
      << "#C2,5\n"
      << "\r\n"
      << "#C4,12345678901234\r\n"    // exactly 18 characters
      << "#C9,1";                    // last line without a line end
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "test");
  Connect();
  gOptionsToSync = 1;
  const std::vector<std::string> lines = Synchronise();
  const auto first = std::find(lines.begin(), lines.end(), "#C1,300");
  ASSERT_NE(first, lines.end());
  EXPECT_EQ(std::vector<std::string>(first, lines.end()),
            (std::vector<std::string>{"#C1,300", "#C2,5", "#C4,12345678901234", "#C9,1", "#W"}));
  // The extra lines come directly after the last option line, and "#W" still closes the list.
  EXPECT_EQ(*(first - 1), "#C487,0");
  EXPECT_NE(ReadProgramFile("TORVIK.PRO").find("(torvik.dfl: line too long, skipped: #C477,1000,2000,3"),
            std::string::npos);
}

// torvik.dfl is the program's own file: a link in its place (to a private
// file elsewhere, or nowhere) is never read nor followed, so none of what
// it names is sent to the controller nor written into the trace; it is left
// as it lies, and the file it names keeps its bytes and mode.
TEST_F(ExtraLinesTest, ALinkInPlaceOfTheFileIsNeverRead) {
  const torvik_test::TempFolder outside("torvik-dfl-outside");
  const std::string secret = "#C7,4242\r\n*private\r\n";
  std::ofstream(outside.file("private.dfl"), std::ios::binary) << secret;
  std::filesystem::permissions(outside.file("private.dfl"), std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::owner_write);
  // One link leads to an existing file and the other to nothing. create_symlink accepts both, as
  // the target need not exist.
  for (const char* target : {"private.dfl", "gone.dfl"}) {
    SCOPED_TRACE(target);
    std::filesystem::create_symlink(outside.file(target), programDir_ + "torvik.dfl");
    StartProtocolTrace(programDir_ + "TORVIK.PRO", "test");
    Connect();
    gOptionsToSync = 1;
    const std::vector<std::string> lines = Synchronise();
    EXPECT_FALSE(Sent(lines, "#C7,4242"));
    EXPECT_EQ(lines.back(), "#W");
    EXPECT_EQ(ReadProgramFile("TORVIK.PRO").find("#C7,4242"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_symlink(programDir_ + "torvik.dfl"));
    // Removes the link itself and not the file it points to. The next pass could not create its
    // link while this one is in place.
    std::filesystem::remove(programDir_ + "torvik.dfl");
  }
  EXPECT_EQ(torvik_test::FileBytes(outside.file("private.dfl")), secret);
  EXPECT_EQ(std::filesystem::status(outside.file("private.dfl")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// 40 lines are offered and 17 are taken, "#C1,0" to "#C1,16". The last one has index 29, so 13
// lines stand before the first: 13 + 17 = 30.
TEST_F(ExtraLinesTest, FileLinesStopWhenTheListHolds30Lines) {
  std::ofstream file(programDir_ + "torvik.dfl", std::ios::binary);
  for (int i = 0; i < 40; ++i) file << "#C1," << i << "\r\n";
  // Closing writes out the buffered text, which the synchronisation would otherwise not find in
  // the file.
  file.close();
  Connect();
  gOptionsToSync = 1;
  const std::vector<std::string> lines = Synchronise();
  EXPECT_EQ(lines.size(), 31u);  // 30 lines, then "#W"
  EXPECT_EQ(lines[29], "#C1,16");
}

}  // namespace
