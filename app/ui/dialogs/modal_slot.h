// One modal window that a program state makes, fills, asks the display timer
// to show and closes by setting its modal result, while the window runs its
// own loop: the window the slot holds, whether it is shown, and its end.
#pragma once

#include <QDialog>
#include <QPointer>

#include "ui/dialogs/dialog_service.h"

class TModalSlot {
 public:
  TModalSlot() = default;
  ~TModalSlot() { Free(); }
  TModalSlot(const TModalSlot&) = delete;
  TModalSlot& operator=(const TModalSlot&) = delete;

  // Takes a new window; one still shown is closed with OK and left to the
  // loop that shows it, one not shown is freed.
  void Take(QDialog* window) {
    Release();
    window_ = window;
  }
  QDialog* Window() const { return window_; }
  bool Shown() const { return shown_; }

  // Shows the window modally through the dialog service; returns its modal
  // result once it is closed (0 when there is none). With free, the window
  // is freed afterwards, else it stays until Free.
  int Show(bool free) {
    if (window_ == nullptr || shown_) return 0;
    QPointer<QDialog> window = window_.data();
    shown_ = true;
    const int result = Dialogs().Exec(*window);
    if (window_ != window) {
      // The slot let go of it while it was shown.
      delete window.data();
      return result;
    }
    shown_ = false;
    if (free) {
      window_ = nullptr;
      delete window.data();
    }
    return result;
  }
  // Closes a shown window with the result; a window not shown is freed.
  void Close(int result) {
    if (window_ == nullptr) return;
    if (shown_) {
      window_->done(result);
    } else {
      Free();
    }
  }
  // Frees a window that is not shown; a shown one is closed with OK and left
  // to the loop that shows it.
  void Free() { Release(); }

 private:
  void Release() {
    QDialog* window = window_.data();
    window_ = nullptr;
    if (window == nullptr) return;
    if (shown_) {
      shown_ = false;
      window->done(QDialog::Accepted);
    } else {
      delete window;
    }
  }

  QPointer<QDialog> window_;
  bool shown_ = false;
};
