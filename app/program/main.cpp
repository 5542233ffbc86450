// Entry of the main program torvik: file names and command line, the
// single-instance check (a second instance hands its file over and ends),
// the protocol trace, the main window and the parameter dialog, then the
// message loop.
#include <QApplication>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/base/file_names.h"
#include "core/base/protocol_trace.h"
#include "core/base/text_file_io.h"
#include "core/params/registry_settings.h"
#include "core/program/file_hand_over.h"
#include "core/program/program_options.h"
#include "core/seams/progress_window.h"
#include "core/seams/windows.h"
#include "job/job_install.h"
#include "job/runner/job_windows.h"
#include "modes/modes_install.h"
#include "platform/cp1252.h"
#include "platform/lock_waits.h"
#include "platform/message_box.h"
#include "platform/program_files.h"
#include "platform/qt_message_boxes.h"
#include "platform/registry.h"
#include "program/tvlink_binding.h"
#include "program/ui_script.h"
#include "setupdlg/param_dialog_install.h"
#include "ui/dialogs/progress_windows.h"
#include "ui/dialogs/qt_windows.h"
#include "ui/first_instance.h"
#include "ui/job/qt_job_windows.h"
#include "ui/main_window.h"
#include "ui/modes/qt_mode_windows.h"
#include "ui/termination_signals.h"

namespace {

constexpr const char* kApplicationTitle = "Torvik";

// The program's name as its instances know each other: its file name.
std::string ProgramName() {
  const std::size_t separator = gProgramPath.find_last_of('/');
  return separator == std::string::npos ? gProgramPath : gProgramPath.substr(separator + 1);
}

// Hands the job file to the running instance and asks it to come to the front.
int RunAsSecondInstance(const TProgramOptions& options, TFirstInstance& firstInstance) {
  gNoRegistry = options.noRegistry ? 1 : 0;
  HandOverJobFile(options.jobFile);
  firstInstance.RequestBringToFront();
  return 0;
}

// The windows the core and the job code reach through their seams, for as
// long as the program runs.
class TInstalledWindows {
 public:
  TInstalledWindows() {
    SetWindows(&windows_);
    SetProgressWindows(&progressWindows_);
    SetJobWindows(&jobWindows_);
  }
  ~TInstalledWindows() {
    SetJobWindows(nullptr);
    SetProgressWindows(nullptr);
    SetWindows(nullptr);
  }
  TInstalledWindows(const TInstalledWindows&) = delete;
  TInstalledWindows& operator=(const TInstalledWindows&) = delete;

 private:
  TQtWindows windows_;
  TQtProgressWindows progressWindows_;
  TQtJobWindows jobWindows_;
};

void InstallSubsystems() {
  InstallJob();
  InstallModes();
  InstallModeWindows();
  BindLinkedTvLink();
}

// The boxes before the main window: the program's own, or a script's.
class TStartBoxes {
 public:
  TStartBoxes() : scriptBoxes_(TUiScript::StartBoxesFromEnvironment()) {
    platform::SetMessageBoxService(scriptBoxes_ ? scriptBoxes_.get() : &qtBoxes_);
  }
  ~TStartBoxes() { platform::SetMessageBoxService(nullptr); }
  TStartBoxes(const TStartBoxes&) = delete;
  TStartBoxes& operator=(const TStartBoxes&) = delete;

 private:
  platform::QtMessageBoxes qtBoxes_;
  std::unique_ptr<platform::MessageBoxService> scriptBoxes_;
};

// A start that ends before the session: said on standard error and in a
// window, since a program started from a desktop icon has no other word.
void ShowStartRefusal(const std::string& text) {
  std::fprintf(stderr, "%s\n", platform::Cp1252ToUtf8(text).c_str());
  platform::MessageBoxRequest request;
  request.caption = kApplicationTitle;
  request.text = text;
  request.icon = platform::MbIcon::Stop;
  platform::ShowMessageBox(request);
}

// The instance lock's refusal in the program's words.
std::string InstanceLockRefusalText(const TFirstInstance& firstInstance) {
  const std::string lock = platform::Utf8ToCp1252(firstInstance.LockPath());
  if (firstInstance.RefusalKind() == platform::InstanceLockRefusal::kCannotBeMade) {
    return "Die Sperrdatei " + lock +
           " kann nicht angelegt werden: der Windows-Ordner ist schreibgesch\xFCtzt, oder dieser Benutzer darf dort "
           "nicht schreiben. Ob das Programm schon l\xE4uft, ist so nicht festzustellen; es startet nicht.";
  }
  const platform::OwnFileRefusal found = platform::OwnFileRefusalAt(firstInstance.LockPath());
  const std::string what = found != platform::OwnFileRefusal::kNone
                               ? platform::OwnFileRefusalPhrase(found)
                               : "an ihrer Stelle liegt keine Datei, die das Programm \xF6" "ffnen kann";
  return "Die Sperrdatei " + lock + " ist unbrauchbar: " + what +
         ". Ob das Programm schon l\xE4uft, ist so nicht festzustellen; es startet nicht. Bitte entfernen und neu "
         "starten.";
}

// The settings' hive read once before anything else reads it: a lock that
// another process holds for good ends the start, named, rather than leave
// the program without a word. The German message, or empty.
std::string SettingsLockRefusal() {
  if (gNoRegistry != 0) return {};
  platform::RegKeyInfo info;
  platform::GetRegistry().QueryKeyInfo(platform::RegHive::CurrentUser, "Software", info);
  const std::optional<platform::LockGivenUp> givenUp = platform::LastLockGivenUp();
  if (!givenUp) return {};
  std::string holders;
  for (const std::string& holder : givenUp->holders) holders += (holders.empty() ? "" : ", ") + holder;
  return "Die Sperre " + platform::Utf8ToCp1252(givenUp->path) + " der Registrierung wird von " +
         (holders.empty() ? std::string("einem anderen Prozess") : platform::Utf8ToCp1252(holders)) +
         " gehalten; nach " + std::to_string(givenUp->waited.count()) +
         " s Warten startet das Programm nicht. Bitte den anderen Prozess beenden und das Programm neu starten.";
}

void ShowException(const char* what) {
  ProtocolNote("*** Application->ShowException");
  platform::MessageBoxRequest request;
  request.caption = kApplicationTitle;
  request.text = what;
  request.icon = platform::MbIcon::Stop;
  platform::ShowMessageBox(request);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  InitProgramFileNames();
  const TProgramOptions options = ParseCommandLine(words);

  TFirstInstance firstInstance(ProgramName());
  if (firstInstance.Refused()) {
    std::fprintf(stderr, "%s\n", firstInstance.RefusalText().c_str());
    QApplication app(argc, argv);
    const TStartBoxes boxes;
    ShowStartRefusal(InstanceLockRefusalText(firstInstance));
    return 1;
  }
  if (!firstInstance.IsFirstInstance()) return RunAsSecondInstance(options, firstInstance);

  QApplication app(argc, argv);
  const TStartBoxes boxes;
  ApplyProgramOptions(options);
  ProtocolNote("Application->Initialize ok");
  // Before anything is read: a file of the program's that is there but
  // cannot be read stops the start, never leaving the machine on defaults.
  if (const std::string refusal = ProgramFilesRefusal(); !refusal.empty()) {
    ProtocolNote("Program file refused");
    ShowStartRefusal(refusal);
    return 1;
  }
  if (const std::string refusal = SettingsLockRefusal(); !refusal.empty()) {
    ProtocolNote("Registry lock given up");
    ShowStartRefusal(refusal);
    return 1;
  }
  QApplication::setApplicationName(kApplicationTitle);
  InstallSubsystems();
  TInstalledWindows installedWindows;

  int result = 0;
  try {
    auto window = std::make_unique<TTorvik>();
    firstInstance.SetWindow(window.get(), window->Gate());
    const TParamDialogInstall paramDialog(*window);
    ProtocolNote("Application->CreateForm TPagesDlg ok");
    TTerminationSignals terminationSignals([&window] { window->EndSession(); });
    window->ShowAtStart();
    const std::unique_ptr<TUiScript> script = TUiScript::FromEnvironment(*window);
    result = QApplication::exec();
    firstInstance.ClearWindow();
    window.reset();
  } catch (const std::exception& error) {
    ShowException(error.what());
    result = 1;
  }
  return result;
}
