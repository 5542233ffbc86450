// What the job code needs of the windows beyond the core's seams: the main
// window's caption and cursor, the NC-file line list and the toolpath preview.
//
// Seam: called by the job loader; implemented by the windows, which install
// it at start (the program's job bridge for the caption). The defaults do
// nothing (PreviewSize: false). Tests install a recording host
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
  // Width and height of the preview component; false when there is none.
  virtual bool PreviewSize(int32_t& /*width*/, int32_t& /*height*/) { return false; }
};

// The installed host, else one that does nothing.
TJobHost& JobHost();
// Installs a host (not owned); nullptr restores the default.
void SetJobHost(TJobHost* host);
