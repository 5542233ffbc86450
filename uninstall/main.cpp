// retrax16: removes an application by its install log. With /yes it runs
// unattended without windows and writes what it does to standard error.
#include <cstdio>
#include <new>

#include "uninstall/core/uninstall_command_line.h"
#include "uninstall/core/uninstall_windows.h"

#ifdef RETRAX_WITH_WINDOWS
#include <QApplication>

#include "platform/message_box.h"
#include "uninstall/qt/qt_uninstall_windows.h"
#endif

namespace {

constexpr const char* kUsage =
    "usage: retrax16 <install log> [/yes]\n"
    "Removes the application whose installer wrote <install log>, a Windows path\n"
    "under the Windows root (e.g. \"C:\\Program Files\\App\\install.log\").\n"
    "  /yes  remove without asking and without windows; every step, message and\n"
    "        locked file is written to standard error; a restart that locked\n"
    "        files need is left pending (they go when Windows next starts)\n"
    "Exit status:\n"
    "  0    removed (also when locked files wait for a restart), declined, or\n"
    "       nothing to ask because the language files lack the question\n"
    "  255  not removed: the log is missing or damaged, the language set-up or\n"
    "       the extension failed, or a custom uninstall program failed\n";

// The low 8 bits of the run's code: -1 leaves the process as 255.
int exitStatus(int code) { return code & 0xFF; }

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string text = retrax::commandLineText(argc, argv);
    retrax::UninstallWindows quiet;
    retrax::UninstallCommandLine options(text, quiet);
    options.split();
    if (options.hasSwitch("?") || options.hasSwitch("help")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (options.hasSwitch("yes")) {
      // /yes only skips the confirmation: whether Windows restarts stays the user's choice.
      retrax::TranscriptWindows transcript(stderr, true);
      return exitStatus(retrax::RetraxMain(text, transcript));
    }
#ifdef RETRAX_WITH_WINDOWS
    QApplication application(argc, argv);
    retrax::QtUninstallWindows windows;
    retrax::QtUninstallMessageBoxes boxes;
    platform::SetMessageBoxService(&boxes);
    const int code = retrax::RetraxMain(text, windows);
    platform::SetMessageBoxService(nullptr);
    return exitStatus(code);
#else
    std::fputs("retrax16: built without windows; run it with /yes\n", stderr);
    std::fputs(kUsage, stderr);
    return exitStatus(retrax::kExitFailed);
#endif
  } catch (const std::bad_alloc&) {
    return exitStatus(retrax::kExitFailed);
  }
}
