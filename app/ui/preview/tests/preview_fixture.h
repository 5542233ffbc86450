// Test fixture of the preview: a fresh program and job state (the job's
// origin at its coordinates' origin, NP 1), the component
// on a recording canvas (400 x 300 pixels, characters 8 pixels wide, the
// font 11 pixels high) and the preview on it with recording controls.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/message_box.h"
#include "testing/test_program.h"
#include "ui/preview/koordinaten.h"
#include "ui/preview/preview_controls.h"
#include "ui/preview/recording_canvas.h"
#include "ui/preview/toolpath_preview.h"

// File units per millimetre at resolution MA 1, "1/40 mm".
inline constexpr double kUnitsPerMm = 40.0;

class TRecordingPreviewControls final : public TPreviewControls {
 public:
  void SetToolPanel(int32_t tool, const TToolPanelLook& look) override { panels[tool] = look; }
  void SetPreviewCursor(TPreviewCursor value) override { cursor = value; }

  TToolPanelLook panels[11] = {};
  TPreviewCursor cursor = TPreviewCursor::Default;
};

class PreviewTest : public ::testing::Test {
 protected:
  static constexpr int32_t kWidth = 400;
  static constexpr int32_t kHeight = 300;

  void SetUp() override;
  void TearDown() override;

  static void SetParameter(int32_t number, int32_t value);
  // A job of data format 'format' made by the element builder, then its
  // extents (DIN/ISO) and origin as the loader computes them.
  static void BuildJob(int32_t format, const std::function<void()>& elements);
  // Fit, tool panels and redraw, as a loaded step does after a conversion.
  void FitAndRedraw();
  // What was drawn on the coordinate system since it was last drawn.
  std::vector<TCanvasCall> Drawn(TCanvasOp op) const { return canvas_.SinceClip(op); }
  // A logical point as the component maps it.
  TPixelPoint Pixel(double x, double y) const { return {koordinaten_->PhysX(x), koordinaten_->PhysY(y)}; }

  platform::ScriptedMessageBoxes boxes_;
  std::optional<TTestProgram> program_;
  TRecordingCanvas canvas_{8};
  std::optional<TKoordinaten> koordinaten_;
  TRecordingPreviewControls controls_;
  std::optional<TToolpathPreview> preview_;
};
