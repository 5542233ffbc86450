// The toolpath preview: the converted job drawn on the coordinate-system
// component in display units (millimetres, or inches with EINH 2) together
// with the machine table, the working area, the zero point, the machine
// position and one copy of the job per copy in X and Y. It fits the view to
// the job, chooses the grid, colours the tool panels and carries out the
// view commands and the mouse modes of the main window.
//
// The main window owns one (through ui/preview/preview_widget.h) and calls it
// for the job host's fit and redraw requests and for its view buttons. It
// reads the job's element lists directly while drawing.
#pragma once

#include <cstdint>

#include "job/model/job_element.h"
#include "ui/preview/canvas.h"
#include "ui/preview/koordinaten.h"
#include "ui/preview/preview_controls.h"

// The view window in display units.
struct TPreviewView {
  double minX = 0.0;
  double minY = 0.0;
  double maxX = 0.0;
  double maxY = 0.0;
  double width = 0.0;
  double height = 0.0;
};

// Mouse modes of the preview (SetPreviewMouseMode 3 fits and leaves mode 0).
enum TPreviewMouseMode : int32_t {
  pmNone = 0,
  pmZoomRectangle = 1,
  pmDragView = 2,
  pmFitView = 3,
  pmSetZeroPoint = 4,
  pmMoveToPoint = 5,
};

// The grid step of a view width w: the first bound that w exceeds
// (500000 above 2000000 ... 5 above 25 ... 0.02 above 0.1), else 0.01.
double PreviewGridStep(double viewWidth);
// A grid start below value: value - step, truncated to a multiple of 50, 20,
// 10, 5 or 1 by the step (above 300, 100, 30, 10, 1), else unchanged.
double RoundGridStart(double value, double step);

class TToolpathPreview {
 public:
  TToolpathPreview(TKoordinaten& koordinaten, TPreviewControls& controls);
  TToolpathPreview(const TToolpathPreview&) = delete;
  TToolpathPreview& operator=(const TToolpathPreview&) = delete;

  // Scales and view from the job and the view mode, then the grid.
  void FitPreviewView();
  // Grid step and the component's limits from the view; roundStart after a
  // mouse zoom or drag.
  void SetPreviewGrid(bool roundStart);
  // The colours and bevels of werk1 to werk10.
  void SetToolPanels();
  // The job by its data format (unless its picture is off), the frames of
  // view modes 0 and 1, status panels 3 to 5.
  void RedrawPreview();
  // Off after a refused load: the view fitted to the table and redrawn at
  // once with the table, grid and axes alone. On again with a loaded job, for
  // the redraw that follows its load.
  void ShowJobPicture(bool shown);
  // A job is loaded and its picture on: the view fits it. Without one the
  // view fits the table alone, at the start as after a refused load.
  bool ShowsJob() const;
  // gViewMode as drawn: without a job the job's view (2) shows the table as
  // the table's view (0) does.
  int32_t ShownViewMode() const;
  void DrawJob2D();
  void DrawJobMultiCam3D();
  void DrawJob3D();
  void DrawPositionMarkers();
  // movebtn and posbtn enabled exactly when the machine is referenced.
  void EnableMoveButtons();
  // 0 zoom in, 1 fit and mouse mode 0, 2..5 pan up, down, right, left by half
  // the view, 6 grid only, 7 fit; each sets the redraw request.
  void ChangePreviewView(int32_t command);
  // Switches tool 1..10 on or off for the job and redraws.
  void ToggleToolEnabled(int32_t tool);
  void SetPreviewMouseMode(int32_t mode);
  // Pixel position of the mouse on the component.
  void PreviewMouseDown(int32_t x, int32_t y);
  void PreviewMouseMove(int32_t x, int32_t y);
  void PreviewMouseUp(int32_t x, int32_t y);

  const TPreviewView& View() const { return view_; }
  // The job shown has neither width nor height (a single point, or one point
  // written twice): the view has the table view's scale around it, and the
  // point is drawn as a mark.
  bool JobIsAPoint() const { return jobIsAPoint_; }
  int32_t MouseMode() const { return mouseMode_; }
  bool Dragging() const { return dragging_; }
  TKoordinaten& Koordinaten() { return koordinaten_; }

 private:
  // What a drawing pass keeps while it walks the job.
  struct TDrawPass {
    double markRadius = 0.0;  // of drill circles: half a percent of the X range
    bool drillMarks = false;  // DJ: pen-up points are drawn as circles
    double lastX = 0.0;       // the point of the last move
    double lastY = 0.0;
    int32_t count = 0;  // elements walked, for the progress text
    bool pointMarked = false;  // the mark of a job that is a point drawn
  };
  void DrawJobFlat(bool depthShading);
  // A move of the 3-D walk: the walk goes on by it, and it is drawn.
  void DrawMove3D(TDrawPass& pass, const TJobElement& move, double unit);
  // The pen of the tools, the marker radius and DJ; the zero point is kept for EndPass.
  TDrawPass BeginPass();
  // Every element walked; the progress text every 3756 elements.
  void CountElement(TDrawPass& pass) const;
  // A pen-up move: the pen goes there, and with DJ a circle marks a new point
  // unless the pen is white.
  void PenUpTo(TDrawPass& pass, double x, double y);
  // A drawn move: a line, or only a move with the white pen of a switched-off tool.
  void DrawnTo(TDrawPass& pass, double x, double y);
  // The mark of a job that is a point, once a pass, where a drawn move goes
  // (not with the white pen of a switched-off tool).
  void MarkPoint(TDrawPass& pass, double x, double y);
  // The zero point back, the progress text cleared, then the markers.
  void EndPass();
  // The drawing passes' pen: the tool's colour, white for a switched-off
  // tool; drawn moves shade it by their depth when Z changes.
  void SelectToolPen(int32_t tool);
  void ShadeToolPen(int32_t tool, int32_t z);
  bool PenIsWhite() const { return penColor_ == kWhite; }
  // The zero display point of copy (column, row), before any offset of the job.
  void SetCopyZeroPoint(int32_t column, int32_t row, int32_t offsetX, int32_t offsetY);
  // The view window over the rectangle, widened to the component's aspect.
  void SetViewKeepingAspect(double left, double bottom, double right, double top);
  void SetLimitsX(double minX, double maxX);
  void SetLimitsY(double minY, double maxY);
  void SetPenColor(TColor color);
  void SetPenMode(TPenMode mode);
  void SetZeroPointFromClick(int32_t x, int32_t y);

  TKoordinaten& koordinaten_;
  TPreviewControls& controls_;
  TPreviewView view_;
  double aspect_ = 1.0;
  double zeroX_ = 0.0;  // zero display point
  double zeroY_ = 0.0;
  double passZeroX_ = 0.0;  // the zero display point before a pass changed it for its copies
  double passZeroY_ = 0.0;
  double scaleX_ = 1.0;
  double scaleY_ = 1.0;
  double scaleZ_ = 1.0;
  int32_t mouseMode_ = pmNone;
  bool dragging_ = false;
  bool jobPictureShown_ = true;
  bool jobIsAPoint_ = false;
  TPixelPoint press_;
  bool hasLastEnd_ = false;
  TPixelPoint lastEnd_;
  int32_t penTool_ = -1;
  TColor penColor_ = kBlack;
  int32_t shadeZ_ = 0;
};
