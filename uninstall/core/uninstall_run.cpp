// The uninstaller's run: the initialisation with the install log, the
// worker thread's confirmation and removal, and what the main thread does
// after it: the final messages or the restart dialog, and the clean-up of
// the log and its companion files.
#include <chrono>
#include <exception>
#include <optional>
#include <thread>

#include "file_removal.h"
#include "language_setup.h"
#include "own_strings.h"
#include "platform/lock_waits.h"
#include "platform/message_box.h"
#include "platform/program_threads.h"
#include "platform/system_restart.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"
#include "removal.h"
#include "retrax/uiext.h"
#include "stale_entry.h"
#include "uninstall_command_line.h"
#include "uninstall_state.h"
#include "utf16_text.h"

namespace retrax {
namespace {

void warn(const std::string& text) {
  platform::ShowMessageBox({"Uninstall", text, platform::MbIcon::Warning, platform::MbButtons::Ok, true});
}

// A lock of the root another program held for the whole wait
// (platform/lock_waits.h): said, and the run stops.
bool stoppedOnLockGivenUp() {
  const std::optional<platform::LockGivenUp> givenUp = platform::LastLockGivenUp();
  if (!givenUp) return false;
  warn("Unable to remove the application completely: " + givenUp->Text() + ". The setup log is kept.");
  return true;
}

// A box whose text has a key; without the text nothing is shown and the
// answer counts as No.
platform::MbResult showTextBox(const UninstallState& state, const UiText& text, platform::MbIcon icon,
                               platform::MbButtons buttons) {
  const std::optional<std::u16string> shown = state.texts.text(text);
  if (!shown) return platform::MbResult::No;
  return platform::ShowMessageBox({"Uninstall", narrowText(*shown), icon, buttons, true});
}

// The folder of a log path, in full form ending with '\'.
std::string folderOf(const std::string& logPath) {
  const std::string full = platform::FullWindowsPath(logPath);
  return full.substr(0, full.rfind('\\') + 1);
}

bool openLogFile(UninstallState& state, const std::string& firstArgument, const std::string& text) {
  if (state.log.open(state.logPath)) return true;
  if (state.logPath != text && state.log.open(text)) {
    state.logPath = text;
    return true;
  }
  if (firstArgument.find("Uninstall") == std::string::npos ||
      !removeStaleUninstallEntry(firstArgument, state.variables)) {
    warn("Unable to locate Setup logfile.");
  }
  return false;
}

bool openInstallLog(UninstallState& state, const UninstallCommandLine& commandLine) {
  fillVariables(state.variables);
  state.windows.setProgressCaption(state.texts.loadStringText(kStringRemovingApplication));
  state.windows.setProgressLine(kItemLine1, u"Loading install-log");
  state.windows.setProgressLine(kItemLine2, u"(Please wait)");
  state.windows.setProgressPosition(0);

  const std::string firstArgument = commandLine.arguments().empty() ? std::string() : commandLine.arguments()[0];
  if (!openLogFile(state, firstArgument, commandLine.text())) return false;
  state.logFolder = folderOf(state.logPath);

  std::string header(kInstallLogHeaderSize, '\0');
  const int64_t got = state.log.readAt(0, header.data(), kInstallLogHeaderSize);
  const std::optional<InstallLogHeader> parsed =
      got == kInstallLogHeaderSize ? parseInstallLogHeader(header) : std::nullopt;
  if (!parsed) {
    warn("Invalid installation log.");
    return false;
  }
  state.header = *parsed;
  if (!setUpLanguage(state)) return false;
  const LogScan scan = scanInstallLog(state.log, state.recordsStart);
  if (scan.damaged) {
    warn("Invalid installation log.");
    return false;
  }
  state.recordCount = scan.recordCount;
  state.productName = scan.productName;
  if (scan.hasProduct) state.variables.setVariable("SEL_DESTPATH", scan.destinationFolder);

  state.restartNeeded = false;
  state.confirmRemoval = !commandLine.hasSwitch("yes");
  return state.extension.load(state.logFolder, state.variables) != UninstallExtension::Start::Refused;
}

void removalThread(UninstallState& state) {
  state.windows.showProgress(false);
  if (state.confirmRemoval &&
      showTextBox(state, ui_text::kConfirm, platform::MbIcon::Question, platform::MbButtons::YesNo) !=
          platform::MbResult::Yes) {
    state.windows.postQuit(-1);
    return;
  }
  int result = 0;
  try {
    result = removeFromLog(state);
  } catch (const std::exception&) {
    // Out of memory in the middle of a pass: the removal stopped, the main thread must still hear of it.
    state.removalStopped = true;
  }
  state.windows.postQuit(result == 1 ? 0 : -1);
}

void restartWindows() { platform::RequestWindowsExit(platform::WindowsExit::kReboot, false); }

RestartTexts restartTexts(const UninstallState& state) {
  return {state.texts.text(ui_text::kRestartTopic), state.texts.text(ui_text::kRestart1),
          state.texts.text(ui_text::kRestart2),     state.texts.text(ui_text::kRestart3),
          state.texts.text(ui_text::kYes),          state.texts.text(ui_text::kNo)};
}

// Companion files are removed only where no link leads.
void removeCompanion(const std::string& path) {
  if (!platform::WindowsPathCrossesLink(path)) platform::DeleteWindowsFile(path);
}

void removeLogFolder(const UninstallState& state, uint32_t retryDelayMs) {
  // Only a log path with a folder names one; never the current directory.
  if (state.logPath.find('\\') == std::string::npos || platform::WindowsPathCrossesLink(state.logFolder)) return;
  if (platform::RemoveWindowsDirectory(state.logFolder)) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(retryDelayMs));
  platform::RemoveWindowsDirectory(state.logFolder);
}

void finishRemoval(UninstallState& state, uint32_t retryDelayMs) {
  state.log.close();
  deleteOrScheduleFile(state, widenText(platform::FullWindowsPath(state.logPath)));
  if (state.restartNeeded) {
    if (state.windows.askRestart(restartTexts(state))) restartWindows();
  } else {
    if (state.dirNotEmpty) showTextBox(state, ui_text::kDirNotEmpty, platform::MbIcon::Warning, platform::MbButtons::Ok);
    showTextBox(state, ui_text::kSuccess, platform::MbIcon::Warning, platform::MbButtons::Ok);
  }
  state.extension.unload();
  removeCompanion(state.logFolder + kExtensionFileName);
  if (state.logPath.find('\\') != std::string::npos) {
    removeCompanion(state.logFolder + kPrimaryLanguageFile);
    removeCompanion(state.logFolder + kSecondaryLanguageFile);
  }
  removeLogFolder(state, retryDelayMs);
}

// The restored language library goes on every path, also when the
// initialisation stops after restoring it.
class RestoredLibraryCleanup {
 public:
  explicit RestoredLibraryCleanup(UninstallState& state) : state_(state) {}
  ~RestoredLibraryCleanup() {
    if (!state_.restoredLibrary.empty()) deleteOrScheduleFile(state_, widenText(state_.restoredLibrary));
  }
  RestoredLibraryCleanup(const RestoredLibraryCleanup&) = delete;
  RestoredLibraryCleanup& operator=(const RestoredLibraryCleanup&) = delete;

 private:
  UninstallState& state_;
};

}  // namespace

int UninstallCommandLine::run() {
  UninstallState state(windows_);
  const std::string firstArgument = arguments_.empty() ? std::string() : arguments_[0];
  const bool firstExists = !firstArgument.empty() &&
                           platform::WindowsFileAttributes(firstArgument) != platform::kInvalidFileAttributes;
  logPath_ = firstExists ? firstArgument : text_;
  state.logPath = logPath_;
  RestoredLibraryCleanup cleanup(state);
  if (!openInstallLog(state, *this)) return kExitFailed;
  // The variables come from the registry: read short of a hive, no path of
  // the log is known for sure, and nothing is removed.
  if (stoppedOnLockGivenUp()) {
    state.extension.unload();
    return kExitFailed;
  }

  std::thread worker = platform::StartThread([&state] { removalThread(state); });
  const int quit = windows_.runMessageLoop();
  worker.join();
  logPath_ = state.logPath;
  if (quit != 0) {
    state.extension.enterState(PKRX_STATE_ABANDONED);
    state.extension.unload();
    return state.removalStopped ? kExitFailed : kExitDone;
  }
  // Registry entries or pending deletes left undone are no success: the log
  // stays for a run that can finish the removal.
  if (stoppedOnLockGivenUp()) {
    state.extension.enterState(PKRX_STATE_ABANDONED);
    state.extension.unload();
    return kExitFailed;
  }
  finishRemoval(state, folderRetryDelayMs_);
  return kExitDone;
}

}  // namespace retrax
