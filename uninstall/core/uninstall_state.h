// The uninstaller's program-wide state, one struct that the steps of the
// program and the removal share: the windows, texts, variables, extension,
// the open install log and the flags the removal leaves for the end.
#pragma once

#include <cstdint>
#include <string>

#include "extension.h"
#include "install_log.h"
#include "uninstall_texts.h"
#include "uninstall_windows.h"
#include "variables.h"

namespace retrax {

struct UninstallState {
  explicit UninstallState(UninstallWindows& shownWindows) : windows(shownWindows) {}

  UninstallWindows& windows;
  UninstallTexts texts;
  UninstallVariables variables;
  UninstallExtension extension;

  std::string logPath;    // as the command line named it
  std::string logFolder;  // the full path of the log's folder, ending with '\'
  InstallLogFile log;
  InstallLogHeader header;
  uint64_t recordsStart = 0;
  uint32_t recordCount = 0;
  std::u16string productName;

  bool confirmRemoval = true;
  // Written by the worker before it posts the quit, read by the main thread after.
  bool restartNeeded = false;  // a locked file was scheduled
  bool dirNotEmpty = false;    // a directory was scheduled
  bool removalStopped = false; // a custom run failed, or the log turned out damaged

  std::string restoredLibrary;  // the temporary language library, when one was restored
};

}  // namespace retrax
