// The main window's preview on a recording canvas, for the tests that click
// into it: its mouse modes act on a click as in the window.
#pragma once

#include "ui/preview/koordinaten.h"
#include "ui/preview/preview_controls.h"
#include "ui/preview/recording_canvas.h"
#include "ui/preview/toolpath_preview.h"

class TNoPreviewControls final : public TPreviewControls {
 public:
  void SetToolPanel(int32_t /*tool*/, const TToolPanelLook& /*look*/) override {}
  void SetPreviewCursor(TPreviewCursor /*value*/) override {}
};

struct TPreviewOnCanvas {
  TPreviewOnCanvas() {
    koordinaten.Paint();
    koordinaten.SetBounds(0, 0, 400, 300);
  }
  // A click at (x, y) in mouse mode `mode`.
  void Click(int32_t mode, int32_t x, int32_t y) {
    preview.SetPreviewMouseMode(mode);
    preview.PreviewMouseDown(x, y);
    preview.PreviewMouseUp(x, y);
  }
  TRecordingCanvas canvas{8};
  TKoordinaten koordinaten{canvas};
  TNoPreviewControls controls;
  TToolpathPreview preview{koordinaten, controls};
};
