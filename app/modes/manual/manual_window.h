// The manual move panel TManuellPanel as the manual mode sees it: made when
// the mode starts, shown modally by the panel's own 10 ms timer, closed when
// the mode ends; in between the mode writes its position texts, arrow
// captions and step box, and enables, hides and (un)checks its components,
// which it names as the panel names them ("AbsPosX", "BitBtn1", "Nullpunkt4").
// Texts are Windows-1252.
//
// Seam: called by the manual mode (modes/manual, modes/points and the keypad);
// implemented by the Qt panel (app/ui/modes), which installs it at start.
// Without it the recording stand-in TRecordingManualWindow keeps what was
// asked, which tests read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TManualWindow {
 public:
  virtual ~TManualWindow() = default;
  // Makes the panel (its timer off) and labels it with the texts of form 4.
  virtual void Create() = 0;
  // Timer1 on: its ticks call ShowManualPanel.
  virtual void StartTimer() = 0;
  // Shows the panel modally; returns once it closed, and frees it. The ticks
  // go on stepping the mode meanwhile.
  virtual void ShowModal() = 0;
  // Closes the shown panel (modal result 1), or frees one never shown.
  virtual void Close() = 0;

  virtual void SetCaption(const char* component, const std::string& text) = 0;
  virtual void SetEnabled(const char* component, bool enabled) = 0;
  virtual void SetVisible(const char* component, bool visible) = 0;
  virtual bool Checked(const char* component) = 0;
  virtual void SetChecked(const char* component, bool checked) = 0;
  // A click on a check box: it toggles and its click handler runs.
  virtual void Click(const char* component) = 0;
  // RasterBox shows item 0..9; -1 shows none.
  virtual void SetStepIndex(int32_t index) = 0;
  virtual void SetBusyCursor(bool busy) = 0;
};

// Keeps the last state of every component; the lifecycle and clicks as events
// ("create", "timer", "show", "close", "click SpindelSignal", "cursor 1").
class TRecordingManualWindow final : public TManualWindow {
 public:
  void Create() override;
  void StartTimer() override;
  void ShowModal() override;
  void Close() override;
  void SetCaption(const char* component, const std::string& text) override;
  void SetEnabled(const char* component, bool enabled) override;
  void SetVisible(const char* component, bool visible) override;
  bool Checked(const char* component) override;
  void SetChecked(const char* component, bool checked) override;
  void Click(const char* component) override;
  void SetStepIndex(int32_t index) override;
  void SetBusyCursor(bool busy) override;

  const std::vector<std::string>& Events() const { return events_; }
  // "" for a component never written.
  std::string Caption(const std::string& component) const;
  // Components start enabled and visible.
  bool Enabled(const std::string& component) const;
  bool Visible(const std::string& component) const;
  int32_t StepIndex() const { return stepIndex_; }
  bool Open() const { return open_; }
  void Clear();

 private:
  std::vector<std::string> events_;
  std::map<std::string, std::string> captions_;
  std::map<std::string, bool> enabled_;
  std::map<std::string, bool> visible_;
  std::map<std::string, bool> checked_;
  int32_t stepIndex_ = -1;
  bool open_ = false;
};

// The panel in use: the installed one, else a process-wide recording stand-in.
TManualWindow& ManualWindow();
TRecordingManualWindow& RecordingManualWindow();
// Installs the panel (not owned); nullptr restores the recording stand-in.
void SetManualWindow(TManualWindow* window);
