// Moves and deletes put off until Windows next starts (MoveFileEx with
// MOVEFILE_DELAY_UNTIL_REBOOT), kept where Windows keeps them: the value
// PendingFileRenameOperations of the Session Manager's key under
// HKEY_LOCAL_MACHINE (kSessionManagerKey), pairs of texts "\??\<from>" and "\??\<to>"
// ("!\??\<to>" to replace, an empty text to delete). The files are touched
// only when ApplyPendingFileOperations plays the start of Windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::string_view kSessionManagerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline constexpr std::string_view kPendingFileRenameOperations = "PendingFileRenameOperations";

struct PendingFileOperation {
  std::string from;      // full Windows path
  std::string to;        // full Windows path; empty: delete from
  bool replace = false;  // MOVEFILE_REPLACE_EXISTING

  bool operator==(const PendingFileOperation&) const = default;
};

// Appends the operation after those already pending; to empty deletes from
// (a file, or a folder that is empty by then). False (last error set) when a
// path has no full form, the list's lock cannot be taken (anything but a
// file in its place: access denied; the list is never changed unlocked, or
// another process's change could be lost) or the registry cannot be written.
bool MoveWindowsFileAtRestart(std::string_view from, std::string_view to, bool replace);

// The pending operations in the order they will run.
std::vector<PendingFileOperation> PendingFileOperations();

struct AppliedFileOperation {
  PendingFileOperation operation;
  uint32_t error = 0;  // the Windows error number; 0 when done
};

// What a play of the list did: whether it could look at the list at all,
// and each operation it applied.
struct PlayedFileOperations {
  // False when the list could not be read (its lock not had: something
  // else in the lock's place, or another process held it for the whole
  // wait; the registry not readable): nothing was applied and the list
  // stays. That is no empty list.
  bool looked = false;
  // 0 when the list was read and cleared; else the Windows error of what
  // failed (the look, or the clearing after the operations ran).
  uint32_t error = 0;
  std::vector<AppliedFileOperation> applied;
};

// What Windows does with the list at its start: each operation in order
// (never through a symbolic link), then the list is cleared. An operation
// that fails is dropped, as Windows drops it. Without the list's lock
// nothing is applied and the list stays.
PlayedFileOperations ApplyPendingFileOperations();

}  // namespace platform
