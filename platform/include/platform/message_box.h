// The modal message box, a replaceable service: a GUI dialog in the program,
// a scripted answerer in tests.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace platform {

enum class MbIcon { None, Stop, Question, Information, Warning };
enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MbResult { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct MessageBoxRequest {
  std::string caption;  // Windows-1252 bytes
  std::string text;     // Windows-1252 bytes
  MbIcon icon = MbIcon::None;
  MbButtons buttons = MbButtons::Ok;
  bool taskModal = true;
};

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Shows the box and returns when the operator closed it.
  virtual MbResult Show(const MessageBoxRequest& request) = 0;
};

// The service in use. Without one installed, boxes are written to standard
// error and answered with their first button.
MessageBoxService& MessageBoxes();
// Installs a service (not owned); nullptr restores the default.
void SetMessageBoxService(MessageBoxService* service);

// Shorthand for MessageBoxes().Show(...).
MbResult ShowMessageBox(const MessageBoxRequest& request);

// Answers boxes from a script and records what it was shown; for tests.
class ScriptedMessageBoxes final : public MessageBoxService {
 public:
  MbResult Show(const MessageBoxRequest& request) override;
  // Answers for the next boxes in order; when none is left, the first button.
  void QueueAnswer(MbResult answer) { answers_.push_back(answer); }
  const std::vector<MessageBoxRequest>& Shown() const { return shown_; }
  void Clear() { shown_.clear(); answers_.clear(); }
  // Called while a box is "open", to model what runs inside its modal loop.
  void SetWhileOpen(void (*hook)(void*), void* context) { hook_ = hook; context_ = context; }

 private:
  std::vector<MessageBoxRequest> shown_;
  std::deque<MbResult> answers_;
  void (*hook_)(void*) = nullptr;
  void* context_ = nullptr;
};

}  // namespace platform
