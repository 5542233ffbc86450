// Fixture of the Qt tests of the input components: the application on the
// offscreen platform, a screen of a known size, and scripted dialogs whose
// while-open action works each modal window like an operator.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <functional>
#include <string>

#include "ui/dialogs/dialog_service.h"

QApplication& App();

class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Serves the events until done, for at most limit_ms.
  static bool ServeUntil(const std::function<bool()>& done, int limit_ms = 5000);
  // A key as the keyboard delivers it to the widget.
  static void PressKey(QWidget& widget, int qtKey, const QString& text = {},
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Presses every character of the text.
  static void TypeText(QWidget& widget, const std::string& text);
  // Clicks the named button inside the window.
  static void Click(QWidget& window, const char* name);

  TScriptedDialogs dialogs_;
};
