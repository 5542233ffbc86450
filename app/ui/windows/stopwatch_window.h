// The stopwatch Tuhrform: a floating tool window that times jobs, its count
// in Panel1, the buttons Start (BitBtn1), Stop (BitBtn2) and Reset (BitBtn3),
// and a 1000 ms threaded timer. The count outlives the window; the window
// exists at most once and keeps its place in the settings 60 and 61.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>

#include "platform/threaded_timer.h"
#include "ui/gui_thread_gate.h"
#include "ui/windows/stopwatch_count.h"

class QLabel;
class QPushButton;

class Tuhrform final : public QWidget {
 public:
  // A tool window above its owner (the main window), never inside it.
  explicit Tuhrform(QWidget* owner = nullptr);
  // FormDestroy: the place written to the settings.
  ~Tuhrform() override;
  Tuhrform(const Tuhrform&) = delete;
  Tuhrform& operator=(const Tuhrform&) = delete;

  QLabel* Panel1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
  platform::TThreadedTimer& ThreadedTimer1() { return *timer_; }

  void BitBtn1Click();  // Start: the count in red
  void BitBtn2Click();  // Stop: black
  void BitBtn3Click();  // Reset: 00:00:00, black
  // One tick: a second more while running, shown.
  void ThreadedTimer1Timer();
  // The count as it stands, red while running.
  void ShowCount();

 private:
  TGuiThreadGate gate_;
  std::unique_ptr<platform::TThreadedTimer> timer_;
};

// The count, kept while the window comes and goes.
TStopwatchCount& StopwatchCount();
// (Re)creates and shows the window, labelled (form 22), at settings 60 and
// 61 (else 1, 200).
void ShowStopwatch();
void CloseStopwatch();
// The window while it is shown, else nullptr.
Tuhrform* StopwatchWindow();
// 0 reset, 1 start, 2 stop, 3 reset and start, as the buttons do; nothing
// without a window.
void ControlStopwatch(int32_t command);
