// Loading, failing, watching and reloading the job file.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_stack.h"
#include "core/base/texts/product_name.h"
#include "core/program/dispatcher.h"
#include "core/seams/main_view.h"
#include "job/job_install.h"
#include "job/job_reset.h"
#include "job/load/conversion.h"
#include "job/load/job_loader.h"
#include "job/load/job_stream.h"
#include "job/model/conversion_state.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/model/element_dump.h"
#include "job/model/element_pool.h"
#include "job/model/job_extents.h"
#include "job/model/job_lists.h"
#include "job/readers/reader_input.h"
#include "job/tests/job_fixture.h"

namespace {

constexpr char kDrawing[] = "IN;SP1;PU10,10;PD100,100;PU;";

int32_t Enabled(const char* name) { return RecordingView().Enabled(TViewForm::MainWindow, name); }
int32_t Visible(const char* name) { return RecordingView().Visible(TViewForm::MainWindow, name); }

// Moves the file's modification time, as an editor saving it would.
void Touch(const std::string& path, int seconds) {
  const auto stamp = std::filesystem::last_write_time(path);
  std::filesystem::last_write_time(path, stamp + std::chrono::seconds(seconds));
}

class JobLoaderTest : public JobTest {};

TEST_F(JobLoaderTest, ALoadedFileIsShownAndWatched) {
  const std::string path = WriteFile("job.plt", kDrawing);
  LoadJob(path);
  EXPECT_EQ(gLoadSubState, 1);
  EXPECT_EQ(StateStackOp(soGet), psFileLoaded);
  EXPECT_EQ(host_.caption, "Torvik [" + path + "]");
  for (const char* name : {"Koordinaten", "Panel2", "Panel3"}) EXPECT_EQ(Visible(name), 1) << name;
  EXPECT_EQ(RecordingView().PanelText(5), "1:1");
  EXPECT_EQ(RecordingView().PanelText(6), "");
  EXPECT_EQ(host_.fits, 1);
  EXPECT_EQ(host_.fileListClosed, 1);
  EXPECT_TRUE(Messages().empty());

  LoadConvertStep();  // watch: origin, refit, redraw, view buttons
  EXPECT_EQ(host_.redraws, 1);
  EXPECT_EQ(Enabled("vollbtn"), 1);
  EXPECT_EQ(Enabled("movebtn"), 0);
  EXPECT_FALSE(gRedrawPreview);
  host_.previewWidth = 500;  // a resized preview is redrawn
  LoadConvertStep();
  EXPECT_EQ(host_.redraws, 2);
  EXPECT_EQ(gLoadSubState, 1);  // nothing changed on disk
}

TEST_F(JobLoaderTest, TheTransferFileIsNamedAsSuchWhateverItsCase) {
  for (const char* name : {"TORVIK.TMP", "torvik.tmp", "Torvik.Tmp"}) {
    SCOPED_TRACE(name);
    LoadJob(WriteFile(name, kDrawing));
    EXPECT_EQ(host_.caption, "Torvik [Quarn file]");
  }
}

// The caption begins with the program title as the main window shows it: the
// product name that parameter OEM selects, once applied.
TEST_F(JobLoaderTest, TheCaptionCarriesTheSelectedProductName) {
  gParamTable[param::OEM].value = 2;
  ApplyProductName();
  const std::string path = WriteFile("job.plt", kDrawing);
  LoadJob(path);
  EXPECT_EQ(host_.caption, "Pemrix [" + path + "]");
  LoadJob(WriteFile("bad.plt", "IN;SP1;PU10,10;"));
  EXPECT_EQ(host_.caption, "Pemrix");
}

TEST_F(JobLoaderTest, FailuresDropTheJob) {
  struct {
    const char* text;  // nullptr: the file does not exist
    const char* message;
    const char* scalePanel;
  } const cases[] = {
      {nullptr, nullptr, ""},
      {"IN;SP1;PA1,1;PA5;PU;", "HPGL-Syntaxfehler : PU", ""},
      {"IN;SP1;PU10,10;", "Daten nicht darstellbar", "0:0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "missing file");
    boxes_.Clear();
    RecordingView().Clear();
    LoadJob(c.text != nullptr ? WriteFile("bad.plt", c.text) : programDir_ + "missing.plt");
    EXPECT_EQ(StateStackOp(soGet), psIdle);
    EXPECT_TRUE(gJobFile.empty());
    EXPECT_EQ(gLoadSubState, 0);
    EXPECT_FALSE(gConvertAbort);
    for (const char* name : {"Start1", "Startab1", "StartBtn", "DateiInfo"}) EXPECT_EQ(Enabled(name), 0) << name;
    if (c.message != nullptr) {
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_EQ(Messages()[0], c.message);
      EXPECT_EQ(host_.caption, "Torvik");
    } else {
      EXPECT_TRUE(Messages().empty());
    }
    EXPECT_EQ(RecordingView().PanelText(5), c.scalePanel);
    EXPECT_FALSE(std::filesystem::exists(programDir_ + "bad.$$$"));
  }
}

// A file that fails to load in place of a loaded job takes the preview
// away with the job: nothing stays drawn that is no longer loaded (a DIN/ISO
// program refused for its canned cycle: the DIN/ISO reader's tests).
TEST_F(JobLoaderTest, AFailedLoadClearsThePreviewOfTheJobBefore) {
  struct {
    const char* name;
    const char* text;  // nullptr: the file does not exist
    const char* message;
  } const cases[] = {
      {"bad.plt", "IN;SP1;PA1,1;PA5;PU;", "HPGL-Syntaxfehler : PU"},
      {"empty.plt", "IN;SP1;PU10,10;", "Daten nicht darstellbar"},
      {"missing.plt", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadJob(WriteFile("job.plt", kDrawing));
    ASSERT_EQ(Visible("Koordinaten"), 1);
    ASSERT_TRUE(host_.jobPictureShown);
    boxes_.Clear();
    LoadJob(c.text != nullptr ? WriteFile(c.name, c.text) : programDir_ + c.name);
    EXPECT_EQ(StateStackOp(soGet), psIdle);
    // The old job's picture goes; the preview stays, redrawn with the
    // machine table, grid and axes alone, as at the program's start.
    for (const char* name : {"Panel2", "Panel3"}) EXPECT_EQ(Visible(name), 0) << name;
    EXPECT_EQ(Visible("Koordinaten"), 1);
    EXPECT_FALSE(host_.jobPictureShown);
    const std::vector<std::string> messages =
        c.message != nullptr ? std::vector<std::string>{c.message} : std::vector<std::string>{};
    EXPECT_EQ(Messages(), messages);
  }
}

TEST_F(JobLoaderTest, AChangedFileIsReloadedAndABrokenReloadDropsThePicture) {
  const std::string path = WriteFile("job.plt", kDrawing);
  LoadJob(path);
  LoadConvertStep();
  WriteFile("job.plt", "IN;SP1;PU10,10;PD300,300;PU;");
  Touch(path, 10);
  LoadConvertStep();  // the watch sees the change
  EXPECT_EQ(gLoadSubState, 2);
  LoadConvertStep();  // the reload
  EXPECT_EQ(gLoadSubState, 1);
  EXPECT_EQ(gJobExtents.maxX, 300.0);
  EXPECT_EQ(host_.fits, 3);  // first load, first watch, reload

  WriteFile("job.plt", "IN;PA1;PU;");
  Touch(path, 20);
  LoadConvertStep();
  LoadConvertStep();
  EXPECT_EQ(StateStackOp(soGet), psIdle);
  EXPECT_EQ(Visible("Panel2"), 0);
  EXPECT_FALSE(host_.jobPictureShown);
}

TEST_F(JobLoaderTest, NoReloadWithoutAutoReloadOrWhileInactive) {
  const std::string path = WriteFile("job.plt", kDrawing);
  LoadJob(path);
  LoadConvertStep();
  Touch(path, 10);
  SetParameter(param::AL, 0);
  LoadConvertStep();
  EXPECT_EQ(gLoadSubState, 1);
  SetParameter(param::AL, 1);
  RecordingView().applicationActive = false;
  LoadConvertStep();
  EXPECT_EQ(gLoadSubState, 1);
  RecordingView().applicationActive = true;
  LoadConvertStep();
  EXPECT_EQ(gLoadSubState, 2);
}

TEST_F(JobLoaderTest, ARotationRequestReconvertsAtOnce) {
  LoadJob(WriteFile("job.plt", kDrawing));
  LoadConvertStep();
  gReconvertJob = 1;
  SetParameter(param::NCDREHEN, 180);
  LoadConvertStep();
  EXPECT_EQ(gLoadSubState, 2);
  EXPECT_FALSE(gReconvertJob);
  LoadConvertStep();
  EXPECT_EQ(gJobExtents.maxX, -10.0);
}

TEST_F(JobLoaderTest, AFileOnAFloppyDriveIsNeverReloaded) {
  // A relative name that starts with the drive letter, in the program folder.
  struct TWorkingDirectory {
    explicit TWorkingDirectory(const std::string& dir) { std::filesystem::current_path(dir); }
    ~TWorkingDirectory() { std::filesystem::current_path(saved); }
    std::filesystem::path saved = std::filesystem::current_path();
  } inProgramFolder(programDir_);
  WriteFile("A:job.plt", kDrawing);
  LoadJob("A:job.plt");
  ASSERT_EQ(gLoadSubState, 1);
  LoadConvertStep();
  Touch("A:job.plt", 10);
  LoadConvertStep();
  EXPECT_EQ(gLoadSubState, 1);
}

TEST_F(JobLoaderTest, CheckFileAgeReloadsAChangedFileAtOnce) {
  const std::string tracePath = programDir_ + "TORVIK.PRO";
  StartProtocolTrace(tracePath, "test");
  const std::string path = WriteFile("job.plt", kDrawing);
  LoadJob(path);
  LoadConvertStep();
  CheckFileAge();
  EXPECT_NE(ReadFile(tracePath).find("CheckFileAge : same"), std::string::npos);
  WriteFile("job.plt", "IN;SP1;PU10,10;PD70,70;PU;");
  Touch(path, 10);
  CheckFileAge();
  EXPECT_NE(ReadFile(tracePath).find("CheckFileAge : different"), std::string::npos);
  EXPECT_EQ(gJobExtents.maxX, 70.0);
  EXPECT_EQ(gLoadSubState, 1);
  EXPECT_FALSE(gReloadPending);
}

TEST_F(JobLoaderTest, LineEndsAreClassifiedByTheFirstCr) {
  struct {
    const char* bytes;
    const char* read;  // as the readers see it
    const char* copy;  // nullptr: no copy
  } const cases[] = {
      {"PA1,1;\r\nPU;\r\n", "PA1,1;\nPU;\n", nullptr},
      {"PA1,1;\rPU;\r", "PA1,1;\nPU;\n", "PA1,1;\r\nPU;\r\n"},
      {"PA1,1;\nPU;\n", "PA1,1;\nPU;\n", nullptr},
      {"PA1,1;\rPU;\r\n", "PA1,1;\nPU;\n\n", "PA1,1;\r\nPU;\r\n\n"},
      {"PA1,1;\nPU;\r", "PA1,1;\nPU;\n", "PA1,1;\nPU;\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    gJobFile = WriteFile("ends.plt", c.bytes);
    ASSERT_TRUE(OpenConversionInput());
    std::string read;
    for (int32_t ch = NextReaderChar(); ch != 0; ch = NextReaderChar()) read.push_back(static_cast<char>(ch));
    CloseConversionInput();
    EXPECT_EQ(read, c.read);
    if (c.copy == nullptr) {
      EXPECT_TRUE(gLineEndCopy.empty());
    } else {
      ASSERT_EQ(gLineEndCopy, programDir_ + "ends.$$$");
      EXPECT_EQ(ReadFile(gLineEndCopy), c.copy);
    }
    DeleteLineEndCopy();
    EXPECT_FALSE(std::filesystem::exists(programDir_ + "ends.$$$"));
  }
}

// Every character the readers are given, from the open job file to its end.
std::string ReadWholeInput() {
  EXPECT_TRUE(OpenConversionInput());
  std::string read;
  for (int32_t c = NextReaderChar(); c != 0; c = NextReaderChar()) read.push_back(static_cast<char>(c));
  CloseConversionInput();
  return read;
}

// Large files are read in blocks: "x\r\n" lines put a CR LF across every
// boundary of a power-of-two block size, and the first CR of a CR-only file
// can come blocks after its start.
TEST_F(JobLoaderTest, LineEndsAndNulBytesReadTheSameAcrossReadingBlocks) {
  std::string crLfLines;
  std::string crLfRead;
  for (int i = 1; i <= 70000; ++i) {
    // Now and then a NUL byte, which is dropped, and a lone CR, which is kept.
    crLfLines += i % 1000 == 0 ? std::string("a\0\rb\r\n", 6) : "x\r\n";
    crLfRead += i % 1000 == 0 ? "a\rb\n" : "x\n";
  }
  const std::string lfLines(300000, 'y');
  std::string crOnly = lfLines + "\n";
  std::string crOnlyCopy = crOnly;
  std::string crOnlyRead = crOnly;
  for (int i = 0; i < 70000; ++i) {
    crOnly += "z\r";
    crOnlyCopy += "z\r\n";
    crOnlyRead += "z\n";
  }

  gJobFile = WriteFile("ends.plt", crLfLines);
  EXPECT_EQ(FirstDifference(ReadWholeInput(), crLfRead), std::string::npos);
  EXPECT_TRUE(gLineEndCopy.empty());

  gJobFile = WriteFile("ends.plt", crOnly);
  EXPECT_EQ(FirstDifference(ReadWholeInput(), crOnlyRead), std::string::npos);
  ASSERT_EQ(gLineEndCopy, programDir_ + "ends.$$$");
  EXPECT_EQ(FirstDifference(ReadFile(gLineEndCopy), crOnlyCopy), std::string::npos);
  DeleteLineEndCopy();

  // A directory where the copy would go: the file's own CRs are read as LF.
  std::filesystem::create_directory(programDir_ + "ends.$$$");
  EXPECT_EQ(FirstDifference(ReadWholeInput(), crOnlyRead), std::string::npos);
  EXPECT_TRUE(gLineEndCopy.empty());
  EXPECT_TRUE(std::filesystem::is_directory(programDir_ + "ends.$$$"));
}

TEST_F(JobLoaderTest, WithoutItsCopyACrOnlyFileIsReadAllTheSame) {
  LoadText("IN;SP1;PU10,10;\nPD100,100;\nPU;\n", "lf.plt");
  const std::string expected = DumpJobElements();
  // A directory where the copy would go: the copy cannot be made.
  std::filesystem::create_directory(programDir_ + "cr.$$$");
  LoadText("IN;SP1;PU10,10;\rPD100,100;\rPU;\r", "cr.plt");
  EXPECT_EQ(DumpJobElements(), expected);
  EXPECT_EQ(gLoadSubState, 1);
  EXPECT_TRUE(std::filesystem::is_directory(programDir_ + "cr.$$$"));
}

// A job that bears the copy's own extension is read as it is and kept: its
// copy would be the job file itself.
TEST_F(JobLoaderTest, AJobNamedAsItsCopyIsReadAndKept) {
  LoadText("IN;SP1;PU10,10;\nPD100,100;\nPU;\n", "lf.plt");
  const std::string expected = DumpJobElements();
  const std::string bytes = "IN;SP1;PU10,10;\rPD100,100;\rPU;\r";
  LoadText(bytes, "cr.$$$");
  EXPECT_EQ(DumpJobElements(), expected);
  EXPECT_EQ(gLoadSubState, 1);
  DeleteLineEndCopy();
  EXPECT_EQ(ReadFile(programDir_ + "cr.$$$"), bytes);
}

TEST_F(JobLoaderTest, ALinkInPlaceOfTheCopyIsNotFollowed) {
  const std::string target = WriteFile("precious.txt", "keep me");
  std::filesystem::create_symlink(target, programDir_ + "job.$$$");
  LoadText("IN;SP1;PU10,10;PD100,100;PU;");
  EXPECT_EQ(ReadFile(target), "keep me");
  EXPECT_EQ(gLoadSubState, 1);
}

// A CR-only file makes its copy where a hostile user laid a symbolic link
// to another file, or a second name of it: that file keeps its bytes and
// link count, and the job reads as it does without a copy.
TEST_F(JobLoaderTest, TheCopyIsNeverWrittenThroughWhatLiesInItsPlace) {
  LoadText("IN;SP1;PU10,10;\nPD100,100;\nPU;\n", "lf.plt");
  const std::string expected = DumpJobElements();
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "a hard link" : "a symbolic link");
    const std::string target = WriteFile(hard ? "hard.txt" : "soft.txt", "keep me");
    std::filesystem::remove(programDir_ + "cr.$$$");
    if (hard) {
      std::filesystem::create_hard_link(target, programDir_ + "cr.$$$");
    } else {
      std::filesystem::create_symlink(target, programDir_ + "cr.$$$");
    }
    LoadText("IN;SP1;PU10,10;\rPD100,100;\rPU;\r", "cr.plt");
    EXPECT_EQ(DumpJobElements(), expected);
    EXPECT_EQ(gLoadSubState, 1);
    EXPECT_EQ(ReadFile(target), "keep me");
    EXPECT_EQ(std::filesystem::hard_link_count(target), hard ? 2u : 1u);
  }
}

// 12000 short moves of a plotter file, with CR-only line ends: the
// conversion reads its "$$$" copy, which lasts as long as the file is open.
std::string LargeDrawing() {
  std::string text = "IN;SP1;PU0,0;PD;";
  constexpr int kPoints = 12000;
  for (int i = 1; i <= kPoints; ++i) text += "PA" + std::to_string(i * 10) + "," + std::to_string(i % 7) + ";\r";
  return text + "PU;";
}

// SKLF with the two limits, below their minimums to keep the tests small.
void LimitLargeFiles(int32_t gupd1, int32_t gupd2) {
  gParamTable[param::SKLF].value = 1;
  gParamTable[param::GUPD1].value = gupd1;
  gParamTable[param::GUPD2].value = gupd2;
}

TEST_F(JobLoaderTest, ALargeFileIsConvertedOnDemandByTheStream) {
  const std::string path = WriteFile("big.plt", LargeDrawing());

  LoadJob(path);
  const std::string full = DumpJobElements();
  const int32_t fullCount = GetElementCount();

  LimitLargeFiles(1000, 4000);
  LoadJob(path);
  EXPECT_EQ(gLargeFileLevel, 2);
  EXPECT_LT(GetElementCount(), fullCount);
  EXPECT_TRUE(std::filesystem::exists(programDir_ + "big.$$$"));

  RewindJob();
  int32_t delivered = 0;
  TStreamElement e{};
  while (NextJobElement(e)) ++delivered;
  EXPECT_EQ(delivered, fullCount);
  EXPECT_EQ(gLargeFileLevel, 1);
  EXPECT_TRUE(gRedrawPreview);
  EXPECT_FALSE(std::filesystem::exists(programDir_ + "big.$$$"));
  // The short-vector pass was skipped, so compare the elements alone.
  EXPECT_EQ(DumpJobElements().substr(0, full.find("count=")), full.substr(0, full.find("count=")));
}

// A DIN/ISO file stopped at GUPD2: its extents walk, which the loader makes
// for the whole file otherwise, is made again when the stream reaches the end.
TEST_F(JobLoaderTest, TheExtentsOfALargeDinFileCoverItOnceTheStreamReachesItsEnd) {
  InstallJob();
  SetParameter(param::SP, dfDinIso);
  std::string program = "G0 X0 Y0 Z5\nG1 Z-1\n";
  for (int i = 1; i <= 12000; ++i) program += "G1 X" + std::to_string(i) + " Y" + std::to_string(i % 7) + "\n";
  const std::string path = WriteFile("big.nc", program);
  LoadJob(path);
  ASSERT_EQ(gJobExtents.maxX, 12000000.0);

  LimitLargeFiles(1000, 4000);
  LoadJob(path);
  ASSERT_EQ(gLargeFileLevel, 2);
  EXPECT_LT(gJobExtents.maxX, 12000000.0);
  RewindJob();
  TStreamElement e{};
  while (NextJobElement(e)) {
  }
  EXPECT_EQ(gJobExtents.maxX, 12000000.0);
  EXPECT_EQ(gJobExtents.minZ, -1000.0);
}

// Past GUPD1 (below GUPD2) the whole file is read at once, as a large file.
TEST_F(JobLoaderTest, PastGupd1TheFileIsALargeOneReadToItsEnd) {
  const std::string path = WriteFile("big.plt", LargeDrawing());
  LoadJob(path);
  const int32_t fullCount = GetElementCount();
  LimitLargeFiles(1000, 100000);
  LoadJob(path);
  EXPECT_EQ(gLargeFileLevel, 1);
  EXPECT_EQ(GetElementCount(), fullCount);
  EXPECT_FALSE(std::filesystem::exists(programDir_ + "big.$$$"));
}

// The stream converts the rest of a file stopped at GUPD2 in portions of 3756 elements.
TEST_F(JobLoaderTest, TheStreamConvertsAheadInPortions) {
  LimitLargeFiles(1000, 4000);
  LoadJob(WriteFile("big.plt", LargeDrawing()));
  ASSERT_EQ(gLargeFileLevel, 2);
  RewindJob();
  TStreamElement e{};
  std::vector<int32_t> counts = {GetElementCount()};
  while (NextJobElement(e)) {
    if (GetElementCount() != counts.back()) counts.push_back(GetElementCount());
  }
  ASSERT_GE(counts.size(), 3u);
  for (std::size_t i = 1; i + 1 < counts.size(); ++i) {
    EXPECT_GE(counts[i] - counts[i - 1], kConvertPortion) << i;
    EXPECT_LE(counts[i] - counts[i - 1], kConvertPortion + 1) << i;
  }
}

TEST_F(JobLoaderTest, RunningOutOfMemoryDropsTheJobWithOneMessage) {
  JobElementPool().SetLimit(3);
  LoadText(kDrawing);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Speicher zu klein");
  EXPECT_EQ(StateStackOp(soGet), psIdle);
}

TEST_F(JobLoaderTest, DinIsoSetsItsResolutionAndNeedsItsReader) {
  StartTrace();
  SetParameter(param::SP, dfDinIso);
  LoadText("G00 X10 Y10\n", "job.nc");
  EXPECT_EQ(gParamTable[param::MA].value, 3);
  EXPECT_NE(ProtocolText().find("Param  27 Masseinheit"), std::string::npos);
  // No DIN/ISO reader is installed here: nothing to draw.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Daten nicht darstellbar");
}

TEST_F(JobLoaderTest, TheListingWindowOpensWithTheListing) {
  SetParameter(param::NCFENSTER, 1);
  LoadText(kDrawing);
  EXPECT_EQ(host_.fileListShown, 1);
  EXPECT_GT(gSourceLine, 0);
}

TEST_F(JobLoaderTest, TheInstalledJobCodeRunsInTheLoadedState) {
  InstallJob();
  gJobFile = WriteFile("job.plt", kDrawing);
  StateStackOp(soSet, psFileLoaded);
  RunStateStep();
  EXPECT_EQ(gLoadSubState, 1);
}

// The reset between two jobs of one run keeps the pool's blocks for the
// next job, as the program does; the reset to the program's start frees them.
TEST_F(JobLoaderTest, TheResetKeepingMemoryForgetsTheJobButKeepsThePoolsBlocks) {
  LoadText(kDrawing);
  ASSERT_EQ(gLoadSubState, 1);
  const std::size_t reserved = JobElementPool().ReservedBytes();
  ASSERT_GT(reserved, 0u);
  ResetJobStateKeepingMemory();
  EXPECT_EQ(gLoadSubState, 0);
  EXPECT_EQ(JobListHead(kMainList), nullptr);
  EXPECT_EQ(JobElementPool().LiveCount(), 0u);
  EXPECT_EQ(JobElementPool().ReservedBytes(), reserved);
  ResetJobState();
  EXPECT_EQ(JobElementPool().ReservedBytes(), 0u);
}

}  // namespace
