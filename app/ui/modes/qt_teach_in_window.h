// The teach-in window in Qt (modes/teach_in/teach_in_window.h): TTeachinForm
// made by teach-in's start, shown modally by its own timer; when the modal
// call returns teach-in is told and the window freed.
#pragma once

#include "modes/teach_in/teach_in_window.h"
#include "ui/dialogs/modal_slot.h"

class TTeachinForm;

class TQtTeachInWindow final : public TTeachInWindow {
 public:
  void Create() override;
  void ShowModal() override;
  void Close() override { slot_.Close(1); }
  void Enable(TTeachInControls controls, bool enabled) override;
  bool Enabled(TTeachInControls controls) override;
  TTeachInFormat Format() override;
  bool RapidChecked() override;
  void SetMotionCaptions(const std::string& rapid, const std::string& feed) override;
  void ShowLines(const std::vector<std::string>& lines, int32_t selected) override;
  bool AskSavePath(const std::string& title, const std::string& folder, const std::string& name,
                   const std::string& ext, std::string& path) override;

  TTeachinForm* Form() const;

 private:
  TModalSlot slot_;
};

TQtTeachInWindow& QtTeachInWindow();
