// The position window TPosInfo: a floating tool window with the machine
// position (AbsPosPanel: PosX, PosY, PosZ, Pos4) and the workpiece position
// (RelPosPanel: RPosX..RPos4) of every axis in large digits. The fourth rows
// show only once a fourth-axis letter is given. At most one exists; it keeps
// its place in the settings 62 and 63.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;

class TPosInfo final : public QWidget {
 public:
  // A tool window above its owner (the main window), never inside it.
  explicit TPosInfo(QWidget* owner = nullptr);
  // FormDestroy: the place written to the settings.
  ~TPosInfo() override;
  TPosInfo(const TPosInfo&) = delete;
  TPosInfo& operator=(const TPosInfo&) = delete;

  // Axis 0..3 at position_um: both texts, repainted at once.
  void ShowPosition(int32_t axis, int32_t position_um);
  // The fourth axis's letter (a character code: Label13, Label19) and its
  // rows; 0 hides them.
  void ShowFourthAxis(int32_t letter);

  // Axis letters: Label10..13 machine, Label16..19 workpiece.
  std::array<QLabel*, 4> machineLetters{};
  std::array<QLabel*, 4> workpieceLetters{};
  // PosX, PosY, PosZ, Pos4 and RPosX..RPos4.
  std::array<QLabel*, 4> machine{};
  std::array<QLabel*, 4> workpiece{};
};

// (Re)creates and shows the window at settings 62 and 63 (else 1, 100),
// labelled (form 23), gPositionWindowOpen set and every axis shown from
// gMachinePos.
void ShowPositionWindow();
void ClosePositionWindow();
// Axis 0..3: a machine position in micrometres; axis 4: the fourth axis's
// letter, 0 hides it. Nothing while no window is shown.
void UpdatePositionWindow(int32_t axis, int32_t value);
TPosInfo* PositionWindow();
