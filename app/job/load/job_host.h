// What the job code needs of the main window, the file-list window and the
// toolpath preview beyond the core's main view, which are built elsewhere. Each is installed by its owner; the defaults do nothing
// (IsApplicationActive: true; PreviewSize: false).
#pragma once

#include <cstdint>

class TJobHost {
 public:
  virtual ~TJobHost() = default;

  // Main window caption, Windows-1252.
  virtual void SetMainCaption(const char* /*text*/) {}
  // Back to the default mouse cursor after loading.
  virtual void RestoreDefaultCursor() {}
  // Whether the program is the active application (the watch reloads only then).
  virtual bool IsApplicationActive() { return true; }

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
