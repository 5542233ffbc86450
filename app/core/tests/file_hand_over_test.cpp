// Job files from outside: the second instance's hand-over through the
// registry, the outside program's transfer file, and the start file.
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/file_names.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_stack.h"
#include "core/params/param_files.h"
#include "core/params/registry_settings.h"
#include "core/program/dispatcher.h"
#include "core/program/file_hand_over.h"
#include "core/program/job_file_load.h"
#include "core/program/program_flags.h"
#include "core/seams/main_view.h"
#include "testing/startup_fixture.h"

namespace {

// Feeds job files in through the registry value "NewFile", the transfer file and gJobFile, then
// checks what the load did. Evidence comes from the seams' call log, the recorded state of the
// window's controls, the trace and log files and the program state. Some tests call the poll
// functions directly, others go through RunStateStep to show that the idle state makes the call.
// The call log keeps growing, so a test clears it before checking that a further step does
// nothing.
class FileHandOverTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    gParamTable[param::LOG].value = 1;
    StartProtocolTrace(programDir_ + "TORVIK.PRO", "test");
  }

  // What loading a file asked of the job code, in order (without what the
  // dispatcher asks on every tick).
  TCallLog JobCalls() const {
    // The comparison is on the whole entry with its argument, so "ShowExtMessages" with an
    // argument other than 1 would stay in the result.
    TCallLog calls;
    for (const std::string& call : seams_.calls) {
      if (call != "RefreshPositionWindow" && call != "LoadConvertStep" && call != "ShowExtMessages 1") {
        calls.push_back(call);
      }
    }
    return calls;
  }
  static void SetActive(bool active) { RecordingView().applicationActive = active; }
  // The parentheses make this a match of the whole note: "b.plt" is not found in a note that holds
  // the full path. The tests rely on this to tell a traced name from a traced path.
  bool Traced(const std::string& text) const {
    return ReadProgramFile("TORVIK.PRO").find("(" + text + ")") != std::string::npos;
  }
  // Enabled gives -1 for a control that was not set so far, as the transfer file test shows, so
  // only an explicit 1 counts.
  bool StartControlsEnabled() const {
    for (const char* name : {"Start1", "Startab1", "StartBtn", "DateiInfo"}) {
      if (RecordingView().Enabled(TViewForm::MainWindow, name) != 1) return false;
    }
    return true;
  }
  // Sets a file's modification time some seconds ahead, as a later write would.
  static void Touch(const std::string& path, int seconds) {
    // The step is relative to the file's own time, so the change shows even when the test runs
    // within one tick of the file system's clock.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(seconds));
  }
};

TEST_F(FileHandOverTest, ASecondInstanceLeavesItsFileAsAnAbsolutePath) {
  // The relative name is completed with the current directory of the instance that hands it over.
  // The call also sets gOtherInstance, which the mailbox checks below depend on.
  HandOverJobFile("b.plt");
  EXPECT_EQ(gOtherInstance, 1);
  EXPECT_EQ(RegString("NewFile"), (std::filesystem::current_path() / "b.plt").string());
  // Without a file the mailbox gets the word "nul", the same mark that stands for an empty mailbox
  // after a load.
  HandOverJobFile("");
  EXPECT_EQ(RegString("NewFile"), "nul");
  // The other instance leaves the mailbox alone at start; a first one empties it.
  SetRegString("NewFile", "/x/b.plt");
  ClearHandOverMailbox();
  EXPECT_EQ(RegString("NewFile"), "/x/b.plt");
  gOtherInstance = 0;
  ClearHandOverMailbox();
  EXPECT_EQ(RegString("NewFile"), "nul");
}

TEST_F(FileHandOverTest, TheIdleStateLoadsAHandedOverFileOnlyWhileActive) {
  const std::string path = WriteProgramFile("b.plt", "IN;");
  SetRegString("NewFile", path);
  // Set beforehand so that the 0 checked after the load proves that the load cleared it.
  gParamsChanged = 1;

  // While inactive the file is neither loaded nor dropped: the path stays in the mailbox and the
  // first step after activation picks it up.
  SetActive(false);
  RunStateStep();
  EXPECT_EQ(RegString("NewFile"), path);
  EXPECT_TRUE(JobCalls().empty());

  SetActive(true);
  RunStateStep();
  EXPECT_EQ(RegString("NewFile"), "nul");
  EXPECT_EQ(gJobFile, path);
  EXPECT_EQ(gProgramState, psFileLoaded);
  // The order is part of the check. Here the format is detected before the new load is requested;
  // the start file's load does these two the other way round.
  EXPECT_EQ(JobCalls(), (TCallLog{"MarkJobNotConverted", "DetectFileFormat " + path, "RequestNewFileLoad", "ClearJobResumePoint",
                                              "MarkNewJobLoaded"}));
  EXPECT_TRUE(StartControlsEnabled());
  EXPECT_EQ(RecordingView().PanelText(5), "0:0");
  EXPECT_EQ(gParamsChanged, 0);
  EXPECT_TRUE(Traced(path));
  EXPECT_TRUE(Traced("Load CNC file"));
  EXPECT_TRUE(Traced("b.plt"));
  EXPECT_NE(ReadProgramFile("TORVIK.LOG").find("New file transfer"), std::string::npos);

  seams_.calls.clear();
  RunStateStep();  // the mailbox says "nul" now
  EXPECT_TRUE(JobCalls().empty());
}

// The earlier job is lost as well: gJobFile ends up empty instead of going back to the old path,
// and no job call is made.
TEST_F(FileHandOverTest, AHandedOverFileThatDoesNotOpenIsForgotten) {
  gJobFile = "/old/job.plt";
  SetRegString("NewFile", programDir_ + "missing.plt");
  PollFileHandOver();
  EXPECT_TRUE(gJobFile.empty());
  EXPECT_EQ(RegString("NewFile"), "nul");
  EXPECT_EQ(gProgramState, psIdle);
  EXPECT_TRUE(JobCalls().empty());
}

TEST_F(FileHandOverTest, TheOtherInstanceRunsNoIdleDuties) {
  SetRegString("NewFile", WriteProgramFile("b.plt", "IN;"));
  gOtherInstance = 1;
  RunStateStep();
  EXPECT_TRUE(JobCalls().empty());
}

// Walks one transfer file through its life: absent, present while inactive, loaded, unchanged,
// rewritten and removed. gLastTransferAge is still 0 after the inactive poll, so the file counts
// as new once the program is active.
TEST_F(FileHandOverTest, TheTransferFileIsLoadedOncePerChangeAndWhenActiveAgain) {
  PollTransferFile();
  EXPECT_TRUE(JobCalls().empty());
  EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "Editor1"), -1);

  const std::string transfer = WriteProgramFile("TORVIK.TMP", "IN;PU0,0;");
  SetActive(false);
  PollTransferFile();
  EXPECT_TRUE(JobCalls().empty());
  EXPECT_EQ(gLastTransferAge, 0);

  SetActive(true);
  PollTransferFile();
  EXPECT_EQ(gJobFile, transfer);
  EXPECT_TRUE(Traced("Quarn file"));
  EXPECT_NE(gLastTransferAge, 0);
  // While the job is the transfer file, the editor must not change it.
  EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "Editor1"), 0);
  EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "EditBtn"), 0);

  seams_.calls.clear();
  // The modification time is the same as at the last load, so this poll asks nothing of the job
  // code.
  PollTransferFile();
  EXPECT_TRUE(JobCalls().empty());

  Touch(transfer, 2);
  PollTransferFile();
  EXPECT_EQ(JobCalls().front(), "MarkJobNotConverted");

  // With the file gone the next poll unlocks the editor again, although no other job was loaded in
  // between.
  std::filesystem::remove(transfer);
  PollTransferFile();
  EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "Editor1"), 1);
  EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "EditBtn"), 1);
}

// The outside program may write the transfer file in lower case.
TEST_F(FileHandOverTest, TheEditorIsLockedWhateverTheCaseOfTheTransferFile) {
  const std::string transfer = WriteProgramFile("torvik.tmp", "IN;PU0,0;");
  SetActive(true);
  PollTransferFile();
  // The job keeps the spelling found on disk, so the lock has to recognise the transfer file
  // without regard to case.
  EXPECT_EQ(gJobFile, transfer);
  EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "Editor1"), 0);
  EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "EditBtn"), 0);
}

TEST_F(FileHandOverTest, TheStartFileIsLoadedWithItsParametersUnderARunningSequence) {
  const std::string job = WriteProgramFile("job.plt", "IN;");
  WriteProgramFile("job.TPI", "PRGW=3\r\n");
  gJobFile = job;
  StateStackOp(soPush, psCommand);  // the connect sequence pushed at start

  LoadStartupFile();
  EXPECT_EQ(gProgramState, psCommand);
  // The load leaves the running sequence on top and puts its own state underneath, so it appears
  // only when psCommand is popped.
  EXPECT_EQ(StateStackOp(soPop), psFileLoaded);
  EXPECT_EQ(gParamFile, programDir_ + "job.TPI");
  EXPECT_EQ(JobCalls(), (TCallLog{"MarkJobNotConverted", "RequestNewFileLoad", "DetectFileFormat " + job, "ClearJobResumePoint",
                                              "MarkNewJobLoaded"}));
  EXPECT_TRUE(StartControlsEnabled());
  EXPECT_EQ(RegString("LastDir"), job);
  EXPECT_TRUE(Traced("Load CNC file"));
  EXPECT_TRUE(Traced("job.plt"));
  // Only the bare name is traced here, whereas a handed-over file is traced with its full path
  // too.
  EXPECT_FALSE(Traced(job));
}

TEST_F(FileHandOverTest, AStartFileThatDoesNotOpenIsForgottenAndNoneIsNothing) {
  LoadStartupFile();
  EXPECT_TRUE(JobCalls().empty());
  gJobFile = programDir_ + "missing.plt";
  LoadStartupFile();
  EXPECT_TRUE(gJobFile.empty());
  EXPECT_TRUE(JobCalls().empty());
  EXPECT_EQ(gProgramState, psIdle);

  gJobFile = WriteProgramFile("a.plt", "IN;");
  LoadStartupFile();
  EXPECT_EQ(gProgramState, psFileLoaded);
  // From idle the loaded state replaces the bottom state and is not pushed, so the depth stays 0.
  EXPECT_EQ(gStateDepth, 0);
}

}  // namespace
