// What the uninstaller shows: the progress dialog "UNINSTDLG", the restart
// dialog "RESTARTDLG", and the main thread's message loop, which ends with
// the code the worker thread posts. The worker thread calls the progress
// functions and postQuit; the main thread runs the loop and asks for the
// restart. Message boxes go through the platform's message-box service.
// This default shows nothing; TranscriptWindows records for tests and for
// unattended runs, the Qt dialogs show them.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace retrax {

// Items of the two dialogs, by their control ids.
inline constexpr int kItemLine1 = 101;
inline constexpr int kItemLine2 = 102;
inline constexpr int kItemLine3 = 103;  // the restart dialog's third text
inline constexpr int kProgressRange = 120;

// The restart dialog's texts; a missing one leaves the dialog's own.
struct RestartTexts {
  std::optional<std::u16string> caption;
  std::optional<std::u16string> line1;
  std::optional<std::u16string> line2;
  std::optional<std::u16string> line3;
  std::optional<std::u16string> yes;
  std::optional<std::u16string> no;
};

class UninstallWindows {
 public:
  virtual ~UninstallWindows() = default;

  virtual void setProgressCaption(const std::u16string& /*text*/) {}
  virtual void setProgressLine(int /*item*/, const std::u16string& /*text*/) {}
  // Position in 0..kProgressRange.
  virtual void setProgressPosition(int /*position*/) {}
  virtual void showProgress(bool /*visible*/) {}

  // A locked file for the restart dialog's list (sorted, each once).
  virtual void addLockedFile(const std::u16string& /*path*/) {}
  // Shows the restart dialog with its list until it is closed; true for Yes.
  virtual bool askRestart(const RestartTexts& /*texts*/) { return false; }

  // Runs on the main thread until postQuit; returns the posted code.
  virtual int runMessageLoop();
  // From any thread.
  virtual void postQuit(int code);

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::optional<int> quitCode_;
};

// Records every change as a line of text ("line 101: Removing File:",
// "progress 60/120", "locked: c:\app\x.dll", "restart? yes"), and, when
// given a stream, echoes each line there as it happens. The restart
// question takes its answers from a queue, else the default button (Yes);
// unattended there is nobody to choose, so a restart is left pending
// ("-> pending") and the locked files wait for the user's own restart.
class TranscriptWindows final : public UninstallWindows {
 public:
  explicit TranscriptWindows(std::FILE* echo = nullptr, bool unattended = false)
      : echo_(echo), unattended_(unattended) {}

  void setProgressCaption(const std::u16string& text) override;
  void setProgressLine(int item, const std::u16string& text) override;
  void setProgressPosition(int position) override;
  void showProgress(bool visible) override;
  void addLockedFile(const std::u16string& path) override;
  bool askRestart(const RestartTexts& texts) override;

  void queueRestartAnswer(bool yes) { restartAnswers_.push_back(yes); }
  // The transcript so far, one line each ending with '\n'.
  std::string transcript() const;
  std::vector<std::u16string> lockedFiles() const;

 private:
  void record(const std::string& line);

  std::FILE* echo_;
  bool unattended_;
  mutable std::mutex mutex_;
  std::string transcript_;
  int position_ = -1;
  std::vector<std::u16string> lockedFiles_;
  std::deque<bool> restartAnswers_;
};

}  // namespace retrax
