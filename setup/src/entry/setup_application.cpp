// BrenvoRuntimeSetup: command line, INF search, the run and the reboot question.
#include <velinst/setup_application.h>

#include <velinst/inf_profile.h>
#include <velinst/legacy_setup.h>
#include <velinst/profile.h>
#include <velinst/return_file.h>

#include <bvc/exceptions.h>
#include <bvc/file_name.h>
#include <bvc/system_info.h>

#include <cctype>
#include <cstring>
#include <string>

#include "platform/message_box.h"
#include "platform/user_language.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"
#include "platform/windows_root.h"

namespace velinst {
namespace {

LegacySetup gDefaultLegacySetup;
LegacySetup* gLegacySetup = &gDefaultLegacySetup;

constexpr const char* kUsage =
    "\n"
    "Brenvo Setup Tool - Version 8.10\n"
    "\n"
    "Usage:\tVelinst {flags} {install-file} {start-section}\n"
    "Example:\tVelinst /V Nuvix8.inf Install \n"
    "\n"
    "Param:\tinstall-file    \t- information file (*.inf - default is first v8 file found)\n"
    "      \tstart-section   \t- name of start section (default is \"Install\")\n"
    "Flags:\t/D:{install-dir}\t- install files from given directory (default is current)\n"
    "      \t/L:{log-file}   \t- log file for verbose description of Velinst\n"
    "      \t/F:{return-file}\t- file containing the return code of Velinst\n"
    "      \t/N | /noboot    \t- NOBOOT: in case of mecessary boot return code\n"
    "      \t/Q | /quiet     \t- QUIET: display no error message or finish dialog\n"
    "      \t/V | /verbose   \t- VERBOSE: display description of all actions\n"
    "\n"
    "All parameters are optional. Names are case-sensitive.\n"
    "\n"
    "Exit status: the index byte of the result code (0x10240000 gives 36),\n"
    "1 for a code without one; the full code is in the log and the return file.\n";

bool containsNoCase(const BVC::String& text, const char* part) {
  return std::strstr(BVC::toLowerString(text).text(), part) != nullptr;
}

// "X:\..." or "\...": a path that does not depend on the current directory.
bool isFullPath(const BVC::String& path) {
  const char* text = path.text();
  if (text[0] == '\\') return true;
  const char drive = static_cast<char>(text[0] | 0x20);
  return drive >= 'a' && drive <= 'z' && text[1] == ':' && text[2] == '\\';
}

bool equalsNoCase(const BVC::String& text, const char* word) {
  return std::strcmp(BVC::toLowerString(text).text(), word) == 0;
}

// The option letter of a word after its "/" or "-".
char optionLetter(const char* word) {
  if (std::strcmp(word, "noboot") == 0) return 'N';
  if (std::strcmp(word, "quiet") == 0) return 'Q';
  if (std::strcmp(word, "verbose") == 0) return 'V';
  return static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
}

// What a word of the command line is, in the order the words are told apart.
enum class WordKind { kInfFile, kCabinet, kNoMessages, kOption, kStartSection };
WordKind kindOf(const BVC::String& word) {
  if (containsNoCase(word, ".inf")) return WordKind::kInfFile;
  if (containsNoCase(word, ".cab")) return WordKind::kCabinet;
  if (equalsNoCase(word, "nomsg")) return WordKind::kNoMessages;
  const char first = word.text()[0];
  return first == '/' || first == '-' ? WordKind::kOption : WordKind::kStartSection;
}

// The value of an option word: what follows "/X:".
BVC::String optionValue(const BVC::String& word) {
  return word.length() > 3 ? BVC::String(word.text() + 3) : BVC::String();
}

// The files of a folder matching the pattern, in name order.
bool firstMatch(const BVC::String& folder, const char* pattern, platform::WindowsFileSearch& search) {
  return search.First(BVC::FileName(folder).append(pattern).text());
}

}  // namespace

ErrorCode LegacySetup::run(const BVC::String& modulePath, const BVC::_Vector<BVC::String>& arguments) {
  return legacySetupMain(modulePath, arguments);
}

void SetLegacySetup(LegacySetup* setup) { gLegacySetup = setup != nullptr ? setup : &gDefaultLegacySetup; }

int exitStatusOf(std::uint32_t code) {
  if (code == 0) return 0;
  const int index = static_cast<int>((code >> 16) & 0xFF);
  return index != 0 ? index : 1;
}

int BrenvoRuntimeSetup::run() {
  try {
    return static_cast<int>(main());
  } catch (const BVC::XError& error) {
    return static_cast<int>(error.code());
  } catch (...) {
    return static_cast<int>(BVERROR_UNKNOWN_ERROR_CODE);
  }
}

void BrenvoRuntimeSetup::withdrawEarlierOutcome() const {
  BVC::String path;
  for (const BVC::String& word : arguments()) {
    if (kindOf(word) == WordKind::kOption && optionLetter(word.text() + 1) == 'F') path = optionValue(word);
  }
  // A relative name the run drops (started outside the root) is never written.
  if (path.isEmpty() || (!outsideFolder_.isEmpty() && !isFullPath(path))) return;
  BVC::FileName file(path);
  file.makeAbsolute(nullptr);
  // Where this fails the run's own mark says why, and changes nothing.
  writeReturnValues(file, kRunNotFinished, kRunNotFinishedText);
}

ErrorCode BrenvoRuntimeSetup::main() {
  if ((BVC::readOsVersionInfo().platform_flags & BVC::kOsNtFamily) == 0) return BVERROR_BAD_VERSION;
  // Before the installer is made, which reads the registry's folders under
  // the hives' locks that another process may hold: a run ended in such a
  // wait never leaves an earlier run's outcome in its return file.
  withdrawEarlierOutcome();
  InfInstaller runner(makePlatformLayer_());
  ErrorCode result = kErrorSuccess;
  try {
    result = runInstaller(runner);
  } catch (const BVC::XError& error) {
    result = runner.reportError(error.code(), "Software exception occurred: '%s'", error.message());
  } catch (...) {
    // In the log and the return file too: the run must not end there as "Ok.".
    result = runner.reportError(BVERROR_UNKNOWN_ERROR_CODE, "Unknown exception occurred");
    runner.showResult("Unknown exception occurred");
  }
  // A lock given up anywhere on the way (the legacy path's steps too) leaves
  // the run short of what it was asked: never its "Ok.".
  if (runner.stoppedOnLockGivenUp() && result == kErrorSuccess) result = lockGivenUpCode();
  // The return file's last write: where it failed and left an earlier run's
  // file, the status says so rather than follow a code the file does not hold.
  runner.writeFinalReturnFile();
  return runner.returnFileStaleCode() != kErrorSuccess ? runner.returnFileStaleCode() : result;
}

ErrorCode BrenvoRuntimeSetup::runInstaller(InfInstaller& runner) {
  ErrorCode result = kErrorSuccess;
  if (!readCommandLine(runner, result)) return result;
  if (refusedOutsideRoot(runner, result)) return result;
  // Before anything changes: an earlier run's "Ok." goes. Where it stays
  // (the file can be neither written nor removed), a run ended part-way
  // would leave it for the caller: nothing changes.
  runner.markRunUnfinished();
  if (const ErrorCode stale = runner.returnFileStaleCode(); stale != kErrorSuccess) {
    runner.reportError(stale, "The return file %s cannot say that the run has not finished: nothing was changed.",
                       returnFile_.text());
    runner.showResult("%s", runner.currentMessage().text());
    return stale;
  }
  uninstall_ = equalsNoCase(startSection_, "uninstall");
  const char* prefix = uninstall_ ? "un" : "";
  // The kit is where /D says, else where velinst was started: a file mask
  // copies from there only, never from a folder the search path adds.
  const bool kitNamed = !searchDirs_.empty();
  searchDirs_.pushBack(platform::CurrentWindowsDirectory().c_str());
  runner.setKitFolders(kitNamed ? BVC::_Vector<BVC::String>(searchDirs_.begin(), searchDirs_.end() - 1)
                                : BVC::_Vector<BVC::String>{searchDirs_.back()});
  const BVC::String programDir = BVC::FileName(modulePath()).parentPart();
  if (!programDir.isEmpty()) searchDirs_.pushBack(programDir);
  if (!runner.imp().isAdministrator()) {
    return runner.reportError(BVERROR_ACCESS_DENIED, "You need local administrative privileges. Program aborted.");
  }
  // German link sections (".ge") for a German user, English ones for everybody else.
  const bool german = (platform::UserDefaultLanguageId() & 0x3FF) == platform::kLangGerman;
  runner.setLanguage(!language_.isEmpty() ? language_ : BVC::String(german ? "ge" : "en"));
  InfProfile profile;
  findInfFile(profile);
  runner.searchPath() = BVC::SearchPath(searchDirs_);
  // A damaged file is refused by the runner, whatever the damage took out.
  if (!profile.sections().empty() && !profile.isVersion8File() && profile.nulLines().empty()) {
    const ErrorCode legacy = gLegacySetup->run(modulePath(), arguments());
    // A failed legacy run has written its own return file: the runner must not overwrite it with "Ok.".
    if (legacy != kErrorSuccess) runner.setReturnFile("");
    return legacy;
  }
  // A run that could not start on its INF file (none found, or no start
  // section in it) did nothing: it must not end in the success message.
  const ErrorCode outcome = runner.run(profile, BVC::FileName(infName_).fileNamePart(), startSection_);
  if (outcome != kErrorSuccess) {
    runner.showResult("%s", runner.fatalMessage().text());
    return outcome;
  }
  if (runner.imp().rebootNeeded()) {
    rebootOrReport(runner, result);
  } else {
    runner.showResult(runner.errorReported() ? "Errors occurred during the %sinstallation of the software!"
                                             : "The software has been successfully %sinstalled!",
                      prefix);
  }
  // A caller that looks only at the exit code must not take a failed run
  // for a success: the code is the one the return file holds.
  return runner.errorReported() ? runner.lastErrorCode() : result;
}

bool BrenvoRuntimeSetup::readCommandLine(InfInstaller& runner, ErrorCode& result) {
  for (const BVC::String& word : arguments()) {
    const char* text = word.text();
    const WordKind kind = kindOf(word);
    if (kind == WordKind::kInfFile) {
      infName_ = word;
    } else if (kind == WordKind::kCabinet) {
      // A cabinet named on the command line is found by its INF file's name.
    } else if (kind == WordKind::kNoMessages) {
      quiet_ = noboot_ = true;
    } else if (kind == WordKind::kOption) {
      const BVC::String value = optionValue(word);
      switch (optionLetter(text + 1)) {
        case '?':
          platform::ShowMessageBox({kSetupTitle, kUsage, platform::MbIcon::Information, platform::MbButtons::Ok});
          // The run ends with an error: the return file must not get the
          // end's "Ok.".
          result = runner.reportError(BVERROR_BAD_PARAM, "Usage shown: nothing was done.");
          return false;
        case 'D': searchDirs_.pushBack(value); break;
        case 'F':
          returnFile_ = value;
          runner.setReturnFile(value);
          break;
        case 'L':
          logFile_ = value;
          runner.setLogFile(value);
          break;
        case 'N': noboot_ = true; break;
        case 'Q':
        case 'S': quiet_ = true; break;
        case 'V': runner.setVerbose(true); break;
        default:
          result = runner.reportError(BVERROR_BAD_PARAM, "Unknown option %s", text + 1);
          return false;
      }
    } else {
      startSection_ = word;
    }
  }
  runner.setQuiet(quiet_);
  return true;
}

bool BrenvoRuntimeSetup::refusedOutsideRoot(InfInstaller& runner, ErrorCode& result) {
  if (outsideFolder_.isEmpty()) return false;
  // Without /D the kit would be looked for in the start folder, and a
  // relative path would be taken from it: neither has a place in Windows.
  bool needsStartFolder = searchDirs_.empty();
  for (const BVC::String& path : searchDirs_) needsStartFolder = needsStartFolder || !isFullPath(path);
  for (const BVC::String* path : {&returnFile_, &logFile_}) {
    needsStartFolder = needsStartFolder || (!path->isEmpty() && !isFullPath(*path));
  }
  if (!needsStartFolder) return false;
  if (!isFullPath(returnFile_)) runner.setReturnFile("");
  if (!isFullPath(logFile_)) runner.setLogFile("");
  // The root's own folder is inside the root, yet no Windows path leads to it.
  const char* where = startedInsideRoot_
                          ? "inside the Windows root %s but in no folder of its drives: the kit must lie on a drive"
                          : "outside the Windows root %s: the kit must lie under the Windows root";
  result = runner.reportAlert(BVERROR_BAD_PARAM,
                              "velinst was started in %s, %s. Start velinst in the kit's folder there, or name that "
                              "folder with /D: and give /F and /L full paths.",
                              outsideFolder_.text(),
                              BVC::formatString(where, platform::WindowsRootDir().c_str()).text());
  return true;
}

void BrenvoRuntimeSetup::findInfFile(InfProfile& profile) {
  if (!infName_.isEmpty()) {
    if (uninstall_) searchDirs_.pushBack(BVC::FileSystemInfo::instance()[BVC::FileSystemInfo::kInf]);
    const BVC::String found = BVC::SearchPath(searchDirs_).find(infName_.text());
    if (!found.isEmpty()) {
      infName_ = found;
      readProfileFile(profile, BVC::FileName(found));
    }
    return;
  }
  for (const BVC::String& folder : searchDirs_) {
    platform::WindowsFileSearch search;
    for (bool more = firstMatch(folder, "*.inf", search); more; more = search.Next()) {
      const BVC::String path = BVC::FileName(folder).append(search.Current().name.c_str());
      readProfileFile(profile, BVC::FileName(path));
      if (profile.isVersion8File()) {
        infName_ = path;
        return;
      }
    }
  }
  for (const BVC::String& folder : searchDirs_) {
    platform::WindowsFileSearch search;
    if (!firstMatch(folder, "*.cab", search)) continue;
    const BVC::String cabinet = BVC::FileName(folder).append(search.Current().name.c_str());
    infName_ = BVC::subString(cabinet, 0, static_cast<std::int32_t>(cabinet.length()) - 4) + ".inf";
    return;
  }
}

void BrenvoRuntimeSetup::rebootOrReport(InfInstaller& runner, ErrorCode& result) {
  if (noboot_) {
    // The caller that forbade the restart learns of it from the return file
    // too, with the code the exit status carries.
    result = runner.reportError(BVERROR_REBOOT_NECESSARY, "To activate all settings, the system needs to be rebooted.");
    return;
  }
  result = kErrorSuccess;
  if (quiet_) {
    runner.reportError(BVERROR_REBOOT_NECESSARY, "Velinst will restart the system now!");
    BVC::rebootSystem(true, 0);
    return;
  }
  const platform::MbResult answer = platform::ShowMessageBox(
      {kSetupTitle,
       "To activate all settings, the system needs to be rebooted.\nDo you want to restart your computer now?",
       platform::MbIcon::Question, platform::MbButtons::YesNo});
  if (answer == platform::MbResult::Yes) BVC::rebootSystem(true, 0);
}

}  // namespace velinst
