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

// Windows virtual-key codes of the numeric keypad that the dialog takes.
inline constexpr int32_t kVkNumpad2 = 98;
inline constexpr int32_t kVkNumpad4 = 100;
inline constexpr int32_t kVkNumpad6 = 102;
inline constexpr int32_t kVkNumpad8 = 104;
inline constexpr int32_t kVkAdd = 107;
inline constexpr int32_t kVkSubtract = 109;

// The virtual-key code of a key typed on the numeric keypad (Qt marks it with
// the keypad modifier); 0 for any other key.
int32_t KeypadVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers);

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
  void FormKeyDown(int32_t virtualKey);
  void FormKeyUp(int32_t virtualKey);

 protected:
  // Esc is the cancel button StopBtn: it stops the job; the runner closes
  // the window when the job has ended.
  void reject() override { StopBtnClick(); }
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
};
