// The teach-in window TTeachinForm as the mode sees it: the format choice,
// the recording controls, the list of program lines, and the save dialog.
//
// Seam: called by teach-in's step and its button operations; implemented by
// the Qt window (app/ui/modes), which installs it at start and whose own
// timer calls ShowTeachInForm. Without it the recording stand-in keeps what
// was asked and answers as the test told it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modes/teach_in/teach_in_lines.h"

// Groups of controls enabled together.
enum class TTeachInControls : int32_t {
  FormatChoice,  // Panel1, Button1, Button2, rbHPGL, rbBohren, rbDINISO
  Recording,     // Panel2, RadioButton1..12, Button3..6, ListBox1
  DinOptions,    // Label1, VarEdit1, CheckBox1, CheckBox2
  Arc,           // Button7
  Save,          // BitBtn1
};
inline constexpr int32_t kTeachInControlCount = 5;

class TTeachInWindow {
 public:
  virtual ~TTeachInWindow() = default;
  // Creates the window with the texts of form 20.
  virtual void Create() = 0;
  // Shows it modally; when the modal call returns the window calls
  // TeachInWindowClosed and frees itself.
  virtual void ShowModal() = 0;
  // Closes the window with modal result 1; nothing when it is not open.
  virtual void Close() = 0;
  virtual void Enable(TTeachInControls controls, bool enabled) = 0;
  virtual bool Enabled(TTeachInControls controls) = 0;
  // The checked format button.
  virtual TTeachInFormat Format() = 0;
  // RadioButton11 checked (lift / rapid), else RadioButton12.
  virtual bool RapidChecked() = 0;
  // The captions of RadioButton11 and RadioButton12.
  virtual void SetMotionCaptions(const std::string& rapid, const std::string& feed) = 0;
  // ListBox1's lines and its selected line.
  virtual void ShowLines(const std::vector<std::string>& lines, int32_t selected) = 0;
  // The save dialog: title, folder to start in ("" none), default name and
  // extension. False when cancelled; else the chosen path.
  virtual bool AskSavePath(const std::string& title, const std::string& folder, const std::string& name,
                           const std::string& ext, std::string& path) = 0;
};

class TRecordingTeachInWindow final : public TTeachInWindow {
 public:
  void Create() override { events_.push_back("create"); }
  void ShowModal() override;
  void Close() override;
  void Enable(TTeachInControls controls, bool enabled) override { enabled_[static_cast<int32_t>(controls)] = enabled; }
  bool Enabled(TTeachInControls controls) override { return enabled_[static_cast<int32_t>(controls)]; }
  TTeachInFormat Format() override { return format_; }
  bool RapidChecked() override { return rapid_; }
  void SetMotionCaptions(const std::string& rapid, const std::string& feed) override;
  void ShowLines(const std::vector<std::string>& lines, int32_t selected) override;
  bool AskSavePath(const std::string& title, const std::string& folder, const std::string& name,
                   const std::string& ext, std::string& path) override;

  // What the test sets.
  void SetFormat(TTeachInFormat format) { format_ = format; }
  void SetRapid(bool rapid) { rapid_ = rapid; }
  // Answers of the next save dialogs in turn ("" cancels); none left cancels.
  void QueueSavePath(const std::string& path) { savePaths_.push_back(path); }

  bool IsOpen() const { return open_; }
  const std::vector<std::string>& Lines() const { return lines_; }
  int32_t Selected() const { return selected_; }
  // "create", "show", "close", "captions <rapid>|<feed>", "save dialog <title>|<folder>|<name>|<ext>".
  const std::vector<std::string>& Events() const { return events_; }
  void Clear() { *this = TRecordingTeachInWindow(); }

 private:
  bool open_ = false;
  bool enabled_[kTeachInControlCount] = {true, false, false, false, false};
  TTeachInFormat format_ = TTeachInFormat::DinIso;
  bool rapid_ = true;
  std::vector<std::string> lines_;
  int32_t selected_ = -1;
  std::vector<std::string> savePaths_;
  std::vector<std::string> events_;
};

TTeachInWindow& TeachInWindow();
TRecordingTeachInWindow& RecordingTeachInWindow();
// Installs the window (not owned); nullptr restores the recording stand-in.
void SetTeachInWindow(TTeachInWindow* window);
