// The job progress dialog TPlottenPanel ("Arbeitsprozeß"): the progress in
// percent, the feed and spindle overrides, a status line, Stop, and while an
// interrupted job waits at its start "Fortsetzen" and "Neustart". Its
// handlers only call the job runner's services; the runner fills and closes
// it. Its place on the screen is kept in settings 11 and 12.
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;

class TPlottenPanel final : public QDialog {
 public:
  // FormCreate: the stored place, "Plot dialog" to the protocol trace.
  TPlottenPanel();
  // FormDestroy: the place stored, "Plot dialog end", the file list to its top.
  ~TPlottenPanel() override;
  TPlottenPanel(const TPlottenPanel&) = delete;
  TPlottenPanel& operator=(const TPlottenPanel&) = delete;

  QPushButton* StopBtn;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label5;
  QPushButton* BtnFOMinus;
  QPushButton* BtnFOPlus;
  QPushButton* BtnSOPlus;
  QPushButton* BtnSOMinus;
  QLabel* Label4;
  QLabel* Label6;
  QPushButton* WeiterBtn;
  QPushButton* ResetBtn;
  QLabel* Label7;

  void StopBtnClick();
  // The four override buttons: feed -1/+1, spindle -2/+2.
  void BtnFOMinusClick(QPushButton* sender);
  // Keys of the numeric pad (vk:: codes): + and - hold the Z correction,
  // 4 and 6 the feed, 2 and 8 the spindle override.
  void FormKeyDown(int32_t virtualKey);
  void FormKeyUp(int32_t virtualKey);

 protected:
  // Esc is the cancel button StopBtn: it stops the job; the runner closes
  // the window when the job has ended.
  void reject() override { StopBtnClick(); }
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
};
