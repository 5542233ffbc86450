// The program's first instance: a second instance learns that it runs, and a
// request of a second instance brings the first one's main window to the front.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/single_instance.h"

class QWidget;
class TGuiThreadGate;

class TFirstInstance {
 public:
  // Takes the program's instance lock; made before the application object.
  explicit TFirstInstance(std::string_view programName);
  ~TFirstInstance();
  TFirstInstance(const TFirstInstance&) = delete;
  TFirstInstance& operator=(const TFirstInstance&) = delete;

  bool IsFirstInstance() const { return guard_->IsFirstInstance(); }
  // Something else lies at the lock's place: the start ends, saying why.
  bool Refused() const { return guard_->Refused(); }
  const std::string& RefusalText() const { return guard_->RefusalText(); }
  platform::InstanceLockRefusal RefusalKind() const { return guard_->RefusalKind(); }
  const std::string& LockPath() const { return guard_->LockPath(); }
  // In a second instance: asks the first to come to the front.
  bool RequestBringToFront() { return guard_->RequestBringToFront(); }

  // From now on requests bring window to the front, in the GUI thread
  // through gate; before, they are answered and ignored. nullptr ends it.
  void SetWindow(QWidget* window, const TGuiThreadGate& gate);
  void ClearWindow();

  struct Relay;

 private:
  std::shared_ptr<Relay> relay_;
  std::unique_ptr<platform::SingleInstanceGuard> guard_;
};

// Shows a window normally when it is minimised, raises it and makes it active.
void BringWindowToFront(QWidget* window);
