// The main window's toolpath preview: the component Koordinaten in the
// preview area, the job host's preview requests passed to it, and the mouse
// position on it in status panel 6.
#include <QLabel>
#include <QString>

#include "core/base/param_table.h"
#include "core/params/units.h"
#include "ui/main_window.h"
#include "ui/preview/preview_widget.h"

QWidget* TTorvik::BuildPreview() {
  preview_ = new TPreviewWidget;
  Register(kPreviewName, preview_);
  // Machine coordinates in millimetres of the pixel right of and below the
  // mouse, then the same from the zero point.
  preview_->SetMouseMoveListener([this](int32_t x, int32_t y) {
    const TKoordinaten& k = preview_->Koordinaten();
    const double machineX = LengthFromDisplay(k.LogX(x + 1));
    const double machineY = LengthFromDisplay(k.LogY(y + 1));
    const double workX = machineX - Param(param::UX) * 0.001;
    const double workY = machineY - Param(param::UY) * 0.001;
    StatusPanel(kHintPanel)->setText(
        QString::asprintf("X%5.3f : Y%5.3f  |  X%5.3f : Y%5.3f", machineX, machineY, workX, workY));
  });
  return preview_;
}

void TTorvik::FitPreviewView() { preview_->Preview().FitPreviewView(); }
void TTorvik::SetToolPanels() { preview_->Preview().SetToolPanels(); }
void TTorvik::RedrawPreview() { preview_->Preview().RedrawPreview(); }
void TTorvik::ShowJobPicture(bool shown) { preview_->Preview().ShowJobPicture(shown); }

bool TTorvik::PreviewSize(int32_t& width, int32_t& height) {
  width = preview_->width();
  height = preview_->height();
  return true;
}

void TTorvik::SetPreviewMouseMode(int32_t mode) { preview_->Preview().SetPreviewMouseMode(mode); }
void TTorvik::ChangePreviewView(int32_t command) { preview_->Preview().ChangePreviewView(command); }
void TTorvik::ToggleToolEnabled(int32_t tool) { preview_->Preview().ToggleToolEnabled(tool); }
