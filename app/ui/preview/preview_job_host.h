// The job host's preview requests served by a preview alone: the loader's
// fit, tool panels, redraw and whether the job's picture is shown, and the
// preview's size. For tests and
// benchmarks without the main window; the main window, which hosts the
// caption and the file list too, forwards the same calls to its preview.
#pragma once

#include <cstdint>

#include "job/load/job_host.h"
#include "ui/preview/toolpath_preview.h"

class TPreviewJobHost final : public TJobHost {
 public:
  explicit TPreviewJobHost(TToolpathPreview& preview) : preview_(preview) {}

  void FitPreviewView() override { preview_.FitPreviewView(); }
  void SetToolPanels() override { preview_.SetToolPanels(); }
  void RedrawPreview() override { preview_.RedrawPreview(); }
  void ShowJobPicture(bool shown) override { preview_.ShowJobPicture(shown); }
  bool PreviewSize(int32_t& width, int32_t& height) override {
    width = preview_.Koordinaten().Width();
    height = preview_.Koordinaten().Height();
    return true;
  }

 private:
  TToolpathPreview& preview_;
};
