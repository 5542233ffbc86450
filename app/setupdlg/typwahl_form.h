// The first start's selection window TTypwahlForm: the language and the
// machine type, in both languages, and its timer Timer1, which shows the
// selection and the progress window when the set-up asks for them.
#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "setupdlg/machine_type_setup.h"

class QComboBox;
class QLabel;
class QTimer;

class TTypwahlForm final : public QDialog {
 public:
  TTypwahlForm(const std::vector<std::string>& languages, int32_t language, const std::vector<std::string>& machines);

  QComboBox* CBSprache = nullptr;
  QComboBox* CBMaschine = nullptr;

 private:
  void Timer1Timer();

  QTimer* Timer1 = nullptr;
};

// The Qt side of the set-up state: makes and frees the window.
class TQtMachineTypeWindow final : public TMachineTypeWindow {
 public:
  ~TQtMachineTypeWindow() override;
  void Create(const std::vector<std::string>& languages, int32_t language, const std::vector<std::string>& machines) override;
  void Destroy() override;

 private:
  TTypwahlForm* form_ = nullptr;
};
