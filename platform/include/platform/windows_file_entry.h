// One Windows path found once for the several calls an action makes on it
// (is it there, does a link lie on the way, is it in use, delete it): the
// write gateway's walk holds its folder under the Windows root, and every
// call works on that folder, so the check and the delete are one step and
// the path is not resolved again for each call.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

namespace files {
struct Place;
}  // namespace files

class WindowsFileEntry {
 public:
  explicit WindowsFileEntry(std::string_view path);
  ~WindowsFileEntry();
  WindowsFileEntry(const WindowsFileEntry&) = delete;
  WindowsFileEntry& operator=(const WindowsFileEntry&) = delete;

  // GetFileAttributes of the entry itself (a link reports itself) as the
  // walk found it; kInvalidFileAttributes when it is missing. Also answers
  // when a link on the way leads out of the root (the entry is there, only
  // not to be touched).
  uint32_t Attributes() const;
  // True when a folder on the way is a symbolic link, inside the root or not
  // (WindowsPathCrossesLink).
  bool CrossesLink() const;
  // True when another open holds a lock on the file (WindowsFileInUse).
  bool InUse() const;
  // DeleteFile on the entry itself: a file or a link, never a folder nor
  // what a link points to; a file in use stays (kErrorSharingViolation).
  // False with the last error set.
  bool Delete();
  // RemoveDirectory on the entry: an empty folder only, never a drive's
  // root (access denied).
  bool RemoveFolder();
  // RemoveDirectory on the folder that holds the entry, when it is empty,
  // no link lies on the way to it and it is no drive's root.
  bool RemoveFolderIfEmpty();

 private:
  std::string host_;
  std::unique_ptr<files::Place> place_;
  struct stat status_ {};    // of the entry when the walk found it
  bool status_known_ = false;
};

}  // namespace platform
