// The job runner's windows in use, and the recording stand-in.
#include "job/runner/job_windows.h"

#include "core/seams/main_view.h"
#include "core/seams/seam.h"

namespace {

// Stands in for the job runner's windows without opening any: calls are written to one ordered
// event list, state goes into flags and maps, and answers come from fields set beforehand. The
// accessors at the end go through one shared seam, which yields the installed windows or this
// recorder. Modal calls return at once here, so a tool-change message keeps result 0 until it is
// closed by a separate call.
TSeam<TJobWindows, TRecordingJobWindows>& Seam() {
  static TSeam<TJobWindows, TRecordingJobWindows> seam;
  return seam;
}

}  // namespace

// Starts with empty texts and enabled states, so nothing from the previous dialog is read back;
// the event list runs on across dialogs.
void TRecordingJobWindows::MakeJobDialog() {
  dialogExists_ = true;
  dialogShown_ = false;
  texts_.clear();
  enabled_.clear();
  events_.push_back("dialog");
}

void TRecordingJobWindows::SetJobDialogText(const char* component, const char* text) {
  texts_[component] = text;
  events_.push_back(std::string("text ") + component + " " + text);
}

void TRecordingJobWindows::SetJobDialogLeftJustified(const char* component) {
  events_.push_back(std::string("left ") + component);
}

void TRecordingJobWindows::SetJobDialogEnabled(const char* component, bool enabled) {
  enabled_[component] = enabled;
  events_.push_back(std::string("enabled ") + component + (enabled ? " 1" : " 0"));
}

void TRecordingJobWindows::SetJobDialogDefault(const char* component) {
  events_.push_back(std::string("default ") + component);
}

void TRecordingJobWindows::ShowJobDialog() {
  if (!dialogExists_) return;
  dialogShown_ = true;
  events_.push_back("show dialog");
}

// Texts and enabled states outlive the close and stay readable until the next MakeJobDialog or
// Clear.
void TRecordingJobWindows::CloseJobDialog() {
  if (!dialogExists_) return;
  dialogExists_ = dialogShown_ = false;
  events_.push_back("close dialog");
}

void TRecordingJobWindows::MakeToolChangeMessage(const char* label1, const char* label2, bool colletButton,
                                                 bool colletPressed) {
  messageExists_ = true;
  messageShown_ = false;
  // Back to 0 because OperatorClosesMessage ignores a message that already has a result.
  messageResult_ = 0;
  std::string event = std::string("message ") + label1 + " | " + label2;
  if (colletButton) event += colletPressed ? " | collet pressed" : " | collet";
  events_.push_back(event);
}

void TRecordingJobWindows::ShowToolChangeMessage() {
  if (!messageExists_) return;
  messageShown_ = true;
  events_.push_back("show message");
}

void TRecordingJobWindows::CloseToolChangeMessage() { OperatorClosesMessage(1); }

void TRecordingJobWindows::OperatorClosesMessage(int32_t result) {
  // The first nonzero result stands: after a close with 2, a later CloseToolChangeMessage neither
  // turns it into 1 nor adds an event.
  if (!messageExists_ || messageResult_ != 0) return;
  messageResult_ = result;
  events_.push_back("close message " + std::to_string(result));
}

void TRecordingJobWindows::FreeToolChangeMessage() {
  messageExists_ = messageShown_ = false;
  messageResult_ = 0;
  events_.push_back("free message");
}

int32_t TRecordingJobWindows::AskToolQuestion(const char* label1, const char* label2) {
  events_.push_back(std::string("question ") + label1 + " | " + label2);
  return questionAnswer;
}

void TRecordingJobWindows::ControlStopwatch(int32_t command) {
  events_.push_back("stopwatch " + std::to_string(command));
}

bool TRecordingJobWindows::DialogBoxEnabled(const char* name) {
  return RecordingView().Enabled(TViewForm::ParamDialog, name) == 1;
}

std::string TRecordingJobWindows::DialogText(const std::string& component) const {
  auto found = texts_.find(component);
  return found == texts_.end() ? std::string() : found->second;
}

int32_t TRecordingJobWindows::DialogEnabled(const std::string& component) const {
  auto found = enabled_.find(component);
  // Three-valued, so a component that was never set (-1) differs from one that was disabled (0).
  return found == enabled_.end() ? -1 : (found->second ? 1 : 0);
}

// Assigning a fresh object also resets the operator's side: questionAnswer returns to 1, the
// stopwatch and collet flags to false.
void TRecordingJobWindows::Clear() { *this = TRecordingJobWindows(); }

TRecordingJobWindows& RecordingJobWindows() { return Seam().Fallback(); }
TJobWindows& JobWindows() { return Seam().Get(); }
void SetJobWindows(TJobWindows* windows) { Seam().Install(windows); }
