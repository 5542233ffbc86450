// The digitizing window TMessForm as the mode sees it: its eight typed fields,
// its check boxes, its buttons, the point counter, the position labels and
// the probe LED.
//
// Seam: called by the digitizing mode's step; implemented by the Qt window
// (app/ui/modes), which installs it at start and whose own timer calls
// ShowDigitizeForm. Without it the recording stand-in keeps what was asked,
// which tests read and set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The typed fields, in display units.
enum class TDigitizeField : int32_t { MinX, MinY, MaxX, MaxY, DiffX, DiffY, StartZ, Retract };
inline constexpr int32_t kDigitizeFieldCount = 8;

// cbmvorrueck (serpentine measuring), cbvorrueck and cbkreuz (the export's
// alternating and crosswise passes).
enum class TDigitizeCheck : int32_t { Serpentine, ExportAlternate, ExportCrosswise };
inline constexpr int32_t kDigitizeCheckCount = 3;

// StartBtn, StopBtn, EndeBtn, LadBtn, SpeichBtn1 and 2, AnfahrBtn1 and 2, and
// the five transform buttons as one group.
enum class TDigitizeButton : int32_t { Start, Stop, End, Load, Save, Export, Corner1, Corner2, Transforms };
inline constexpr int32_t kDigitizeButtonCount = 9;

class TDigitizeWindow {
 public:
  virtual ~TDigitizeWindow() = default;
  // Creates the window with the texts of form 16; the window's timer then
  // calls ShowDigitizeForm, which shows it through ShowModal.
  virtual void Create() = 0;
  // Shows the created window modally and frees it when the modal call
  // returns; the ticks go on stepping the mode meanwhile.
  virtual void ShowModal() = 0;
  // True while the window is shown.
  virtual bool IsOpen() = 0;
  // Closes the window with modal result 1; nothing when it is not open.
  virtual void Close() = 0;
  virtual void SetField(TDigitizeField field, double displayValue) = 0;
  virtual double Field(TDigitizeField field) = 0;
  virtual void SetChecked(TDigitizeCheck box, bool checked) = 0;
  virtual bool Checked(TDigitizeCheck box) = 0;
  virtual void Enable(TDigitizeButton button, bool enabled) = 0;
  // Label11: "%d / %d".
  virtual void SetPointCount(const std::string& text) = 0;
  // AbsPosX..Z: axis 0..2.
  virtual void SetPosition(int32_t axis, const std::string& text) = 0;
  virtual void SetProbeLed(bool on) = 0;
  // An error a file function found, in a message box.
  virtual void ShowFileProblem(const std::string& text) = 0;
};

// Keeps everything; the window counts as open from ShowModal to Close.
class TRecordingDigitizeWindow final : public TDigitizeWindow {
 public:
  void Create() override;
  void ShowModal() override;
  bool IsOpen() override { return open_; }
  void Close() override;
  void SetField(TDigitizeField field, double displayValue) override;
  double Field(TDigitizeField field) override { return fields_[static_cast<int32_t>(field)]; }
  void SetChecked(TDigitizeCheck box, bool checked) override { checks_[static_cast<int32_t>(box)] = checked; }
  bool Checked(TDigitizeCheck box) override { return checks_[static_cast<int32_t>(box)]; }
  void Enable(TDigitizeButton button, bool enabled) override { enabled_[static_cast<int32_t>(button)] = enabled; }
  void SetPointCount(const std::string& text) override { pointCount_ = text; }
  void SetPosition(int32_t axis, const std::string& text) override;
  void SetProbeLed(bool on) override { led_ = on; }
  void ShowFileProblem(const std::string& text) override { problems_.push_back(text); }

  bool Enabled(TDigitizeButton button) const { return enabled_[static_cast<int32_t>(button)]; }
  const std::string& PointCount() const { return pointCount_; }
  const std::string& Position(int32_t axis) const { return positions_[axis]; }
  bool ProbeLed() const { return led_; }
  const std::vector<std::string>& Problems() const { return problems_; }
  // "create", "show", "close".
  const std::vector<std::string>& Events() const { return events_; }
  void Clear() { *this = TRecordingDigitizeWindow(); }

 private:
  bool open_ = false;
  double fields_[kDigitizeFieldCount] = {};
  bool checks_[kDigitizeCheckCount] = {};
  bool enabled_[kDigitizeButtonCount] = {};
  std::string pointCount_;
  std::string positions_[3];
  bool led_ = false;
  std::vector<std::string> problems_;
  std::vector<std::string> events_;
};

// The installed window, else a process-wide recording stand-in.
TDigitizeWindow& DigitizeWindow();
TRecordingDigitizeWindow& RecordingDigitizeWindow();
// Installs the window (not owned); nullptr restores the recording stand-in.
void SetDigitizeWindow(TDigitizeWindow* window);
