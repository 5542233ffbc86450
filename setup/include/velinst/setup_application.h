// BrenvoRuntimeSetup: the setup program's application. It reads the command
// line, finds the INF file, runs the install runner (or the legacy path for
// older INF files), asks for a reboot when one is needed, and turns the
// outcome into the exit code.
#pragma once

#include <velinst/inf_installer.h>

#include <bvc/application.h>
#include <bvc/string.h>
#include <bvc/vector.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace velinst {

// The setup of INF files older than version 8, a seam of its own: the
// default runs the legacy path (legacySetupMain).
class LegacySetup {
 public:
  virtual ~LegacySetup() = default;
  virtual ErrorCode run(const BVC::String& modulePath, const BVC::_Vector<BVC::String>& arguments);
};

// Installs a legacy setup (not owned); nullptr restores the default.
void SetLegacySetup(LegacySetup* setup);

class BrenvoRuntimeSetup : public BVC::WindowApplication {
 public:
  using PlatformLayerFactory = std::function<std::unique_ptr<InstallerImp>()>;

  explicit BrenvoRuntimeSetup(PlatformLayerFactory makePlatformLayer = &InstallerImp::create)
      : makePlatformLayer_(std::move(makePlatformLayer)) {}
  // The full result code: 0, or the ErrorCode that ended the run.
  int run() override;

  // The language word of links ("ge" or "en"); unless set, "ge" for a user
  // whose default language is German, else "en".
  void setLanguage(const BVC::String& word) { language_ = word; }
  // The program was started in this host folder, which has no Windows path:
  // outside the Windows root, or inside it off its drives (the root's own
  // folder). The run has no folder of its own there, so the kit must be
  // named by /D and the return and log files by full paths, else the run is
  // refused.
  void setStartedOutsideRoot(const BVC::String& hostFolder, bool insideRoot = false) {
    outsideFolder_ = hostFolder;
    startedInsideRoot_ = insideRoot;
  }

 private:
  ErrorCode main();
  // The return file named by /F says that the run has not finished, before
  // anything of the run may wait (return_file.h).
  void withdrawEarlierOutcome() const;
  ErrorCode runInstaller(InfInstaller& runner);
  // False ends the run with the code in result.
  bool readCommandLine(InfInstaller& runner, ErrorCode& result);
  // Started outside the Windows root, a run that would use its start folder
  // is refused: the kit must lie under the Windows root.
  bool refusedOutsideRoot(InfInstaller& runner, ErrorCode& result);
  void findInfFile(InfProfile& profile);
  void rebootOrReport(InfInstaller& runner, ErrorCode& result);

  PlatformLayerFactory makePlatformLayer_;
  BVC::String language_;
  BVC::String startSection_ = "Install";
  BVC::String infName_;
  bool quiet_ = false;
  bool noboot_ = false;
  bool uninstall_ = false;
  BVC::_Vector<BVC::String> searchDirs_;
  BVC::String outsideFolder_;
  bool startedInsideRoot_ = false;
  // The paths of /F and /L as given.
  BVC::String returnFile_;
  BVC::String logFile_;
};

// The process exit status of a result: Linux keeps only 8 bits of it, so an
// ErrorCode leaves as its index byte (bits 16-23), or 1 when that byte is 0
// and the code is not; 0 stays 0.
int exitStatusOf(std::uint32_t code);

}  // namespace velinst
