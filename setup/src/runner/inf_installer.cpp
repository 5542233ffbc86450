// InfInstaller: the action queue, the log, the return file and the reports.
#include <velinst/inf_installer.h>

#include <velinst/parse_inf_action.h>
#include <velinst/profile.h>
#include <velinst/return_file.h>

#include <bvc/file_obj.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/folder_listings.h"
#include "platform/lock_waits.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/windows_errors.h"
#include "platform/run_folders.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"

namespace velinst {
namespace {

std::optional<std::uint32_t> gCurrentRank;

// LF becomes CR LF, as the log is read on Windows.
std::string withCrLf(const char* text) {
  std::string out;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\n' && (c == text || c[-1] != '\r')) out += '\r';
    out += *c;
  }
  return out;
}

void appendToFile(const BVC::String& path, const std::string& bytes) {
  const platform::FileHandle file = platform::OpenWindowsFile(path.text(), true, platform::FileCreation::kOpenAlways);
  if (file == platform::kNoFile) return;  // a log that cannot be opened loses this line only
  platform::SeekWindowsFile(file, 0, SEEK_END);
  platform::WriteWindowsFile(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  platform::CloseWindowsFile(file);
}

void truncateFile(const BVC::String& path) {
  const platform::FileHandle file = platform::OpenWindowsFile(path.text(), true, platform::FileCreation::kCreateAlways);
  if (file != platform::kNoFile) platform::CloseWindowsFile(file);
}

}  // namespace

bool isNewGroup(const InstallerAction& action) {
  const std::uint32_t rank = action.currentRank();
  const bool changed = !gCurrentRank || *gCurrentRank != rank;
  gCurrentRank = rank;
  return changed;
}

BVC::String formatCut(const char* format, va_list args) {
  char buffer[kMaxReportText];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  return BVC::String(buffer);
}

InfInstaller::InfInstaller(std::unique_ptr<InstallerImp> imp) : Installer(std::move(imp)) {}

InfInstaller::~InfInstaller() { writeFinalReturnFile(); }

void InfInstaller::writeFinalReturnFile() {
  if (ended_) return;
  ended_ = true;
  // The actions remove their folders before the claims on them go.
  queue_.clear();
  unfinished_ = false;
  if (!errorFlag_) writeReturnFile(kErrorSuccess, "Ok.");
}

void InfInstaller::markRunUnfinished() {
  unfinished_ = true;
  // The file the run's end writes is the one marked now, whatever the
  // current directory becomes (an older kit's run sets it to the kit).
  BVC::FileName path(returnFile_);
  if (!returnFile_.isEmpty() && path.makeAbsolute(nullptr)) returnFile_ = path;
  writeReturnFile(kRunNotFinished, kRunNotFinishedText);
}

void InfInstaller::enqueue(InstallerAction* action, std::uint32_t rank) {
  if (rank == 0) rank = action->rank();
  action->key_ = (rank & 0xFF) << 24 | (sequence_++ & 0xFFFFFF);
  queue_.emplace(action->key_, std::unique_ptr<InstallerAction>(action));
  add(totalWeight_, action->weight());
}

void InfInstaller::add(BVC::_Style<std::uint32_t>& weight, std::uint32_t amount) {
  weight.set(weight.get() + amount);
  weight.notify();
}

void InfInstaller::setMessage(const char* format, va_list args) {
  message_.set(formatCut(format, args));
  message_.notify();
}

void InfInstaller::runActions() {
  // A run of registry actions is written as one batch, ended before any other
  // action runs (a program it starts may read what the run wrote).
  std::optional<platform::RegBatch> batch;
  const auto endBatch = [&] {
    if (!batch) return;
    const platform::RegResult written = batch->End();
    batch.reset();
    if (written != platform::RegResult::Ok) {
      error(BVC::codeWithSystemError(BVERROR_REGISTRY_FAILURE, static_cast<std::uint32_t>(written)),
            "MSG_ADDREG_FUNCFAIL", "registry");
    }
  };
  // A run of file actions reads each folder once, not once per new file:
  // copying n files into a folder stays linear. The listings go before any
  // other action, which may start a program that changes the folders.
  std::optional<platform::FolderListingRun> listings;
  while (!queue_.empty()) {
    InstallerAction* action = queue_.begin()->second.release();
    queue_.erase(queue_.begin());
    add(takenWeight_, action->weight());
    if (actionFilter_ && !actionFilter_(*action)) {
      delete action;
      continue;
    }
    if (!action->changesRegistryOnly()) {
      endBatch();
    } else if (!batch) {
      batch.emplace(platform::GetRegistry());
    }
    if (!action->changesFilesOnly()) {
      listings.reset();
    } else if (!listings) {
      listings.emplace();
    }
    // An unfinished action has queued itself again: the queue owns it once more.
    if (action->execute()) delete action;
    // A lock another process held for the whole wait: the run cannot go on
    // as it should, and stops here rather than meet it at every later action.
    if (stoppedOnLockGivenUp()) break;
  }
  endBatch();
}

bool InfInstaller::stoppedOnLockGivenUp() {
  const std::optional<platform::LockGivenUp> givenUp = platform::LastLockGivenUp();
  if (!givenUp) return false;
  platform::ForgetLockGivenUp();
  reportFatal(lockGivenUpCode(), "A lock another process holds could not be had: %s. The run stops here.",
              givenUp->Text().c_str());
  queue_.clear();
  return true;
}

ErrorCode InfInstaller::run(InfProfile& profile, const BVC::String& infName, const BVC::String& startSection) {
  // Folders that killed runs left in TEMP go first.
  platform::RemoveFoldersOfDeadRuns();
  BVC::TempDirectory temporary(BVC::FileName(claimRunFolder()).fileNamePart().text());
  return runIn(temporary.fullPath(), profile, infName, startSection);
}

ErrorCode InfInstaller::runIn(const BVC::String& temporaryPath, InfProfile& profile, const BVC::String& infName,
                              const BVC::String& startSection) {
  const bool uninstall = strstr(BVC::toLowerString(startSection).text(), "uninstall") != nullptr;
  imp().setInstallMode(uninstall ? kInstallModeUninstall : kInstallModeInstall);
  addSearchDirectory(temporaryPath);
  enqueue(new ParseInfAction(*this, &profile, startSection, temporaryPath, infName, false));
  runActions();
  imp().finish();
  return fatalCode_;
}

BVC::_Vector<BVC::String> InfInstaller::kitFolders() const {
  if (!kitFolders_.empty() || searchPath_.directories().empty()) return kitFolders_;
  return BVC::_Vector<BVC::String>{searchPath_.directories()[0]};
}

BVC::String InfInstaller::claimRunFolder() {
  // The claim is made beside the folder, so TEMP must be there first.
  BVC::Directory(BVC::FileName(platform::TempPath().c_str())).create(true);
  auto claim = std::make_unique<platform::RunFolderClaim>();
  for (int attempt = 0; attempt < 16; ++attempt) {
    const BVC::FileName drawn = BVC::TempDirectory::uniqueName("");
    if (claim->Take(drawn.text())) {
      runFolderClaims_.push_back(std::move(claim));
      return drawn;
    }
  }
  // No claim (TEMP behind a link, or not writable): the folder is the run's
  // all the same, only a kill leaves it behind.
  return BVC::TempDirectory::uniqueName("");
}

void InfInstaller::addSearchDirectory(const BVC::String& directory) {
  BVC::_Vector<BVC::String> directories = searchPath_.directories();
  directories.pushBack(directory);
  searchPath_ = BVC::SearchPath(directories);
}

BVC::String InfInstaller::findFile(const BVC::String& name) const {
  if (name.isEmpty()) return {};
  const bool fullPath = std::strchr(name.text(), ':') != nullptr || name[0] == '\\';
  if (!fullPath) return searchPath_.find(name.text());
  const BVC::FileObj file{BVC::FileName(name)};
  return file.exists() ? BVC::String(file.fullPath()) : BVC::String();
}

void InfInstaller::writeLog(const BVC::String& whole) {
  const BVC::String text = BVC::subString(whole, 0, static_cast<std::int32_t>(kMaxReportText - 1));
  if (!logStarted_) {
    if (!logFile_.isEmpty()) truncateFile(logFile_);
    logStarted_ = true;
    log("\n%s (%s) - Version 8.10\n", kSetupTitle, productName_.text());
  }
  if (!logFile_.isEmpty()) appendToFile(logFile_, withCrLf(text.text()));
  if (verbose_ && !quiet_) {
    std::fputs(text.text(), stdout);
    std::fflush(stdout);
  }
}

bool InfInstaller::considerProduct(const BVC::String& name) {
  if (productConsidered_ || name.isEmpty()) return false;
  productConsidered_ = true;
  productName_ = name;
  return true;
}

void InfInstaller::reportMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  setMessage(format, args);
  va_end(args);
}

ErrorCode InfInstaller::report(ErrorCode code, bool returnFile, const char* format, va_list args) {
  if (code != kErrorSuccess) {
    errorFlag_ = true;
    lastErrorCode_ = code;
  }
  setMessage(format, args);
  // A later notice must not make a failed run look successful to the caller.
  if (returnFile && (code != kErrorSuccess || !errorFlag_)) writeReturnFile(code, message_.get());
  if (code != kErrorSuccess) {
    log("    Error %08x: %s\n", code, message_.get().text());
  } else {
    log("    %s\n", message_.get().text());
  }
  return code;
}

ErrorCode InfInstaller::reportError(ErrorCode code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  report(code, true, format, args);
  va_end(args);
  return code;
}

ErrorCode InfInstaller::reportFatal(ErrorCode code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  report(code, true, format, args);
  va_end(args);
  if (fatalCode_ == kErrorSuccess && code != kErrorSuccess) {
    fatalCode_ = code;
    fatalMessage_ = message_.get();
  }
  return code;
}

ErrorCode InfInstaller::reportAlert(ErrorCode code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // An unattended caller learns of the alert from the return file too.
  report(code, true, format, args);
  va_end(args);
  if (code != kErrorSuccess) {
    platform::ShowMessageBox({kSetupTitle, BVC::formatString("Error %08x: %s", code, message_.get().text()).text(),
                              platform::MbIcon::Stop, platform::MbButtons::Ok});
  }
  return code;
}

void InfInstaller::showResult(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const BVC::String text = formatCut(format, args);
  va_end(args);
  if (!quiet_) {
    platform::ShowMessageBox({kSetupTitle, text.text(), platform::MbIcon::Information, platform::MbButtons::Ok});
  }
}

void InfInstaller::writeReturnFile(ErrorCode code, const BVC::String& message) {
  if (returnFile_.isEmpty()) return;
  // A notice says nothing of the run's outcome yet: only its end writes 0.
  if (unfinished_ && code == kErrorSuccess) code = kRunNotFinished;
  BVC::FileName path(returnFile_);
  if (writeReturnValues(path, code, message)) {
    returnFileStaleCode_ = kErrorSuccess;
    return;
  }
  const std::uint32_t why = platform::LastError();
  path.makeAbsolute(nullptr);
  const UnwrittenReturnFile left = settleUnwrittenReturnFile(path.text(), why);
  returnFileStaleCode_ = left.code;
  log("    %s\n", left.text.c_str());
}

}  // namespace velinst
