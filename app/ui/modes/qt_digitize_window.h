// The digitizing window in Qt (modes/digitize/digitize_window.h): TMessForm
// made by the mode's start, shown modally by its own timer and freed when
// the modal call returns.
#pragma once

#include "modes/digitize/digitize_window.h"
#include "ui/dialogs/modal_slot.h"

class TMessForm;

class TQtDigitizeWindow final : public TDigitizeWindow {
 public:
  void Create() override;
  void ShowModal() override;
  bool IsOpen() override { return slot_.Shown(); }
  void Close() override { slot_.Close(1); }
  void SetField(TDigitizeField field, double displayValue) override;
  double Field(TDigitizeField field) override;
  void SetChecked(TDigitizeCheck box, bool checked) override;
  bool Checked(TDigitizeCheck box) override;
  void Enable(TDigitizeButton button, bool enabled) override;
  void SetPointCount(const std::string& text) override;
  void SetPosition(int32_t axis, const std::string& text) override;
  void SetProbeLed(bool on) override;
  void ShowFileProblem(const std::string& text) override;

  TMessForm* Form() const;

 private:
  TModalSlot slot_;
};

TQtDigitizeWindow& QtDigitizeWindow();
