// FileObj, Directory and TempDirectory on the platform's Windows file calls.
#include <bvc/file.h>
#include <bvc/file_iter.h>
#include <bvc/file_obj.h>

#include <cstdio>
#include <cstdlib>

#include "platform/windows_errors.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"

namespace BVC {

FileName FileObj::fullPath() const {
  if (parent_ != nullptr) return parent_->fullPath() + name_;
  FileName full(name_);
  return full.makeAbsolute(nullptr) ? full : FileName();
}

FileName FileObj::relativePath(const char* base) const {
  FileName path = fullPath();
  return path.makeRelative(base) ? path : FileName();
}

bool FileObj::exists() const {
  const FileName full = fullPath();
  return !full.isEmpty() && platform::WindowsFileAttributes(full.text()) != platform::kInvalidFileAttributes;
}

_Pair<FileName, const Directory*> Directory::match(const char* pattern) const { return {fullPath() + pattern, this}; }

bool Directory::create(bool with_parents, const Directory* template_directory) const {
  if (exists()) return true;
  FileName full = fullPath();
  if (full.isEmpty()) return false;
  if (with_parents) {
    FileName parent(full);
    if (!parent.popLastComponent().isEmpty() && !Directory(parent).create(true, template_directory)) return false;
  }
  if (platform::CreateWindowsDirectory(full.text())) return true;
  // Another run made the folder between the look and the make (two installs
  // into one new folder): a folder that is there is made. Anything else
  // there is still the error.
  if (platform::LastError() != platform::kErrorAlreadyExists) return false;
  const std::uint32_t attributes = platform::WindowsFileAttributes(full.text());
  if (attributes != platform::kInvalidFileAttributes && (attributes & platform::kFileAttributeDirectory) != 0) {
    return true;
  }
  platform::SetLastError(platform::kErrorAlreadyExists);
  return false;
}

bool Directory::remove(bool recursive) const {
  const FileName full = fullPath();
  if (full.isEmpty()) return false;
  // Never through a symbolic link: a link on the way leaves the path alone
  // (the folder behind it may lie outside the Windows root), and a link in
  // the directory's place goes as a link, its target untouched.
  if (platform::WindowsPathCrossesLink(full.text())) {
    platform::SetLastError(platform::kErrorAccessDenied);
    return false;
  }
  const std::uint32_t attributes = platform::WindowsFileAttributes(full.text());
  if (attributes != platform::kInvalidFileAttributes && (attributes & platform::kFileAttributeReparsePoint) != 0) {
    return platform::DeleteWindowsFile(full.text());
  }
  if (recursive) {
    for (DirectoryIter sub(match("*.*")); !sub.atEnd(); sub.next()) sub->remove(true);
    for (FileIter file(match("*.*")); !file.atEnd(); file.next()) {
      if (!file->remove()) return false;
    }
  }
  return platform::RemoveWindowsDirectory(full.text());
}

FileName TempDirectory::uniqueName(const char* name) {
  const FileName temp(platform::TempPath().c_str());
  if (name != nullptr && name[0] != '\0') return temp + name;
  for (;;) {
    char drawn[16];
    std::snprintf(drawn, sizeof drawn, "BV_%04X", static_cast<unsigned>(std::rand() & 0xFFFF));
    const FileName candidate = temp + drawn;
    if (!FileObj(candidate).exists()) return candidate;
  }
}

TempDirectory::TempDirectory(const char* name) {
  // Only what this object made is removed again, so the last step must make
  // the directory itself: a drawn name that another process took meanwhile
  // is drawn again.
  const bool drawn = name == nullptr || name[0] == '\0';
  for (;;) {
    setName(uniqueName(name));
    FileName parent = fullPath();
    parent.popLastComponent();
    Directory(parent).create(true);
    created_ = platform::CreateWindowsDirectory(fullPath().text());
    if (created_ || !drawn || platform::LastError() != platform::kErrorAlreadyExists) break;
  }
}

TempDirectory::~TempDirectory() {
  if (created_) remove(true);
}

}  // namespace BVC
