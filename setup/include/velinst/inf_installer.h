// InfInstaller: the install runner of version-8 INF files. It works off a
// queue of installer actions ordered by rank (and, within a rank, by the
// order they were queued), reports every primitive's outcome as a progress
// message or an error, and keeps the log and the return file that tell a
// calling program how the run ended.
#pragma once

#include <velinst/inf_profile.h>
#include <velinst/installer.h>

#include <bvc/notifier.h>
#include <bvc/search_path.h>
#include <bvc/string.h>

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace platform {
class RunFolderClaim;
}  // namespace platform

namespace velinst {

class InfInstaller;

// One queued step of a run. The queue key is rank << 24 | sequence number.
class InstallerAction {
 public:
  explicit InstallerAction(InfInstaller& runner) : runner_(runner) {}
  InstallerAction(const InstallerAction&) = delete;
  InstallerAction& operator=(const InstallerAction&) = delete;
  virtual ~InstallerAction() = default;

  // True: finished, the runner deletes it. False: it has queued itself again.
  virtual bool execute() = 0;
  virtual std::uint32_t rank() const = 0;
  virtual std::uint32_t weight() const { return 1; }
  // True for an action that only changes registry values: the runner writes
  // a run of them as one batch.
  virtual bool changesRegistryOnly() const { return false; }
  // True for an action that only lists, copies, renames or deletes files of
  // the Windows folders: a run of them keeps the folder listings it reads.
  virtual bool changesFilesOnly() const { return false; }

  std::uint32_t key() const { return key_; }
  std::uint32_t currentRank() const { return key_ >> 24; }

 protected:
  InfInstaller& runner() const { return runner_; }

 private:
  friend class InfInstaller;
  InfInstaller& runner_;
  std::uint32_t key_ = 0;
};

// True for the first action of a run of equal ranks (process-wide).
bool isNewGroup(const InstallerAction& action);

// The caption of every box of the setup program.
inline constexpr const char* kSetupTitle = "Brenvo Setup";
// Formatted texts are cut to this many bytes, the terminating NUL included.
inline constexpr std::size_t kMaxReportText = 1024;

class InfInstaller : public Installer {
 public:
  explicit InfInstaller(std::unique_ptr<InstallerImp> imp = InstallerImp::create());
  // Ends the run (writeFinalReturnFile) unless that was done.
  ~InfInstaller() override;

  // Queues an owned action; rank 0 takes the action's own rank.
  void enqueue(InstallerAction* action, std::uint32_t rank = 0);
  void runActions();
  // Only the queued actions the filter accepts run; the others are dropped
  // unrun. For the fuzz target of the INF files, which runs the parse
  // actions alone: nothing they queue is done. Unset, every action runs.
  using ActionFilter = std::function<bool(const InstallerAction&)>;
  void setActionFilter(ActionFilter filter) { actionFilter_ = std::move(filter); }
  // One installation or uninstallation: the parse of the INF file and
  // everything it queues. Returns 0, or the code of the first fatal report.
  ErrorCode run(InfProfile& profile, const BVC::String& infName, const BVC::String& startSection);
  // The same run in a temp folder the caller made and removes: run() less
  // the clearing of dead runs' folders and its own claimed folder. For the
  // fuzz target of the INF files, whose every input is a run.
  ErrorCode runIn(const BVC::String& temporaryPath, InfProfile& profile, const BVC::String& infName,
                  const BVC::String& startSection);

  // The reporting primitives: the platform layer's result, reported.
  ErrorCode createService(const BVC::String& name, const BVC::String& displayName, const BVC::String& binaryPath,
                          std::uint32_t types, bool startOnly, const BVC::_Vector<BVC::String>& dependencies) override;
  ErrorCode deleteService(const BVC::String& name, bool stopOnly) override;
  ErrorCode createCab(const BVC::String& cabinet, BVC::_Vector<BVC::String>& files) override;
  ErrorCode extractCab(const BVC::String& cabinet, const BVC::String& targetDir) override;
  ErrorCode copyFile(const BVC::String& target, const BVC::String& source, bool checkVersion) override;
  ErrorCode deleteFile(const BVC::String& path) override;
  ErrorCode renameFile(const BVC::String& path, const BVC::String& newName) override;
  ErrorCode clearDirectory(const BVC::String& directory, bool recursive) override;
  ErrorCode addRegValue(std::uint32_t root, const BVC::String& key, const BVC::String& name,
                        const BVC::String& text) override;
  ErrorCode addRegMultiString(std::uint32_t root, const BVC::String& key, const BVC::String& name,
                              const void* data, std::uint32_t length) override;
  ErrorCode deleteRegEntry(std::uint32_t root, const BVC::String& key, const BVC::String& name) override;
  ErrorCode clearRegKey(std::uint32_t root, const BVC::String& key, bool recursive) override;
  ErrorCode createLink(const BVC::String& target, const BVC::String& description, const BVC::String& linkFile,
                       const BVC::String& arguments) override;

  // A progress message: the current message, not logged.
  void reportMessage(const char* format, ...);
  // Sets the error flag for a code other than 0, writes the return file and
  // logs the text; a notice (code 0) after an error leaves the return file
  // with that error. Returns code.
  ErrorCode reportError(ErrorCode code, const char* format, ...);
  // As reportError, and the run cannot do what it was asked (no INF file,
  // no start section): the first such code is the run's result.
  ErrorCode reportFatal(ErrorCode code, const char* format, ...);
  // Where a wait of this process gave a lock up (platform/lock_waits.h):
  // reports it as fatal, naming the lock and its holder (lockGivenUpCode),
  // drops every queued action and returns true. A run meets it after each
  // action, and the program at its end.
  bool stoppedOnLockGivenUp();
  // As reportError; an error also shows a box.
  ErrorCode reportAlert(ErrorCode code, const char* format, ...);
  // An information box unless quiet.
  void showResult(const char* format, ...);
  // Writes the return file (when set). One that cannot be written is
  // removed where it can be, and said so on the output and in the log;
  // where it stays with an earlier code, returnFileStaleCode says so. While
  // the run is marked unfinished, a code 0 is written as kRunNotFinished.
  void writeReturnFile(ErrorCode code, const BVC::String& message);
  // Before the run changes anything: the return file says it has not
  // finished (return_file.h) until its end writes the outcome.
  void markRunUnfinished();
  // The end of the run: the queue's actions go (they remove their folders
  // before the claims on them go), then "Ok." is written into the return
  // file unless an error was reported. Once; later calls do nothing.
  void writeFinalReturnFile();
  // 0, or, when the last write of the return file failed and an earlier
  // run's file stayed in its place, the code the run must end with
  // (return_file.h).
  ErrorCode returnFileStaleCode() const { return returnFileStaleCode_; }

  BVC::SearchPath& searchPath() { return searchPath_; }
  // A fresh folder name in TEMP ("BV_%04X") for the run's own use, claimed
  // until the runner goes, so that a later run removes the folder when a
  // kill left it behind (platform/run_folders.h). The caller makes the
  // folder and removes it again.
  BVC::String claimRunFolder();
  void addSearchDirectory(const BVC::String& directory);
  // The folders of the kit, where its file masks copy from: those named by
  // /D, else the current directory. Unset, the search path's first folder.
  void setKitFolders(const BVC::_Vector<BVC::String>& folders) { kitFolders_ = folders; }
  BVC::_Vector<BVC::String> kitFolders() const;
  // A file by the search path; a full path is taken as it is. Empty when missing.
  BVC::String findFile(const BVC::String& name) const;
  std::map<BVC::String, BVC::String>& cabinets() { return cabinets_; }
  std::set<BVC::String>& includedFiles() { return includedFiles_; }

  void setQuiet(bool on) { quiet_ = on; }
  void setVerbose(bool on) { verbose_ = on; }
  bool quiet() const { return quiet_; }
  void setLogFile(const BVC::String& path) { logFile_ = path; }
  void setReturnFile(const BVC::String& path) { returnFile_ = path; }
  void setLanguage(const BVC::String& word) { language_ = word; }
  const BVC::String& language() const { return language_; }
  // The first product named by a parse; false when one was taken already.
  bool considerProduct(const BVC::String& name);
  const BVC::String& productName() const { return productName_; }

  bool errorReported() const { return errorFlag_; }
  // The code of the last error reported, the one the return file holds (0: none).
  ErrorCode lastErrorCode() const { return lastErrorCode_; }
  ErrorCode fatalCode() const { return fatalCode_; }
  const BVC::String& fatalMessage() const { return fatalMessage_; }
  const BVC::String& currentMessage() const { return message_.get(); }
  std::uint32_t totalWeight() const { return totalWeight_.get(); }
  std::uint32_t takenWeight() const { return takenWeight_.get(); }
  // For a progress display: the weights of all queued and of the taken
  // actions, and the current message; each notifies when it changes.
  BVC::_Style<std::uint32_t>& totalWeightNotifier() { return totalWeight_; }
  BVC::_Style<std::uint32_t>& takenWeightNotifier() { return takenWeight_; }
  BVC::_Style<BVC::String>& messageNotifier() { return message_; }
  bool queueEmpty() const { return queue_.empty(); }

 protected:
  void writeLog(const BVC::String& text) override;

 private:
  ErrorCode report(ErrorCode code, bool returnFile, const char* format, va_list args);
  void setMessage(const char* format, va_list args);
  static void add(BVC::_Style<std::uint32_t>& weight, std::uint32_t amount);
  // Reports a result through the name of its catalogue text.
  ErrorCode message(ErrorCode result, const char* name, const BVC::String& subject);
  ErrorCode error(ErrorCode result, const char* name, const BVC::String& subject);
  ErrorCode notice(ErrorCode result, const char* name, const BVC::String& subject);

  std::map<std::uint32_t, std::unique_ptr<InstallerAction>> queue_;
  std::map<BVC::String, BVC::String> cabinets_;
  std::set<BVC::String> includedFiles_;
  BVC::SearchPath searchPath_;
  std::vector<std::unique_ptr<platform::RunFolderClaim>> runFolderClaims_;
  BVC::_Vector<BVC::String> kitFolders_;
  BVC::String language_ = "en";
  bool quiet_ = false;
  bool verbose_ = false;
  ActionFilter actionFilter_;
  bool logStarted_ = false;
  bool productConsidered_ = false;
  bool errorFlag_ = false;
  ErrorCode lastErrorCode_ = kErrorSuccess;
  ErrorCode fatalCode_ = kErrorSuccess;
  BVC::String fatalMessage_;
  BVC::_Style<std::uint32_t> totalWeight_;
  BVC::_Style<std::uint32_t> takenWeight_;
  BVC::_Style<BVC::String> message_;
  BVC::String returnFile_;
  ErrorCode returnFileStaleCode_ = kErrorSuccess;
  bool ended_ = false;
  bool unfinished_ = false;
  BVC::String logFile_;
  BVC::String productName_;
  std::uint32_t sequence_ = 0;
};

// A catalogue text formatted: the named text when one is loaded, else the default.
BVC::String catalogued(const char* name, ...);

// The text of a format, cut to kMaxReportText - 1 bytes.
BVC::String formatCut(const char* format, va_list args);

}  // namespace velinst
