// The pending file operations in the Session Manager's registry value, and
// playing them at a simulated start of Windows.
#include "platform/pending_file_operations.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/lock_wait.h"
#include "files/root_walk.h"
#include "files/write_gateway.h"
#include "platform/registry.h"
#include "platform/windows_errors.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"
#include "platform/windows_root.h"

namespace platform {
namespace {

constexpr std::string_view kNtPrefix = "\\??\\";

// Appending reads and rewrites the whole value: processes that schedule at
// the same time take turns on a lock file beside the hives.
class PendingListLock {
 public:
  PendingListLock() {
    const std::string path = WindowsRootDir() + "/PendingFileRenameOperations.lock";
    // Never through a link planted in its place, which would make a file elsewhere.
    const files::Place place = files::Locate(path, files::LastLink::kEntry, mode_t{0700});
    bool writable = false;
    if (files::OpenLockFile(place, 0600, descriptor_, writable) != 0) return;
    if (const int error = LockWithinLimit(descriptor_, LOCK_EX, path); error != 0) {
      timed_out_ = error == ETIMEDOUT;
      close(descriptor_);
      descriptor_ = -1;
    }
  }
  ~PendingListLock() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  PendingListLock(const PendingListLock&) = delete;
  PendingListLock& operator=(const PendingListLock&) = delete;

  // False when no lock could be taken (something else than a file in the
  // lock's place, or another process held it for the whole wait): the list
  // is then left alone, never changed without it, where another process's
  // change would be lost.
  bool held() const { return descriptor_ >= 0; }
  // The Windows error of a lock not had.
  uint32_t error() const { return timed_out_ ? kErrorTimeout : kErrorAccessDenied; }

 private:
  int descriptor_ = -1;
  bool timed_out_ = false;
};

// The texts of the value up to the NUL that ends the list. Unlike a
// multi-string read by its readers, empty texts belong to it (a delete's target).
// nullopt when the value could not be read (the hive's lock not had, the
// hive not readable): that is no empty list.
std::optional<std::vector<std::string>> ValueTexts() {
  RegValueData data;
  const RegResult read =
      GetRegistry().QueryValue(RegHive::LocalMachine, kSessionManagerKey, kPendingFileRenameOperations, data);
  if (read == RegResult::NotFound) return std::vector<std::string>{};
  if (read != RegResult::Ok) {
    SetLastError(static_cast<uint32_t>(read));
    return std::nullopt;
  }
  std::vector<std::string> texts;
  std::size_t start = 0;
  for (std::size_t end = data.bytes.find('\0'); end != std::string::npos; end = data.bytes.find('\0', start)) {
    texts.push_back(data.bytes.substr(start, end - start));
    start = end + 1;
  }
  if (start < data.bytes.size()) texts.push_back(data.bytes.substr(start));
  return texts;
}

std::string WithoutNtPrefix(std::string_view text) {
  if (text.starts_with(kNtPrefix)) text.remove_prefix(kNtPrefix.size());
  return std::string(text);
}

std::vector<PendingFileOperation> ParseOperations(const std::vector<std::string>& texts) {
  std::vector<PendingFileOperation> operations;
  for (std::size_t i = 0; i + 1 < texts.size() && !texts[i].empty(); i += 2) {
    PendingFileOperation operation;
    operation.from = WithoutNtPrefix(texts[i]);
    std::string_view to = texts[i + 1];
    operation.replace = to.starts_with('!');
    if (operation.replace) to.remove_prefix(1);
    operation.to = WithoutNtPrefix(to);
    operations.push_back(std::move(operation));
  }
  return operations;
}

RegValueData ValueOf(const std::vector<PendingFileOperation>& operations) {
  RegValueData data;
  data.type = kRegMultiSz;
  for (const PendingFileOperation& operation : operations) {
    data.bytes += std::string(kNtPrefix) + operation.from + '\0';
    if (!operation.to.empty()) data.bytes += (operation.replace ? "!" : "") + std::string(kNtPrefix) + operation.to;
    data.bytes += '\0';
  }
  data.bytes += '\0';
  return data;
}

uint32_t Apply(const PendingFileOperation& operation) {
  if (WindowsPathCrossesLink(operation.from) || (!operation.to.empty() && WindowsPathCrossesLink(operation.to))) {
    return kErrorAccessDenied;
  }
  bool done;
  if (!operation.to.empty()) {
    done = MoveWindowsFile(operation.from, operation.to, operation.replace);
  } else {
    const uint32_t attributes = WindowsFileAttributes(operation.from);
    if (attributes == kInvalidFileAttributes) return LastError();
    done = (attributes & kFileAttributeDirectory) != 0 ? RemoveWindowsDirectory(operation.from)
                                                       : DeleteWindowsFile(operation.from);
  }
  return done ? kErrorSuccess : LastError();
}

}  // namespace

bool MoveWindowsFileAtRestart(std::string_view from, std::string_view to, bool replace) {
  PendingFileOperation operation{FullWindowsPath(from), to.empty() ? std::string() : FullWindowsPath(to), replace};
  if (operation.from.empty() || (!to.empty() && operation.to.empty())) return false;
  PendingListLock lock;
  if (!lock.held()) {
    SetLastError(lock.error());
    return false;
  }
  // A list that could not be read is never written over with this one alone.
  const std::optional<std::vector<std::string>> texts = ValueTexts();
  if (!texts) return false;
  std::vector<PendingFileOperation> operations = ParseOperations(*texts);
  operations.push_back(std::move(operation));
  const RegResult result =
      GetRegistry().SetValue(RegHive::LocalMachine, kSessionManagerKey, kPendingFileRenameOperations, ValueOf(operations));
  if (result != RegResult::Ok) {
    SetLastError(static_cast<uint32_t>(result));
    return false;
  }
  return true;
}

std::vector<PendingFileOperation> PendingFileOperations() {
  return ParseOperations(ValueTexts().value_or(std::vector<std::string>{}));
}

PlayedFileOperations ApplyPendingFileOperations() {
  PlayedFileOperations played;
  PendingListLock lock;
  if (!lock.held()) {
    played.error = lock.error();
    return played;
  }
  const std::optional<std::vector<std::string>> texts = ValueTexts();
  if (!texts) {
    played.error = LastError();
    return played;
  }
  played.looked = true;
  for (PendingFileOperation& operation : ParseOperations(*texts)) {
    const uint32_t error = Apply(operation);
    played.applied.push_back({std::move(operation), error});
  }
  // Played but kept, the list would be played again at the next start.
  const RegResult cleared =
      GetRegistry().DeleteValue(RegHive::LocalMachine, kSessionManagerKey, kPendingFileRenameOperations);
  if (cleared != RegResult::Ok && cleared != RegResult::NotFound) played.error = static_cast<uint32_t>(cleared);
  return played;
}

}  // namespace platform
