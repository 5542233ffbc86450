// Teach-in's recording window stand-in and the installed window.
#include "modes/teach_in/teach_in_window.h"

#include "modes/teach_in/teach_in.h"

namespace {

// Routes teach-in's window calls to the installed window, or to one static recording window while
// none is installed. The recording window logs some calls as text events, keeps the list last
// shown and takes save paths from a queue.
TTeachInWindow* gInstalled = nullptr;

}  // namespace

void TRecordingTeachInWindow::ShowModal() {
  open_ = true;
  events_.push_back("show");
}

void TRecordingTeachInWindow::Close() {
  // A second Close does nothing, so TeachInWindowClosed runs once for each showing.
  if (!open_) return;
  open_ = false;
  events_.push_back("close");
  TeachInWindowClosed();
}

void TRecordingTeachInWindow::SetMotionCaptions(const std::string& rapid, const std::string& feed) {
  events_.push_back("captions " + rapid + "|" + feed);
}

void TRecordingTeachInWindow::ShowLines(const std::vector<std::string>& lines, int32_t selected) {
  lines_ = lines;
  selected_ = selected;
}

bool TRecordingTeachInWindow::AskSavePath(const std::string& title, const std::string& folder,
                                          const std::string& name, const std::string& ext, std::string& path) {
  events_.push_back("save dialog " + title + "|" + folder + "|" + name + "|" + ext);
  if (savePaths_.empty()) return false;
  path = savePaths_.front();
  savePaths_.erase(savePaths_.begin());
  // An empty queued path is used up like the others but counts as cancelled.
  return !path.empty();
}

TRecordingTeachInWindow& RecordingTeachInWindow() {
  static TRecordingTeachInWindow recording;
  return recording;
}

TTeachInWindow& TeachInWindow() { return gInstalled != nullptr ? *gInstalled : RecordingTeachInWindow(); }

void SetTeachInWindow(TTeachInWindow* window) { gInstalled = window; }
