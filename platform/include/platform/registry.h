// The Windows registry of the suite: keys with typed values in four hives,
// kept as one text file per hive in the folder that stands for the Windows
// system, shared by every program of the suite and safe for several processes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/processor_exceptions.h"

namespace platform {

enum class RegHive : uint8_t { ClassesRoot, CurrentUser, LocalMachine, Users };
inline constexpr RegHive kAllRegHives[] = {RegHive::ClassesRoot, RegHive::CurrentUser,
                                           RegHive::LocalMachine, RegHive::Users};

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS".
std::string_view RegHiveName(RegHive hive);

// Value types with their Windows numbers; a value may carry any other number,
// which is kept as it is.
inline constexpr uint32_t kRegNone = 0;
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;

// Results with the numbers of the Windows error codes, so that callers that
// fold the system's error into their own codes keep doing so.
enum class RegResult : int32_t {
  Ok = 0,
  NotFound = 2,        // key or value missing
  AccessDenied = 5,    // store not writable; also a key with sub-keys deleted without recursion
  InvalidName = 87,    // empty path where a key is needed, or a name longer than Windows allows
  NoMoreItems = 259,   // enumeration index past the end
  ReadFailed = 1012,   // a hive file could not be read
  WriteFailed = 1013,  // a hive file could not be written; the old contents stay
  LockTimedOut = 1460,  // another process held the hive's lock for the whole wait (platform/lock_waits.h)
};

// A value as Windows keeps it: its type and its data bytes, strings with their
// terminating NUL in Windows-1252, numbers little-endian.
struct RegValueData {
  uint32_t type = kRegNone;
  std::string bytes;

  static RegValueData String(std::string_view text);
  static RegValueData ExpandString(std::string_view text);
  static RegValueData Dword(uint32_t number);
  static RegValueData Binary(std::string_view bytes);
  // Each text with its NUL, then one more NUL. An empty text or a NUL inside
  // a text ends the list when it is read back, as on Windows.
  static RegValueData MultiString(const std::vector<std::string>& texts);

  // The text of a string or expandable string, up to its first NUL.
  std::optional<std::string> AsString() const;
  // The number of a REG_DWORD of exactly four bytes.
  std::optional<uint32_t> AsDword() const;
  // The texts of a multi-string, up to the empty text that ends the list.
  std::optional<std::vector<std::string>> AsMultiString() const;

  bool operator==(const RegValueData&) const = default;
};

struct RegKeyInfo {
  uint32_t sub_key_count = 0;
  uint32_t value_count = 0;
};

// Key paths lie below the hive, their names separated by '\'; empty names are
// skipped, so "" and "\" are the hive's own root. Key and value names compare
// without regard to ASCII letter case and keep the case they were created
// with; any other byte, Windows-1252 included, is part of the name. A key name
// holds at most 255 bytes, a value name at most 16383, as on Windows.
// Sub-keys enumerate sorted without regard to case, values in the order they
// were created, as the Windows registry enumerates them.
class Registry {
 public:
  virtual ~Registry() = default;

  // Ok when the key exists, else NotFound.
  virtual RegResult OpenKey(RegHive hive, std::string_view path) = 0;
  // Creates the key and its missing parents; created tells whether it is new.
  virtual RegResult CreateKey(RegHive hive, std::string_view path, bool* created = nullptr) = 0;
  // Without recursion a key that has sub-keys stays (AccessDenied); values go with their key.
  virtual RegResult DeleteKey(RegHive hive, std::string_view path, bool recursive) = 0;
  virtual RegResult QueryKeyInfo(RegHive hive, std::string_view path, RegKeyInfo& info) = 0;
  // The name of the sub-key at index; NoMoreItems past the last one.
  virtual RegResult EnumSubKey(RegHive hive, std::string_view path, uint32_t index,
                               std::string& name) = 0;
  // The name (and the data when asked) of the value at index; NoMoreItems past the last one.
  virtual RegResult EnumValue(RegHive hive, std::string_view path, uint32_t index,
                              std::string& name, RegValueData* data = nullptr) = 0;
  // The empty name is the key's default value.
  virtual RegResult QueryValue(RegHive hive, std::string_view path, std::string_view name,
                               RegValueData& data) = 0;
  // Creates the key when missing. An existing value keeps its name's case and
  // its place in the enumeration.
  virtual RegResult SetValue(RegHive hive, std::string_view path, std::string_view name,
                             const RegValueData& data) = 0;
  virtual RegResult DeleteValue(RegHive hive, std::string_view path, std::string_view name) = 0;

  // A batch of changes: between BeginBatch and the matching EndBatch (pairs
  // nest; the outermost counts) a store may keep its changes in memory and
  // write each changed hive once, at EndBatch, which then reports what that
  // write gave. While the batch lasts, other processes wait for the hives it
  // changed: keep it short, and start no program that could wait for them.
  virtual void BeginBatch() {}
  virtual RegResult EndBatch() { return RegResult::Ok; }
};

// A batch for a scope: begun at construction, ended by End or at the end of
// the scope.
class RegBatch {
 public:
  explicit RegBatch(Registry& registry);
  ~RegBatch();
  RegBatch(const RegBatch&) = delete;
  RegBatch& operator=(const RegBatch&) = delete;
  // Ends the batch now: the result of writing its changes.
  RegResult End();

 private:
  Registry* registry_;
};

// A line of a hive file that could not be read; the line is skipped, the rest
// of the file is used, and the damaged file is kept beside the hive (as
// "<hive file>.damaged") when the hive is next written.
struct RegFileProblem {
  std::string file;
  int32_t line = 0;  // 1-based
  std::string reason;
  std::string text;  // the line as it was, possibly cut short
};
using RegProblemLog = std::function<void(const RegFileProblem&)>;

// The registry kept in text files, one per hive ("HKEY_CURRENT_USER.txt" and
// so on) in one folder. Every call takes a lock on the hive (flock on
// "<hive>.lock": shared to read, exclusive to change), re-reads the file when
// another process or store changed it, and writes a change through to the
// disk before it returns. In a batch the first change of a hive takes its
// exclusive lock, and those of the hives before it in kAllRegHives, and keeps
// them (a fixed order, so two batches never wait for each other's hives);
// the changes stay in memory and the hive is
// written once, atomically, when the batch ends, so a process that dies
// within a batch leaves the hive as it was before. Several stores and
// processes may use one folder at once; one store may be used by several
// threads.
class RegistryStore final : public Registry {
 public:
  // The folder is created on the first change. Problems in hive files go to
  // log; without one, to standard error.
  explicit RegistryStore(std::string folder, RegProblemLog log = {});
  ~RegistryStore() override;
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  const std::string& Folder() const { return folder_; }
  // The file that holds a hive.
  std::string HiveFilePath(RegHive hive) const;

  RegResult OpenKey(RegHive hive, std::string_view path) override;
  RegResult CreateKey(RegHive hive, std::string_view path, bool* created = nullptr) override;
  RegResult DeleteKey(RegHive hive, std::string_view path, bool recursive) override;
  RegResult QueryKeyInfo(RegHive hive, std::string_view path, RegKeyInfo& info) override;
  RegResult EnumSubKey(RegHive hive, std::string_view path, uint32_t index,
                       std::string& name) override;
  RegResult EnumValue(RegHive hive, std::string_view path, uint32_t index, std::string& name,
                      RegValueData* data = nullptr) override;
  RegResult QueryValue(RegHive hive, std::string_view path, std::string_view name,
                       RegValueData& data) override;
  RegResult SetValue(RegHive hive, std::string_view path, std::string_view name,
                     const RegValueData& data) override;
  RegResult DeleteValue(RegHive hive, std::string_view path, std::string_view name) override;
  void BeginBatch() override;
  RegResult EndBatch() override;

 private:
  class HiveFile;
  HiveFile& Hive(RegHive hive);
  // The hive for a change; in a batch, with the locks of the hives before it.
  HiveFile& HiveToChange(RegHive hive);

  std::string folder_;
  RegProblemLog log_;
  // Held across the hive files' reads and writes, also by the driver
  // library's load and its exports: a processor fault there, which their
  // guard returns from, lets it go (processor_exceptions.h).
  FaultReleasedMutex<std::mutex> mutex_;
  std::unique_ptr<HiveFile> hives_[4];
  uint32_t batch_depth_ = 0;  // under mutex_
};

// The registry in use: a store on WindowsRootDir() unless another was installed.
Registry& GetRegistry();
// Installs a registry (not owned); nullptr restores the store.
void SetRegistry(Registry* registry);

}  // namespace platform
