// The single-instance guard wired to the main window.
#include "ui/first_instance.h"

#include <QPointer>
#include <QWidget>

#include <mutex>

#include "ui/gui_thread_gate.h"

// Lives as long as the guard's thread may call it.
struct TFirstInstance::Relay {
  std::mutex mutex;
  QPointer<QWidget> window;
  TGuiThreadGate::Poster post;

  // On the guard's thread: hand the request on to the GUI thread.
  void BringToFront() {
    std::lock_guard lock(mutex);
    if (!post) return;
    QPointer<QWidget> target = window;
    post([target] {
      if (target) BringWindowToFront(target);
    });
  }
};

TFirstInstance::TFirstInstance(std::string_view programName) : relay_(std::make_shared<Relay>()) {
  guard_ = std::make_unique<platform::SingleInstanceGuard>(programName,
                                                           [relay = relay_] { relay->BringToFront(); });
}

TFirstInstance::~TFirstInstance() {
  ClearWindow();
  guard_.reset();
}

void TFirstInstance::SetWindow(QWidget* window, const TGuiThreadGate& gate) {
  std::lock_guard lock(relay_->mutex);
  relay_->window = window;
  relay_->post = gate.MakePoster();
}

void TFirstInstance::ClearWindow() {
  std::lock_guard lock(relay_->mutex);
  relay_->window = nullptr;
  relay_->post = nullptr;
}

void BringWindowToFront(QWidget* window) {
  if (window->isMinimized()) window->showNormal();
  window->show();
  window->raise();
  window->activateWindow();
}
