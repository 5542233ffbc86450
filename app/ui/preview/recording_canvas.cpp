// The recording canvas.
#include "ui/preview/recording_canvas.h"

// Keeps drawing calls in a list instead of painting them. Each entry starts as a snapshot of the
// current pen and brush, to which the drawing method adds its geometry, colour or text. Setting a
// style makes no entry of its own; it shows only in later ones. The list grows until Clear.
TCanvasCall TRecordingCanvas::Call(TCanvasOp op) const {
  TCanvasCall call{};
  call.op = op;
  call.pen = pen_;
  call.brush = brush_;
  return call;
}

// Stores the size unchecked and makes no entry.
void TRecordingCanvas::Resize(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
}

void TRecordingCanvas::Fill(TColor color) {
  TCanvasCall call = Call(TCanvasOp::Fill);
  call.color = color;
  calls_.push_back(call);
}

void TRecordingCanvas::Pixel(int32_t x, int32_t y, TColor color) {
  TCanvasCall call = Call(TCanvasOp::Pixel);
  call.box = {x, y, x + 1, y + 1};
  call.color = color;
  calls_.push_back(call);
}

void TRecordingCanvas::Lines(std::span<const TPixelLine> lines) {
  // One entry per line, so an empty span leaves no trace and batching does not affect counts.
  for (const TPixelLine& line : lines) {
    TCanvasCall call = Call(TCanvasOp::Line);
    call.box = {line.x1, line.y1, line.x2, line.y2};
    calls_.push_back(call);
  }
}

void TRecordingCanvas::Arc(const TPixelRect& box, TPixelPoint start, TPixelPoint end) {
  TCanvasCall call = Call(TCanvasOp::Arc);
  call.box = box;
  call.start = start;
  call.end = end;
  calls_.push_back(call);
}

void TRecordingCanvas::Ellipse(const TPixelRect& box) {
  TCanvasCall call = Call(TCanvasOp::Ellipse);
  call.box = box;
  calls_.push_back(call);
}

void TRecordingCanvas::Rectangle(const TPixelRect& box) {
  TCanvasCall call = Call(TCanvasOp::Rectangle);
  call.box = box;
  calls_.push_back(call);
}

void TRecordingCanvas::Text(int32_t x, int32_t y, std::string_view text, TTextAlign align) {
  TCanvasCall call = Call(TCanvasOp::Text);
  call.box = {x, y, x, y};
  // Copied, because the view may not outlive the call.
  call.text = std::string(text);
  call.align = align;
  calls_.push_back(call);
}

void TRecordingCanvas::SetClip(const TPixelRect& rect) {
  TCanvasCall call = Call(TCanvasOp::Clip);
  call.box = rect;
  calls_.push_back(call);
}

void TRecordingCanvas::ClearClip() { calls_.push_back(Call(TCanvasOp::NoClip)); }

std::vector<TCanvasCall> TRecordingCanvas::Calls(TCanvasOp op) const {
  std::vector<TCanvasCall> found;
  for (const TCanvasCall& call : calls_) {
    if (call.op == op) found.push_back(call);
  }
  return found;
}

// Starts after the last Clip, or at the beginning if there is none. NoClip does not end the range:
// for Fill, Clip, Line, NoClip, Line, first is 2 and both lines are found.
std::vector<TCanvasCall> TRecordingCanvas::SinceClip(TCanvasOp op) const {
  std::size_t first = 0;
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    if (calls_[i].op == TCanvasOp::Clip) first = i + 1;
  }
  std::vector<TCanvasCall> found;
  for (std::size_t i = first; i < calls_.size(); ++i) {
    if (calls_[i].op == op) found.push_back(calls_[i]);
  }
  return found;
}
