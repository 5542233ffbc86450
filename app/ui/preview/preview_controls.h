// What the toolpath preview asks of the window around it beyond the main
// view's buttons and status panels: the look of the tool panels werk1 to
// werk10 and the preview's mouse cursor.
// The window implements it (ui/preview/qt_preview_controls.h); the defaults
// do nothing, and tests record the calls.
#pragma once

#include <cstdint>

#include "ui/preview/canvas.h"

struct TToolPanelLook {
  TColor panel = kButtonFace;
  TColor text = kBlack;
  bool raised = false;  // else lowered
  bool operator==(const TToolPanelLook&) const = default;
};

// The cursors registered at start, by number.
enum class TPreviewCursor : int32_t { Default = 0, Move = 1, Pin = 2, Drag = 3, Zoom = 4 };

class TPreviewControls {
 public:
  virtual ~TPreviewControls() = default;
  // tool 1..10
  virtual void SetToolPanel(int32_t /*tool*/, const TToolPanelLook& /*look*/) {}
  virtual void SetPreviewCursor(TPreviewCursor /*cursor*/) {}
};
