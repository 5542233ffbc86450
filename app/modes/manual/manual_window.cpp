// The manual move panel in use, and the recording stand-in.
#include "modes/manual/manual_window.h"

#include "core/seams/seam.h"

namespace {

// A local static is built on the first call, so the seam is ready even when another file's
// start-up code asks for the window.
TSeam<TManualWindow, TRecordingManualWindow>& Seam() {
  static TSeam<TManualWindow, TRecordingManualWindow> seam;
  return seam;
}

// Looks up with find, so asking about a component adds no entry to the map.
bool ValueOr(const std::map<std::string, bool>& values, const std::string& component, bool otherwise) {
  const auto found = values.find(component);
  return found == values.end() ? otherwise : found->second;
}

}  // namespace

void TRecordingManualWindow::Create() {
  events_.push_back("create");
  open_ = true;
}

// Calls whose order matters go into one event list; captions, states and the step index keep just
// their latest value.
void TRecordingManualWindow::StartTimer() { events_.push_back("timer"); }
void TRecordingManualWindow::ShowModal() { events_.push_back("show"); }

void TRecordingManualWindow::Close() {
  events_.push_back("close");
  open_ = false;
}

void TRecordingManualWindow::SetCaption(const char* component, const std::string& text) { captions_[component] = text; }
void TRecordingManualWindow::SetEnabled(const char* component, bool enabled) { enabled_[component] = enabled; }
void TRecordingManualWindow::SetVisible(const char* component, bool visible) { visible_[component] = visible; }
// A box never set counts as unchecked, whereas Enabled and Visible below take an untouched
// component as true.
bool TRecordingManualWindow::Checked(const char* component) { return ValueOr(checked_, component, false); }
void TRecordingManualWindow::SetChecked(const char* component, bool checked) { checked_[component] = checked; }

// Toggles the check mark of whatever component is named, plain buttons included, so a second click
// undoes the first. No action of the panel runs.
void TRecordingManualWindow::Click(const char* component) {
  events_.push_back(std::string("click ") + component);
  checked_[component] = !Checked(component);
}

void TRecordingManualWindow::SetStepIndex(int32_t index) { stepIndex_ = index; }
void TRecordingManualWindow::SetBusyCursor(bool busy) { events_.push_back(busy ? "cursor 1" : "cursor 0"); }

// An empty result means either no caption set or an empty one set.
std::string TRecordingManualWindow::Caption(const std::string& component) const {
  const auto found = captions_.find(component);
  return found == captions_.end() ? std::string() : found->second;
}

bool TRecordingManualWindow::Enabled(const std::string& component) const { return ValueOr(enabled_, component, true); }
bool TRecordingManualWindow::Visible(const std::string& component) const { return ValueOr(visible_, component, true); }

// Assigning a fresh object resets every recorded value at once, including members added later.
void TRecordingManualWindow::Clear() { *this = TRecordingManualWindow{}; }

TManualWindow& ManualWindow() { return Seam().Get(); }
// Gives the recorder even while another window is installed; ResetManual clears it this way.
TRecordingManualWindow& RecordingManualWindow() { return Seam().Fallback(); }
void SetManualWindow(TManualWindow* window) { Seam().Install(window); }
