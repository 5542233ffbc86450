// The load-and-watch step of psFileLoaded.
#include "job/load/job_loader.h"

#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_stack.h"
#include "core/base/texts/language_files.h"
#include "core/base/texts/ui_text_tables.h"
#include "core/params/param_files.h"
#include "core/seams/main_view.h"
#include "core/seams/ui_texts.h"
#include "job/load/conversion.h"
#include "job/load/job_host.h"
#include "job/load/job_origin.h"
#include "job/load/job_stream.h"
#include "job/load/post_passes.h"
#include "job/model/chord_fill.h"
#include "job/model/chord_runs.h"
#include "job/model/conversion_state.h"
#include "job/model/data_format.h"
#include "job/model/element_pool.h"
#include "job/model/job_extents.h"
#include "job/model/job_lists.h"
#include "job/readers/nc_listing.h"
#include "job/readers/reader_input.h"

// Converts the job file into element lists and then watches it, one step per LoadConvertStep call.
// gLoadSubState steers this: 0 (first load) and 2 (reload) run Convert, and 1 runs Watch, which
// sets 2 when a reload is asked for or the file has changed. Convert leaves gRedrawPreview and
// gDispensePending set for the next Watch to use up. A file that does not open, aborts or holds no
// data ends in DropJob, which forgets the job and returns the program to idle.
int32_t gLoadSubState = 0;
uint8_t gReconvertJob = 0;
uint8_t gReloadPending = 0;
uint8_t gDispensePending = 0;
uint8_t gRedrawRequest = 0;
// 0: not counted as large. 1: more than GUPD1 elements, or a rest that has since been read to its
// end. 2: reading stopped early beyond GUPD2, with the rest left to ConvertAhead.
int32_t gLargeFileLevel = 0;

namespace {

constexpr int32_t kLoadingPanel = 6;
constexpr int32_t kScalePanel = 5;
constexpr int32_t kStatusTable = 6;
constexpr int32_t kLoadingText = 47;  // "Lade Datei..."
constexpr int32_t kFileListMaxLine = 32700;
constexpr int64_t kNoStamp = -1;

struct TLoaderState {
  bool busy = false;
  int64_t fileStamp = kNoStamp;
  int32_t previewWidth = 0;
  int32_t previewHeight = 0;
  int32_t progressThreshold = 0;
  bool captionNamesJob = false;  // the main window's caption names the loaded file
};
TLoaderState gLoader;

void ShowMainCaption() { JobHost().SetMainCaption((ProgramTitle().cp1252 + MainCaptionFileName()).c_str()); }

// A file that cannot be asked gives kNoStamp, so a loaded file that vanishes counts as changed.
int64_t FileStamp(const std::string& path) {
  std::error_code ec;
  const auto stamp = std::filesystem::last_write_time(path, ec);
  return ec ? kNoStamp : static_cast<int64_t>(stamp.time_since_epoch().count());
}

void SetMainComponentsEnabled(const char* const* names, std::size_t count, bool enabled) {
  for (std::size_t i = 0; i < count; ++i) MainView().SetComponentEnabled(TViewForm::MainWindow, names[i], enabled);
}

void DisableStartControls() {
  static const char* const kStartControls[] = {"Start1", "Startab1", "StartBtn", "DateiInfo"};
  SetMainComponentsEnabled(kStartControls, std::size(kStartControls), false);
}

void ShowPreviewComponents(bool visible) {
  for (const char* name : {"Koordinaten", "Panel2", "Panel3"}) {
    MainView().SetComponentVisible(TViewForm::MainWindow, name, visible);
  }
}

// Back to idle with the job file forgotten. The job's picture goes with it,
// on a first load too: a job opened in place of a loaded one must not leave
// the old one drawn as if it were still loaded. The preview itself stays, as
// at the program's start: the machine table with its grid and axes.
void DropJob() {
  StateStackOp(soSet, psIdle);
  DisableStartControls();
  gJobFile.clear();
  gLoadSubState = 0;
  gConvertAbort = 0;
  // Cleared before the caption is shown, so that the caption falls back to the bare program title.
  gLoader.captionNamesJob = false;
  ShowMainCaption();
  ShowPreviewComponents(false);
  // The call above hides all three components; the coordinates alone come back.
  MainView().SetComponentVisible(TViewForm::MainWindow, "Koordinaten", true);
  JobHost().ShowJobPicture(false);
}

void ShowLoadingProgress() {
  const std::string text = std::string(UiText(kStatusTable, kLoadingText)) + " " + std::to_string(gElementCount);
  MainView().SetStatusPanelText(kLoadingPanel, text.c_str());
}

void RememberPreviewSize() {
  int32_t width = 0;
  int32_t height = 0;
  if (JobHost().PreviewSize(width, height)) {
    gLoader.previewWidth = width;
    gLoader.previewHeight = height;
  }
}


// Runs the reader until the end, an abort, or the large-file stop.
void RunReader() {
  while (gReaderNext() != 0 && !gConvertAbort) {
    // Progress and both limits are checked only once per portion, so reading can run past GUPD2.
    // With GUPD2 at 10000 and one element per call, the checks come at 3757, 7514 and 11271
    // elements, and the last one stops it.
    if (gElementCount <= gLoader.progressThreshold) continue;
    gLoader.progressThreshold = gElementCount + kConvertPortion;
    ShowLoadingProgress();
    // With SKLF at 0 the file is read in one go, whatever its size.
    if (Param(param::SKLF) == 0) continue;
    if (gElementCount > Param(param::GUPD1)) gLargeFileLevel = 1;
    if (gElementCount > Param(param::GUPD2)) {
      gLargeFileLevel = 2;
      break;
    }
  }
  FinishChordFills();
}

void Convert() {
  // Noted at the start, because both the success path and DropJob overwrite the sub-state.
  const bool reload = gLoadSubState == 2;
  // The input can still be open here when the job before was a large file stopped early.
  CloseConversionInput();
  if (!OpenConversionInput()) {
    DeleteLineEndCopy();
    DropJob();
    return;
  }

  gRedrawPreview = 1;
  gLargeFileLevel = 0;
  MainView().SetStatusPanelText(kLoadingPanel, UiText(kStatusTable, kLoadingText));
  gLoader.progressThreshold = kConvertPortion;
  StartConversion();
  // DIN/ISO and NCP jobs move with rapids and plunges the element builder does
  // not count, so their extents come from a walk over every move: the limit
  // check and the table fit must cover all of them. The loader walks them in
  // its own pass below, not the reader at the end of its file.
  const int32_t format = Param(param::SP);
  const bool walkExtents = format == dfDinIso || format == dfIselNcp;
  // StartConversion has only chosen the pair; its init must run before the first gReaderNext.
  gReaderInit();
  DeferExtentsWalk(walkExtents);
  KeepChordRuns(walkExtents);
  RunReader();
  DeferExtentsWalk(false);

  // The list is shown for 1 to 32699 source lines; an aborted file closes it instead.
  if (Param(param::NCFENSTER) != 0 && gSourceLine > 0 && gSourceLine < kFileListMaxLine && !gConvertAbort) {
    JobHost().ShowFileList();
  } else {
    JobHost().CloseFileList();
  }
  // After a large-file stop neither flag is set, and the input stays open for ConvertAhead.
  if (gReaderAtEnd || gConvertAbort) {
    CloseConversionInput();
    DeleteLineEndCopy();
    CloseNcListing();
  }
  // HP-GL family files return to the origin between drawings.
  const bool dropsPenUps = format == dfHpgl || format == dfMultiCam3D || format == dfMultiCam2D;
  // From level 1 on no vectors are joined, even if the file was read to its end; extents and
  // pen-up removal then run as separate passes.
  const bool joins = gLargeFileLevel == 0;
  if (!gConvertAbort) {
    if (walkExtents && joins) {
      JoinShortVectorsWalkingExtents();
    } else {
      if (walkExtents) ComputeJobExtents();
      if (joins && dropsPenUps) {
        JoinShortVectorsDroppingPenUpsToOrigin();
      } else if (joins) {
        JoinShortVectors();
      }
    }
  }
  // The runs serve the walk above only; the parts of a large file read later are walked whole.
  KeepChordRuns(false);
  if (!gConvertAbort) {
    if (dropsPenUps && !joins) DropPenUpsToOrigin();
    gDispensePending = 1;
    // The stamp is what Watch and CheckFileAge compare with, so it is renewed on every load that
    // did not abort; otherwise the same change would reload the file again and again.
    gLoader.fileStamp = FileStamp(gJobFile);
    JobHost().RestoreDefaultCursor();
  }

  if (gConvertAbort) {
    DropJob();
  } else if (JobExtentsEmpty()) {
    // Nothing was drawn, so the file is refused like one that could not be read, but with an error
    // message.
    ShowError(kNoDataError, 0, nullptr);
    CloseConversionInput();
    DeleteLineEndCopy();
    DropJob();
    if (!reload) MainView().SetStatusPanelText(kScalePanel, "0:0");
  } else {
    if (!reload) ShowPreviewComponents(true);
    JobHost().ShowJobPicture(true);
    gLoadSubState = 1;
    gLoader.captionNamesJob = true;
    ShowMainCaption();
    if (!reload) {
      // Without this the first Watch would take the preview's size for a change and redraw it once
      // more.
      RememberPreviewSize();
      gReloadPending = 0;
      MainView().SetStatusPanelText(kScalePanel, "1:1");
      FitPreviewView();
    }
  }

  MainView().SetStatusPanelText(kLoadingPanel, "");
  if (reload) {
    gReloadPending = 0;
    // Sub-state 1 tells that the reload succeeded; after DropJob it is 0 and there is no job to
    // fit.
    if (gLoadSubState == 1) FitPreviewView();
  }
}

bool OnFloppyDrive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' && (path[0] == 'A' || path[0] == 'B');
}

void Watch() {
  // The rest of the old conversion is given up and the step ends here; the next call converts
  // anew.
  if (gReconvertJob) {
    CloseConversionInput();
    DeleteLineEndCopy();
    gLoadSubState = 2;
    gReconvertJob = 0;
    return;
  }
  if (gDispensePending) {
    // Cleared first, so the marks are inserted once per conversion, and before the redraw below
    // shows the job.
    gDispensePending = 0;
    InsertDispenseOffMarks();
  }
  // While a reload is pending the old job is not prepared for display again; the flag stays set
  // for later.
  if (gRedrawPreview && !gReloadPending) {
    ComputeJobOrigin();
    FitPreviewView();
    JobHost().SetToolPanels();
    JobHost().RedrawPreview();
    gRedrawPreview = 0;
    static const char* const kViewButtons[] = {"vollbtn", "zoombtn", "abortbtn", "hochbtn"};
    // The view buttons work only for a job at large-file level 0, the position buttons only once
    // the machine is referenced.
    SetMainComponentsEnabled(kViewButtons, std::size(kViewButtons), gLargeFileLevel == 0);
    static const char* const kPositionButtons[] = {"movebtn", "posbtn"};
    SetMainComponentsEnabled(kPositionButtons, std::size(kPositionButtons), gMachineReferenced != 0);
  }
  if (gRedrawRequest) {
    JobHost().RedrawPreview();
    gRedrawRequest = 0;
  }
  if (gReloadPending) gLoadSubState = 2;
  // The floppy test comes first so that the drive is not accessed at every step. A change made
  // while the program is in the background is noticed once it is active again, since the stamps
  // still differ.
  if (!OnFloppyDrive(gJobFile) && FileStamp(gJobFile) != gLoader.fileStamp && Param(param::AL) != 0 &&
      MainView().IsApplicationActive()) {
    gLoadSubState = 2;
  }
  int32_t width = 0;
  int32_t height = 0;
  if (JobHost().PreviewSize(width, height) && (width != gLoader.previewWidth || height != gLoader.previewHeight)) {
    gLoader.previewWidth = width;
    gLoader.previewHeight = height;
    JobHost().RedrawPreview();
  }
}

}  // namespace

void LoadConvertStep() {
  // A call that arrives while a step is running returns at once, so a conversion cannot start
  // inside another.
  if (gLoader.busy) return;
  gLoader.busy = true;
  if (gLoadSubState == 0 || gLoadSubState == 2) {
    Convert();
  } else if (gLoadSubState == 1) {
    Watch();
  } else {
    gLoadSubState = 1;
  }
  gLoader.busy = false;
}

void CheckFileAge() {
  if (FileStamp(gJobFile) != gLoader.fileStamp && Param(param::AL) != 0) {
    ProtocolNote("CheckFileAge : different");
    gReloadPending = 1;
    // From sub-state 1 it takes three steps: Watch sees the pending flag and sets 2, Convert
    // reloads the file, and a second Watch inserts the marks and redraws.
    for (int i = 0; i < 3; ++i) LoadConvertStep();
  } else {
    ProtocolNote("CheckFileAge : same");
  }
}

void FitPreviewView() {
  UpdateJobScales();
  JobHost().FitPreviewView();
}

std::string MainCaptionFileName() {
  if (!gLoader.captionNamesJob) return {};
  // The transfer file gets a fixed label in place of its path.
  if (NamesTransferFile(gJobFile)) return " [Quarn file]";
  return " [" + gJobFile + "]";
}

void ResetJobLoaderKeepingMemory() {
  CloseConversionInput();
  CloseNcListing();
  DeleteLineEndCopy();
  FreeJobLists();
  gElementCount = 0;
  ResetJobExtents();
  gLoadSubState = 0;
  gReconvertJob = gReloadPending = gRedrawPreview = gDispensePending = gRedrawRequest = 0;
  gLargeFileLevel = 0;
  ResetConversionState();
  gLoader = TLoaderState{};
  ResetJobStream();
}

void ResetJobLoader() {
  // The lists must be emptied before the pool frees the blocks that their elements lie in.
  ResetJobLoaderKeepingMemory();
  JobElementPool().FreeMemory();
}
