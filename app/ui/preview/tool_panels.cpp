// The tool panels werk1 to werk10 and switching a tool on or off for the job.
#include "core/base/param_table.h"
#include "job/load/job_stream.h"
#include "job/load/param_change.h"
#include "job/model/element_builder.h"
#include "ui/preview/preview_params.h"
#include "ui/preview/toolpath_preview.h"

void TToolpathPreview::SetToolPanels() {
  for (int32_t tool = 1; tool <= kMaxTool; ++tool) {
    TToolPanelLook look;
    // Use is tested first, so an unused tool looks the same whether switched on or off.
    if (!IsToolUsed(tool)) {
      look = {kButtonFace, kBlack, false};
    } else if (ToolSwitchedOn(tool)) {
      look = {ToolColor(tool), kButtonFace, false};
    } else {
      // The tool's colour moves from face to text, so a switched-off tool still shows it.
      look = {kButtonFace, ToolColor(tool), true};
    }
    controls_.SetToolPanel(tool, look);
  }
}

void TToolpathPreview::ToggleToolEnabled(int32_t tool) {
  if (tool < 1 || tool > kMaxTool) return;
  // Tool 3 gives WA1 + 2 = WA3; the range check keeps other parameters from being flipped.
  const int32_t number = param::WA1 + tool - 1;
  SetParamLogged(number, Param(number) != 0 ? 0 : 1);
  gParamTable[number].changed = 1;
  // Must follow the write, since the looks depend on the new switch value.
  SetToolPanels();
  SetPreviewGrid(false);
  RedrawPreview();
}
