// Test fixture of the preview.
#include "ui/preview/tests/preview_fixture.h"

#include "core/base/param_table.h"
#include "core/program/core_reset.h"
#include "core/seams/main_view.h"
#include "job/job_reset.h"
#include "job/load/job_origin.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/model/job_extents.h"
#include "job/model/job_lists.h"

void PreviewTest::SetUp() {
  ResetCoreState();
  ResetJobState();
  RecordingView().Clear();
  program_.emplace("torvik-preview", boxes_);
  // The job's coordinates are placed on the zero point as they stand.
  SetParameter(param::NP, 1);
  koordinaten_.emplace(canvas_);
  koordinaten_->Paint();  // the first paint measures the font
  koordinaten_->SetBounds(0, 0, kWidth, kHeight);
  preview_.emplace(*koordinaten_, controls_);
}

void PreviewTest::TearDown() {
  preview_.reset();
  koordinaten_.reset();
  ResetJobState();
  ResetCoreState();
  program_.reset();
}

void PreviewTest::SetParameter(int32_t number, int32_t value) { gParamTable[number].value = value; }

void PreviewTest::BuildJob(int32_t format, const std::function<void()>& elements) {
  SetParameter(param::SP, format);
  if (format == dfDinIso) SetParameter(param::MA, 3);  // micrometres, as the conversion sets it
  ResetJobExtents();
  FreeJobLists();
  ResetElementBuilder(0.0, 0.0, 0.0);
  elements();
  if (format == dfDinIso) ComputeJobExtents();
  ComputeJobOrigin();
}

void PreviewTest::FitAndRedraw() {
  preview_->FitPreviewView();
  preview_->SetToolPanels();
  preview_->RedrawPreview();
}
