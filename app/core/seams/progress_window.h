// The progress windows of the command sequences as the core sees them: the
// splash window with the program's picture and the movement window
// TFahrMeldung with one message. One such window exists at a time.
//
// Seam: called by the command progress (core/commands/command_progress);
// implemented by the Qt windows, which install it at start. Without them the
// recording stand-in TRecordingProgressWindows keeps what was asked, which
// tests read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TProgressWindows {
 public:
  virtual ~TProgressWindows() = default;
  // Makes the splash window TWelcomeForm of the given outer size showing the
  // picture file, with the status text in panel 0 of its status bar.
  virtual void MakeSplash(const std::string& picturePath, int32_t width, int32_t height, const char* status) = 0;
  // Makes the movement window TFahrMeldung with the texts of form 3 applied,
  // its Stop button hidden and the message in Label1.
  virtual void MakeMoveMessage(const char* message) = 0;
  // Status panel 0 of the splash, or the message of the movement window, and repaints.
  virtual void SetText(const char* text) = 0;
  // Shows the window made last modally; returns when it is closed, then frees it.
  virtual void ShowModal() = 0;
  // Closes the window: modal result OK when it is shown; a window not shown yet
  // is freed at once; no window: nothing.
  virtual void Close() = 0;
};

// Texts are Windows-1252 bytes. ShowModal cannot wait here, so a shown window
// stays open until Close.
class TRecordingProgressWindows final : public TProgressWindows {
 public:
  void MakeSplash(const std::string& picturePath, int32_t width, int32_t height, const char* status) override;
  void MakeMoveMessage(const char* message) override;
  void SetText(const char* text) override;
  void ShowModal() override;
  void Close() override;

  // Every call in order: "splash WxH <picture>", "message <text>", "text <text>", "show", "close".
  const std::vector<std::string>& Events() const { return events_; }
  bool Exists() const { return exists_; }
  bool Shown() const { return shown_; }
  const std::string& Text() const { return text_; }
  void Clear();

 private:
  std::vector<std::string> events_;
  bool exists_ = false;
  bool shown_ = false;
  std::string text_;
};

// The windows in use: the installed ones, else a process-wide recording stand-in.
TProgressWindows& ProgressWindows();
TRecordingProgressWindows& RecordingProgressWindows();
// Installs the windows (not owned); nullptr restores the recording stand-in.
void SetProgressWindows(TProgressWindows* windows);
