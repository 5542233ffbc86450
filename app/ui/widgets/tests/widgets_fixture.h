// Fixture of the Qt tests of the input components: the application on the
// offscreen platform, a screen of a known size, and a hand that works the
// next modal window while its loop runs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <functional>
#include <string>

QApplication& App();

class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `work` on each modal window that opens from now on, once it shows;
  // a window the work left open is rejected, so no test hangs.
  void WorkModals(std::function<void(QWidget& window)> work);
  int32_t ModalsWorked() const { return modalsWorked_; }
  // Serves the events until done, for at most limit_ms.
  static bool ServeUntil(const std::function<bool()>& done, int limit_ms = 5000);
  // A key as the keyboard delivers it to the widget.
  static void PressKey(QWidget& widget, int qtKey, const QString& text = {},
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Presses every character of the text.
  static void TypeText(QWidget& widget, const std::string& text);
  // Clicks the named button (or other widget) inside the window.
  static void Click(QWidget& window, const char* name);

 private:
  std::function<void(QWidget&)> work_;
  int32_t modalsWorked_ = 0;
  class QTimer* watcher_ = nullptr;
};
