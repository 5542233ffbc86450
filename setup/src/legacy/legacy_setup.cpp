// legacySetupMain: the command line, the INF file, the product registration,
// the kernel of an older product stopped around the start section, and the
// end of the run with its restart question.
#include <velinst/legacy_setup.h>

#include <velinst/bv_dll_interface.h>
#include <velinst/return_file.h>

#include <bvc/exceptions.h>
#include <bvc/file_name.h>
#include <bvc/reg_key.h>
#include <bvc/reg_value.h>
#include <bvc/search_path.h>
#include <bvc/system_info.h>

#include <cctype>

#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/service_manager.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"

namespace velinst {
namespace {

constexpr const char* kProductLibraries = "bvbas6.dll,bvioa6.dll,bvkey6.dll,bvhdw6.dll,bvtmr6.dll,bvser6.dll";
// Ends in a backslash because the product name is appended directly.
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

constexpr const char* kUsage =
    "Usage: \tvelinst InstallFile InstallSection NoMsg /D:InstallDir /F:ReturnFile /S /?\n"
    "Exmpl: \tvelinst bv001004.inf Install nomsg \n"
    "Param: \tINSTALLFILE   \t\t- name of information file for this installation\n"
    "       \tINSTALLSECTION\t\t- name of installation section in information file\n"
    "       \tNOMSG         \t\t- display no error message or finish dialog\n"
    "       \t-D \tDIRECTORY  \t- set current directory to installation files\n"
    "       \t-F \tRETURNFILE \t- contain returncode from velinst\n"
    "       \t-S \tSILENT     \t- display no error or finish message\n"
    "       \t-? \tHELP       \t- display this screen\n"
    "All parameters are optional.\n";

// A missing entry and an empty one both give empty text, so callers test only for empty(). Where
// the difference matters, as for StringProd, findItem is asked first.
std::string stringValue(const ObsProf& profile, const char* key) {
  const ObsProfItem* item = profile.findItem("Strings", key);
  return item != nullptr ? withoutQuotes(item->valueText()) : std::string();
}

BVC::RegKey machineKey(const std::string& path) {
  return BVC::RegKey(&BVC::RegKey::root(BVC::RegKey::kLocalMachine), path.c_str());
}

// Empty when the key, the value or its text is missing. The text is copied into the result before
// the registry objects it came from are destroyed.
std::optional<std::string> registryText(const std::string& keyPath, const char* name) {
  BVC::RegKey key = machineKey(keyPath);
  if (!key.exists()) return std::nullopt;
  BVC::RegValue value(key, name);
  const char* text = value.getString();
  return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

// Holds one run. The calls go in order: the constructor, readArguments, then run. legacySetupMain
// keeps a reference to the state, so that it can still report a failure after any of these steps
// has thrown.
class LegacyRun {
 public:
  explicit LegacyRun(const BVC::String& modulePath) {
    // Needed before the arguments are read, since a bad one already shows a box. registerProduct
    // later puts the product's name here.
    state_.caption = legacyText(9728);
    state_.systemDir = platform::SystemDirectory();
    state_.windowsDir = platform::WindowsDirectory();
    state_.sourceDir = BVC::FileName(modulePath).parentPart().text();
  }

  // False: the usage text ended the run.
  bool readArguments(const BVC::_Vector<BVC::String>& arguments);
  void run();
  LegacyState& state() { return state_; }

 private:
  void findAndReadInf();
  void registerProduct();
  void callKernel(bool start);
  void finish();

  LegacyState state_;
  // Empty until an argument names a section; run then falls back to "Install".
  std::string startSection_;
  // The INF file in memory. The steps of the start section take their entries out of it before its
  // copy is written.
  ObsProf profile_;
};

// Words act in the order given, and of two of the same kind the later one counts. An option that
// follows a bad word is not yet in force when that word is reported. Returns false only after the
// usage text, in which case no return file is written.
bool LegacyRun::readArguments(const BVC::_Vector<BVC::String>& arguments) {
  for (const BVC::String& argument : arguments) {
    const std::string word = argument.text();
    // Tested first, so this decides for a word that also fits a later test. The word is kept as
    // typed, and later comparisons with "Install" and "UnInstall" are exact in case.
    if (containsNoCase(word, "install")) {
      startSection_ = word;
    } else if (containsNoCase(word, ".inf")) {
      state_.infPath = word;
    } else if (equalsNoCase(word, "nomsg")) {
      state_.showMessages = false;
    } else if (word[0] == '/' || word[0] == '-') {
      // The value begins after the letter and one separator: "/D:C:\Kit" gives "C:\Kit". "/D" and
      // "/D:" give an empty value.
      const std::string value = word.size() > 3 ? word.substr(3) : std::string();
      switch (std::toupper(static_cast<unsigned char>(word.size() > 1 ? word[1] : '\0'))) {
        case '?':
          platform::ShowMessageBox({state_.caption, kUsage, platform::MbIcon::Warning, platform::MbButtons::Ok});
          return false;
        // Takes effect at once: the search for the INF file and the CopyFiles step both use the
        // current directory.
        case 'D': platform::SetCurrentWindowsDirectory(value); break;
        case 'F': state_.returnFile = value; break;
        case 'S': state_.showMessages = false; break;
        default: legacyFail(state_, BVERROR_BAD_PARAM, state_.showMessages, 4869, word.c_str() + 1);
      }
    } else {
      legacyFail(state_, BVERROR_BAD_PARAM, state_.showMessages, 4869, word.c_str());
    }
  }
  return true;
}

void LegacyRun::run() {
  // Opening the service manager with full access needs administrative rights, so this serves as
  // the test for them before anything of the system is changed.
  if (platform::ServiceControlManager::Open(platform::kScManagerAllAccess) == nullptr) {
    legacyFail(state_, BVERROR_ACCESS_DENIED, state_.showMessages, 4864);
  }
  if (startSection_.empty()) startSection_ = "Install";
  findAndReadInf();
  registerProduct();
  // True if the maker's driver was active and has just been switched off, which means that it must
  // be restored on every way out.
  const bool serialWasOn = switchSerialDriver(state_, false);
  try {
    // The kernel is down while the section replaces and deletes files, and starts again only after
    // the section has succeeded.
    callKernel(false);
    runLegacyStartSection(state_, profile_, startSection_);
    callKernel(true);
  } catch (...) {
    // A failed run leaves the serial port as it found it.
    if (serialWasOn) switchSerialDriver(state_, true);
    throw;
  }
  // An ActivateSerial entry overrides the earlier state: "0" leaves the system's driver in place,
  // and any other value switches to the maker's, even if it was off before. Without the entry the
  // earlier state returns.
  if (const ObsProfItem* activate = profile_.findItem(startSection_ + ".nt", "ActivateSerial")) {
    if (activate->valueText() != "0") switchSerialDriver(state_, true);
  } else if (serialWasOn) {
    switchSerialDriver(state_, true);
  }
  // Written once all steps are done, but before finish, which may restart Windows.
  writeLegacyReturnFile(state_, kErrorSuccess, "Ok.");
  finish();
}

void LegacyRun::findAndReadInf() {
  if (!state_.infPath.empty()) {
    BVC::_Vector<BVC::String> folders;
    // The program's own folder comes first, then the current, system and Windows directories. If
    // the name is found in none of them it stays as given, and reading it decides.
    for (const std::string& folder :
         {state_.sourceDir, platform::CurrentWindowsDirectory(), state_.systemDir, state_.windowsDir}) {
      if (!folder.empty()) folders.pushBack(folder.c_str());
    }
    const BVC::String found = BVC::SearchPath(folders).find(state_.infPath.c_str());
    if (!found.isEmpty()) state_.infPath = found.text();
  } else {
    // The file found in the current directory is read from there.
    const std::string current = platform::CurrentWindowsDirectory();
    platform::WindowsFileSearch search;
    // With no name given, the first match of bv*.inf is taken. The search yields a bare name, so
    // the directory is put in front again.
    if (search.First(BVC::FileName(current.c_str()).append("bv*.inf").text())) {
      state_.infPath = BVC::FileName(current.c_str()).append(search.Current().name.c_str()).text();
    }
  }
  profile_ = ObsProf(state_.infPath);
  // The empty path is tested after the profile is built but before read, so that no file is opened
  // for it.
  if (state_.infPath.empty() || !profile_.read()) {
    legacyFail(state_, BVERROR_BAD_PARAM, state_.showMessages, 4868, state_.infPath.c_str());
  }
}

// An INF file without StringProd skips all of this and keeps the general caption. Sections other
// than "Install" and "UnInstall" only get the product's name as caption.
void LegacyRun::registerProduct() {
  if (profile_.findItem("Strings", "StringProd") == nullptr) return;
  const std::string product = stringValue(profile_, "StringProd");
  state_.caption = product;
  const std::string uninstallKey = kUninstallKey + product;
  if (startSection_ == "Install") {
    // A silent run installs over the existing product without asking. After a No the failure is
    // raised without a box, as the user has just made that choice.
    if (state_.showMessages && registryText("SOFTWARE\\Brenvo\\Installation\\Products\\" + product, "Files") &&
        !legacyAsk(state_, true, true, 4609, product.c_str())) {
      legacyFail(state_, BVERROR_INTERNAL, false, 4871);
    }
    const std::string setup = stringValue(profile_, "StringSetup");
    if (!setup.empty() && legacyFileExists(setup)) {
      runAndWait(setup);
      // The earlier setup counts as successful only if it has registered an uninstall command.
      // That command is stored under a second name, UninstallISetup, which the UnInstall branch
      // looks up and runs.
      const std::optional<std::string> uninstall = registryText(uninstallKey, "UninstallString");
      if (!uninstall) legacyFail(state_, BVERROR_INTERNAL, false, 4870);
      BVC::RegKey key = machineKey(uninstallKey);
      BVC::RegValue(key, "UninstallISetup").setString(uninstall->c_str());
    }
  } else if (startSection_ == "UnInstall") {
    if (const std::optional<std::string> earlier = registryText(uninstallKey, "UninstallISetup")) {
      runAndWait(*earlier);
      // An uninstall command that is still registered after the earlier uninstaller has ended
      // shows that it did not finish its work.
      if (registryText(uninstallKey, "UninstallString")) legacyFail(state_, BVERROR_INTERNAL, false, 4870);
    }
  }
}

void LegacyRun::callKernel(bool start) {
  // Each call builds its own group and unloads it at the end. The libraries are thus not held
  // while the section replaces files, and nothing loaded before the section is reused after it.
  // Without an error manager the call does nothing.
  BvGroupDllInterface group(kProductLibraries);
  if (BvDllInterface* errors = group.withManagers(kBvErrorMgr)) start ? errors->startKernel() : errors->stopKernel();
  group.unload();
}

void LegacyRun::finish() {
  std::string runOnce;
  // No follow-up command for any section with "uninstall" in its name, in whatever case.
  if (!containsNoCase(startSection_, "uninstall")) runOnce = stringValue(profile_, "StringRunOnce");
  const std::uint32_t flags = BVC::osVersionInfo().platform_flags;
  // Both flags must be set. The memory management setting is read when Windows starts, so changing
  // it makes a restart necessary.
  if (startSection_ == "Install" && (flags & BVC::kOsNtFamily) != 0 && (flags & BVC::kOsWindows2000) != 0) {
    BVC::RegKey key = machineKey("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management");
    BVC::RegValue(key, "EnforceWriteProtection").setDword(0);
    state_.rebootNeeded = true;
  }
  if (state_.rebootNeeded) {
    // Stored before the question, so that the command runs at the next logon even if the user puts
    // off the restart. Without a pending restart it is started directly.
    if (!runOnce.empty()) {
      BVC::RegKey key = machineKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
      BVC::RegValue(key, "StringRunOnce").setString(runOnce.c_str());
    }
    if (legacyAsk(state_, true, state_.showMessages, 4610)) BVC::rebootSystem(true, 0);
  } else if (!runOnce.empty()) {
    startCommandLine(runOnce);
  } else {
    legacyAsk(state_, false, state_.showMessages, 4619);
  }
}

}  // namespace

// Works with two nested try blocks: the inner one turns every other exception into a LegacyFailure
// through legacyFail, which also reports it, and the outer one turns that into the returned code.
ErrorCode legacySetupMain(const BVC::String& modulePath, const BVC::_Vector<BVC::String>& arguments) {
  LegacyRun run(modulePath);
  LegacyState& state = run.state();
  try {
    try {
      if (run.readArguments(arguments)) {
        // Before anything changes: an earlier run's "Ok." goes.
        writeLegacyReturnFile(state, kRunNotFinished, kRunNotFinishedText);
        // Where it stays (it can be neither written nor removed), a run
        // ended part-way would leave it for the caller: nothing changes.
        if (state.returnFileStaleCode != kErrorSuccess) {
          legacyFail(state, state.returnFileStaleCode, state.showMessages, 4873,
                     "the return file cannot say that the run has not finished; nothing was changed");
        }
        run.run();
      }
    } catch (const BVC::XError& error) {
      legacyFail(state, error.code(), state.showMessages, 4873, error.message());
    } catch (const LegacyFailure&) {
      // Already reported where it was raised. Without this clause the last one would catch it,
      // report it a second time and replace its code.
      throw;
    } catch (...) {
      // Reported as a failure, so that a calling program does not take the run for a success.
      legacyFail(state, BVERROR_UNKNOWN_ERROR_CODE, state.showMessages, 4872);
    }
  } catch (const LegacyFailure& failure) {
    // A return file that could not be brought up to date outweighs the failure itself, as the
    // caller must not rely on what it says. The same holds after a successful run.
    return state.returnFileStaleCode != kErrorSuccess ? state.returnFileStaleCode : failure.code;
  }
  return state.returnFileStaleCode;
}

}  // namespace velinst
