// The tool-change window Twerkwaehlenform: per tool its name, its number
// (select it), "Vermessen" and "Aufnehmen"; "Ablegen", the collet, OK and
// Stop. Its logic is the modes' (modes/tool_change/tool_window.h); while a
// change runs Stop is enabled and OK is not.
#pragma once

#include <QDialog>

class QPushButton;

class TToolChangeWindow final : public QDialog {
 public:
  // mainColletEnabled: whether the main window's collet button is enabled.
  TToolChangeWindow(bool mainColletEnabled, QWidget* owner = nullptr);
  ~TToolChangeWindow() override;

  void SetRunning(bool running);

 protected:
  // Not while a change runs: its Stop comes first.
  void reject() override;

 private:
  QPushButton* MakeButton(const QString& name, const QString& text, const QString& hint);

  QPushButton* okButton_ = nullptr;
  QPushButton* stopButton_ = nullptr;
};

// Opens the window modally (werkwaehlenbtn, Werkzeugwaehlen1 of the main window).
void ShowToolChangeWindow(QWidget* owner, bool mainColletEnabled);
