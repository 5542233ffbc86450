// The Qt application of a benchmark that draws widgets: offscreen unless a
// platform is chosen, made once and never destroyed (Qt must not be torn
// down by the exit handlers).
#pragma once

#include <QApplication>

inline QApplication& BenchQtApplication() {
  static int argc = 1;
  static char name[] = "torvik_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static auto* app = new QApplication(argc, argv);
  return *app;
}
