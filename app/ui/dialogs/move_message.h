// The movement window TFahrMeldung ("Meldung"): a message in Label1 and
// Label2, the collet toggle spannzangebtn, Stop (BitBtn1) and OK (BitBtn2).
// Stop and Esc abort what moves; OK closes with modal result 1.
#pragma once

#include <QDialog>

#include <functional>

#include "core/base/state_stack.h"

class QLabel;
class QPushButton;

class TFahrMeldung final : public QDialog {
 public:
  TFahrMeldung();
  QLabel* Label1;
  QLabel* Label2;
  QPushButton* spannzangebtn;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

  // Stop and Esc: aborts the state that runs (homing; a position move; a
  // tool change; a macro with what it serves, or a macro of its own);
  // other states nothing. A window that a machine mode opened for itself
  // stops that mode instead.
  void StopButtonClick();
  void SetStopAction(std::function<void()> stop) { stop_ = std::move(stop); }
  // The state whose window this is: its collet button pushes the collet
  // chain for it (the job's tool-change message); the operator's otherwise.
  void SetColletPusher(TPusher pusher) { colletPusher_ = pusher; }
  // The collet output is switched (command 30).
  void spannzangebtnClick();

 protected:
  // Esc stops instead of closing: the state that runs closes the window.
  void reject() override { StopButtonClick(); }

 private:
  std::function<void()> stop_;
  TPusher colletPusher_;
};
