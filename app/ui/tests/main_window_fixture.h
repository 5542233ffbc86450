// Fixture of the main window's tests: the window headless in a program folder
// of its own, made on first use, its components found by name.
#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <memory>

#include "platform/serial_port.h"
#include "testing/startup_fixture.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/main_window.h"

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "main_window_test";
  static char* argv[] = {name, nullptr};
  // Made once and never destroyed: Qt must not be torn down by the exit handlers.
  static auto* app = new QApplication(argc, argv);
  return *app;
}

class MainWindowTest : public StartupTest {
 protected:
  void SetUp() override {
    App();
    StartupTest::SetUp();
    platform::MapComPort(1, programDir_ + "no-port");
    SetDialogService(&dialogs_);
  }
  void TearDown() override {
    window_.reset();
    SetDialogService(nullptr);
    platform::MapComPort(1, "");
    StartupTest::TearDown();
  }

  TTorvik& Window() {
    if (!window_) window_ = std::make_unique<TTorvik>();
    return *window_;
  }
  template <typename T>
  T* Find(const char* name) {
    return Window().findChild<T*>(name);
  }
  // Serves the GUI thread's events until done, for at most limit_ms.
  template <typename Done>
  static bool ServeUntil(Done done, int limit_ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
      if (clock.elapsed() > limit_ms) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }

  TScriptedDialogs dialogs_;
  std::unique_ptr<TTorvik> window_;
};
