// What the job code needs of the windows beyond the core's seams: the main
// window's caption and cursor, the NC-file line list and the toolpath preview;
// and the preview's requests of the main window's view buttons.
//
// Seam: called by the job loader and the main window's commands; implemented
// by the main window (ui/main_window.h), which installs itself at start; the
// file list and the preview serve their calls once they exist. The defaults
// do nothing (PreviewSize: false). Tests install a recording host
// (job/tests/job_fixture.h).
#pragma once

#include <cstdint>

class TJobHost {
 public:
  virtual ~TJobHost() = default;

  // Main window caption, Windows-1252.
  virtual void SetMainCaption(const char* /*text*/) {}
  // Back to the default mouse cursor after loading.
  virtual void RestoreDefaultCursor() {}

  // NC-file line list window.
  virtual void ShowFileList() {}
  virtual void CloseFileList() {}

  // Toolpath preview.
  virtual void FitPreviewView() {}
  virtual void SetToolPanels() {}
  virtual void RedrawPreview() {}
  // false (a load was refused): the preview is redrawn at once with the
  // machine table, grid and axes, without the job; true (a job was loaded):
  // the job is drawn again from the next redraw on.
  virtual void ShowJobPicture(bool /*shown*/) {}
  // Width and height of the preview component; false when there is none.
  virtual bool PreviewSize(int32_t& /*width*/, int32_t& /*height*/) { return false; }
  // The view buttons: the mouse mode 0..5 of the preview, a view command
  // 0..7, and tool 1..10 switched on or off for the job.
  virtual void SetPreviewMouseMode(int32_t /*mode*/) {}
  virtual void ChangePreviewView(int32_t /*command*/) {}
  virtual void ToggleToolEnabled(int32_t /*tool*/) {}
};

// The installed host, else one that does nothing.
TJobHost& JobHost();
// Installs a host (not owned); nullptr restores the default.
void SetJobHost(TJobHost* host);
