// InstallerImp: the only way the setup program changes the system. Twenty
// primitives (services, cabinets, files, registry, shell links, operations
// put off until Windows next starts), each returning an ErrorCode (0 =
// success) and showing nothing; a primitive that leaves work for the next
// start, or refuses what another installation still uses, writes one line
// to the process-wide installer's log. Everything goes through the
// platform's Windows layer, under the Windows root.
#pragma once

#include <velinst/setup_errors.h>

#include <bvc/ordered_containers.h>
#include <bvc/string.h>
#include <bvc/system_info.h>
#include <bvc/vector.h>

#include <cstdint>
#include <memory>

namespace BVC {
class File;
}

namespace velinst {

// installMode values, set by the install runner.
inline constexpr std::uint32_t kInstallModeInstall = 1;
inline constexpr std::uint32_t kInstallModeUninstall = 2;

class InstallerImp {
 public:
  // The platform layer of the NT family, the only one the setup program runs on.
  static std::unique_ptr<InstallerImp> create();

  InstallerImp(const InstallerImp&) = delete;
  InstallerImp& operator=(const InstallerImp&) = delete;
  virtual ~InstallerImp() = default;

  // Whether the user may open the service control manager with all access.
  virtual bool isAdministrator() = 0;
  virtual ErrorCode startService(const BVC::String& name) = 0;
  virtual ErrorCode stopService(const BVC::String& name) = 0;
  // types: packServiceTypes(service type, start type, error control);
  // dependencies: the services that must run before this one.
  virtual ErrorCode createService(const BVC::String& name, const BVC::String& displayName,
                                  const BVC::String& binaryPath, std::uint32_t types, bool startOnly,
                                  const BVC::_Vector<BVC::String>& dependencies) = 0;
  virtual ErrorCode deleteService(const BVC::String& name, bool stopOnly) = 0;
  // A cabinet that stores the files (by their names, without folders).
  virtual ErrorCode createCab(const BVC::String& cabinet, BVC::_Vector<BVC::String>& files) = 0;
  // Every file of the cabinet into the directory; a cabinet that cannot be
  // read, a file that cannot be decoded or placed, and a name that would
  // land outside the directory give BVERROR_FUNCTION_FAILED.
  virtual ErrorCode extractCab(const BVC::String& cabinet, const BVC::String& targetDir) = 0;
  // A target in use is replaced when Windows next starts.
  virtual ErrorCode copyFile(const BVC::String& target, const BVC::String& source, bool checkVersion);
  virtual ErrorCode deleteFile(const BVC::String& path);
  virtual ErrorCode renameFile(const BVC::String& path, const BVC::String& newName);
  virtual ErrorCode clearDirectory(const BVC::String& directory, bool recursive);
  // root: the RegKey root selector (0x10 classes, 0x20 current user, 0x40
  // local machine, 0x80 users, 0 the maker's key). A text of digits (or
  // "0x" and hexadecimal digits, or nothing) is written as a DWORD, any
  // other as a string; failures give 0x1013xxxx.
  virtual ErrorCode addRegValue(std::uint32_t root, const BVC::String& key, const BVC::String& name,
                                const BVC::String& text);
  virtual ErrorCode addRegMultiString(std::uint32_t root, const BVC::String& key, const BVC::String& name,
                                      const void* data, std::uint32_t length);
  // A value, or with an empty name the key itself (not recursively); a
  // missing one counts as deleted.
  virtual ErrorCode deleteRegEntry(std::uint32_t root, const BVC::String& key, const BVC::String& name);
  virtual ErrorCode clearRegKey(std::uint32_t root, const BVC::String& key, bool recursive);
  virtual ErrorCode createLink(const BVC::String& target, const BVC::String& description, const BVC::String& linkFile,
                               const BVC::String& arguments) = 0;
  virtual void finish() {}
  virtual ErrorCode moveAfterReboot(const BVC::String& target, const BVC::String& source) = 0;
  virtual ErrorCode deleteAfterReboot(const BVC::String& path) = 0;

  // Set by every primitive that leaves work for the next start of Windows; never cleared.
  bool rebootNeeded() const { return rebootNeeded_; }
  std::uint32_t installMode() const { return installMode_; }
  void setInstallMode(std::uint32_t mode) { installMode_ = mode; }
  // Where copies that replace files in use wait ("BV_%04X" in the temporary directory).
  const BVC::String& tempDir() const { return tempDir_; }
  // What other installed products still use (exact, case-sensitive names).
  BVC::_Set<BVC::String>& protectedFiles() { return protectedFiles_; }
  BVC::_Set<BVC::String>& protectedNodes() { return protectedNodes_; }
  BVC::_Set<BVC::String>& protectedServices() { return protectedServices_; }

 protected:
  InstallerImp();

  void setRebootNeeded() { rebootNeeded_ = true; }
  // A line of the process-wide installer's log (standard output without one).
  static void log(const char* format, ...);
  // Whether the file can be opened for writing now: it exists and no other
  // program holds it.
  static bool canOpenForWriting(const BVC::String& path);
  // True, and logged, when a folder on the way to the file is a symbolic
  // link: it may lead out of the Windows root, so the file is not this
  // kit's to delete or rename.
  static bool leadsThroughLink(const BVC::String& path);
  static void logThroughLink();
  // True, and logged with the path, when a write there would go out of the
  // Windows root through a symbolic link: nothing is written there.
  static bool writeLeavesRoot(const BVC::String& path);

  const BVC::FileSystemInfo* fileSystem_;

 private:
  ErrorCode delayed(ErrorCode result);

  bool rebootNeeded_ = false;
  std::uint32_t installMode_ = 0;
  BVC::String tempDir_;
  BVC::_Set<BVC::String> protectedFiles_;
  BVC::_Set<BVC::String> protectedNodes_;
  BVC::_Set<BVC::String> protectedServices_;
};

}  // namespace velinst
