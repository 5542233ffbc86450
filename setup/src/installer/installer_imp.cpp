// InstallerImp: its state, its log, and the file primitives every Windows
// family shares.
#include <velinst/installer.h>
#include <velinst/installer_imp.h>

#include <bvc/file.h>
#include <bvc/file_obj.h>

#include <cstdarg>
#include <cstdio>

#include "platform/file_in_use.h"
#include "platform/windows_errors.h"
#include "platform/windows_file_entry.h"
#include "platform/windows_files.h"

namespace velinst {

using BVC::String;

InstallerImp::InstallerImp()
    : fileSystem_(&BVC::FileSystemInfo::instance()), tempDir_(BVC::TempDirectory::uniqueName("")) {}

void InstallerImp::log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (Installer* installer = Installer::instance()) {
    installer->logV(format, args);
  } else {
    std::vprintf(format, args);
  }
  va_end(args);
}

bool InstallerImp::canOpenForWriting(const String& path) {
  BVC::File file{BVC::FileName(path)};
  return file.canOpen(BVC::FileBase::kWritable) && !platform::WindowsFileInUse(path.text());
}

ErrorCode InstallerImp::delayed(ErrorCode result) {
  if (result == kErrorSuccess) {
    setRebootNeeded();
    log("    (Delayed until after reboot!)\n");
  }
  return result;
}

bool InstallerImp::leadsThroughLink(const String& path) {
  if (!platform::WindowsPathCrossesLink(path.text())) return false;
  logThroughLink();
  return true;
}

void InstallerImp::logThroughLink() { log("    (Path leads through a symbolic link, not followed!)\n"); }

bool InstallerImp::writeLeavesRoot(const String& path) {
  if (!platform::WindowsPathLeavesRoot(path.text())) return false;
  log("    (Path '%s' leads out of the Windows root through a symbolic link, not written!)\n", path.text());
  return true;
}

namespace {

// The place in the waiting directory for a copy that replaces name when
// Windows next starts. Two targets of one name in different folders each
// get their own copy, or the first replacement would bring the second file.
BVC::FileName waitingPlace(const String& waitingDir, const String& name) {
  BVC::FileName place(waitingDir);
  place.append(name);
  for (int suffix = 1; BVC::FileObj(place).exists(); ++suffix) {
    place = BVC::FileName(waitingDir);
    place.append(BVC::formatString("%s.~%d", name.text(), suffix));
  }
  return place;
}

}  // namespace

ErrorCode InstallerImp::copyFile(const String& target, const String& source, bool checkVersion) {
  BVC::File sourceFile{BVC::FileName(source)};
  if (!sourceFile.exists()) return BVERROR_FILE_NOT_FOUND;
  if (writeLeavesRoot(target)) return BVERROR_FUNCTION_DENIED;
  BVC::File targetFile{BVC::FileName(target)};
  const bool targetExists = targetFile.exists();
  if (checkVersion && targetExists && sourceFile.version() < targetFile.version()) return BVERROR_BAD_VERSION;
  if (!targetExists) return sourceFile.copy(target, true) ? kErrorSuccess : BVERROR_FUNCTION_FAILED | 0x1000;

  targetFile.attributes(BVC::FileBase::kWritable);
  // A copy onto a file another program holds fails with a sharing violation.
  if (targetFile.canOpen(BVC::FileBase::kWritable) && sourceFile.copy(target, true)) return kErrorSuccess;
  // Only a file another program holds waits for the restart. One that
  // cannot be written for any other reason (a link on its way that leads
  // out of the root by now, something else than a file in its place) is
  // this file's error: a restart would not write it either.
  if (platform::LastError() != platform::kErrorSharingViolation) return BVERROR_FUNCTION_FAILED | 0x1000;
  const BVC::FileName waiting = waitingPlace(tempDir_, BVC::FileName(target).fileNamePart());
  if (writeLeavesRoot(waiting) || !sourceFile.copy(waiting, true)) return BVERROR_FUNCTION_FAILED | 0x2000;
  return delayed(moveAfterReboot(target, waiting));
}

ErrorCode InstallerImp::deleteFile(const String& path) {
  if (protectedFiles_.count(BVC::FileName(path).fileNamePart()) != 0) {
    log("    (File protected, used by other installation!)\n");
    return BVERROR_DEVICE_ALREADY_USED;
  }
  const BVC::FileName full = BVC::File{BVC::FileName(path)}.fullPath();
  // One walk serves every step of the delete: what is checked is what goes.
  platform::WindowsFileEntry entry(full.text());
  const std::uint32_t attributes = entry.Attributes();
  if (full.isEmpty() || attributes == platform::kInvalidFileAttributes) return BVERROR_FILE_NOT_FOUND;
  if (entry.CrossesLink()) {
    logThroughLink();
    return BVERROR_FUNCTION_DENIED;
  }
  // A file in use waits for the restart. A link is an entry of the root,
  // never in use: it goes at once, as itself, wherever it points (out of the
  // root, or nowhere).
  if (entry.Delete()) {
    entry.RemoveFolderIfEmpty();
    return kErrorSuccess;
  }
  if ((attributes & platform::kFileAttributeReparsePoint) != 0) return BVERROR_FUNCTION_DENIED;
  return delayed(deleteAfterReboot(path));
}

ErrorCode InstallerImp::renameFile(const String& path, const String& newName) {
  BVC::File file{BVC::FileName(path)};
  if (!file.exists()) return BVERROR_FILE_NOT_FOUND;
  // Neither name may lead through a link: the rename removes the one and
  // replaces whatever the other names.
  const BVC::FileName renamed = file.renamedPath(BVC::FileName(newName));
  if (leadsThroughLink(file.fullPath()) || renamed.isEmpty() || leadsThroughLink(renamed)) {
    return BVERROR_FUNCTION_DENIED;
  }
  return canOpenForWriting(path) && file.rename(newName, true) ? kErrorSuccess : BVERROR_FUNCTION_DENIED;
}

ErrorCode InstallerImp::clearDirectory(const String& directory, bool recursive) {
  const BVC::Directory folder{BVC::FileName(directory)};
  if (!folder.exists()) return recursive ? BVERROR_FILE_NOT_FOUND : kErrorSuccess;
  if (folder.remove(recursive)) return kErrorSuccess;
  return recursive ? BVERROR_FUNCTION_FAILED : BVERROR_FUNCTION_DENIED;
}

}  // namespace velinst
