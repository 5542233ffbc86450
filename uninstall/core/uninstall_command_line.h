// The uninstaller as a command-line object: the command-line text (without
// the program name), its arguments and the run that removes the application
// its install log names. RetraxMain is the program's entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uninstall_windows.h"

namespace retrax {

// Exit codes of a run (the process keeps the low 8 bits: -1 is 255).
inline constexpr int kExitDone = 0;     // removed, declined, or nothing to do
inline constexpr int kExitFailed = -1;  // the removal did not run or stopped

class UninstallCommandLine {
 public:
  UninstallCommandLine(std::string text, UninstallWindows& windows) : text_(std::move(text)), windows_(windows) {}
  virtual ~UninstallCommandLine() = default;
  UninstallCommandLine(const UninstallCommandLine&) = delete;
  UninstallCommandLine& operator=(const UninstallCommandLine&) = delete;

  virtual void install() {}
  virtual void uninstall() {}
  virtual bool init() { return true; }
  virtual int run();
  virtual void exit() {}

  // Blanks separate arguments; a double quote starts a stretch in which
  // blanks belong to the argument and two quotes stand for one; the quotes
  // stay, except around an argument that begins and ends with one.
  void split();
  // True for an argument "/word" or "-word", letter case ignored.
  bool hasSwitch(std::string_view word) const;
  // init, run, exit; the result of run.
  int execute();

  const std::string& text() const { return text_; }
  const std::vector<std::string>& arguments() const { return arguments_; }
  const std::string& logPath() const { return logPath_; }
  // How long the removal of the log's folder waits before its second try.
  void setFolderRetryDelay(uint32_t milliseconds) { folderRetryDelayMs_ = milliseconds; }

 private:
  std::string text_;
  std::vector<std::string> arguments_;
  std::string logPath_;
  int result_ = kExitDone;
  UninstallWindows& windows_;
  uint32_t folderRetryDelayMs_ = 2500;
};

// Splits the command line, runs it and returns its exit code.
int RetraxMain(const std::string& commandLine, UninstallWindows& windows);

// The command-line text of a program's arguments: joined by blanks, an
// argument with a blank or a double quote (or an empty one) in double quotes
// with its own quotes doubled, so that split gives the arguments back.
std::string commandLineText(int argc, const char* const* argv);

}  // namespace retrax
