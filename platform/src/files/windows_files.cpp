// The Windows file calls on the host paths that Windows paths stand for.
#include "platform/windows_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>

#include "base/posix_file.h"
#include "files/host_file_in_use.h"
#include "files/host_file_info.h"
#include "files/root_walk.h"
#include "files/write_gateway.h"
#include "platform/windows_errors.h"
#include "platform/windows_file_entry.h"
#include "platform/windows_path.h"
#include "platform/windows_root.h"

namespace platform {
namespace {

using files::FileTimeOf;
using files::LastLink;
using files::Place;
using files::TimespecOf;

// ENOENT means a missing folder on the way when the parent is missing too.
bool FailWithErrno(const std::string& host_path) {
  const int error = errno;
  if (error == ENOENT) {
    const std::size_t slash = host_path.rfind('/');
    struct stat parent{};
    const std::string folder = slash == std::string::npos ? std::string(".") : host_path.substr(0, slash);
    SetLastError(stat(folder.c_str(), &parent) == 0 ? kErrorFileNotFound : kErrorPathNotFound);
    return false;
  }
  SetLastErrorFromErrno(error);
  return false;
}

// The last error of a call on a place the walk found: its folder is there,
// so a missing entry is a missing file.
bool Fail(int error) {
  SetLastError(error == EEXIST ? kErrorAlreadyExists : WindowsErrorFromErrno(error));
  return false;
}

// The last error of a place the walk could not find: a path that leads out
// of the root through a link (or through too many links) is refused, a
// folder missing on the way is not found.
bool FailToPlace(int error) {
  switch (error) {
    case files::kLeavesRoot:
    case ELOOP:
    case EISDIR: SetLastError(kErrorAccessDenied); break;
    case ENOENT:
    case ENOTDIR: SetLastError(kErrorPathNotFound); break;
    default: SetLastErrorFromErrno(error); break;
  }
  return false;
}

// The place of a Windows path for a write, or nullopt with the last error set.
std::optional<Place> PlaceOf(std::string_view path, LastLink last) {
  const std::string host = HostPathOf(path);
  if (host.empty()) return std::nullopt;
  Place place = files::Locate(host, last);
  if (place.ok()) return place;
  FailToPlace(place.error);
  return std::nullopt;
}

// Windows refuses to remove or replace a file that another program holds.
bool FailWhenInUse(const Place& place) {
  if (!files::EntryInUse(place)) return false;
  SetLastError(kErrorSharingViolation);
  return true;
}

// The host path, or empty with the last error set.
std::string Host(std::string_view path) { return HostPathOf(path); }

// A drive's root folder ("<root>/d" for D:\\), which Windows never removes.
bool IsDriveRoot(const std::string& host_folder) { return WindowsPathOf(host_folder).size() == 3; }

// Opens a file to read, as Windows opens one: a folder, or anything else
// that is no file (a FIFO, a device, a socket, wherever a link leads), is
// access denied, and is never waited on nor read without end. False with
// the last error set.
bool OpenFileToRead(const std::string& host, int& fd) {
  struct stat info{};
  const int error = posix_file::OpenToRead(host, fd, info);
  if (error == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    fd = kNoFile;
    SetLastError(kErrorAccessDenied);
    return false;
  }
  if (error == EINVAL) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  if (error == 0) return true;
  errno = error;
  return FailWithErrno(host);
}

int CreationFlags(FileCreation creation) {
  switch (creation) {
    case FileCreation::kOpenExisting: return 0;
    case FileCreation::kOpenAlways: return O_CREAT;
    case FileCreation::kCreateAlways: return O_CREAT | O_TRUNC;
    case FileCreation::kCreateNew: return O_CREAT | O_EXCL;
  }
  return 0;
}

}  // namespace

FileHandle OpenWindowsFile(std::string_view path, bool write_access, FileCreation creation) {
  if (write_access || creation != FileCreation::kOpenExisting) {
    const std::optional<Place> place = PlaceOf(path, LastLink::kFollow);
    if (!place) return kNoFile;
    int file = kNoFile;
    const int error = files::OpenToWrite(*place, (write_access ? O_RDWR : O_RDONLY) | CreationFlags(creation), 0666, file);
    if (error == 0) return file;
    // Windows refuses to open a folder as a file.
    SetLastError(error == EEXIST ? kErrorFileExists : error == EISDIR ? kErrorAccessDenied : WindowsErrorFromErrno(error));
    return kNoFile;
  }
  const std::string host = Host(path);
  if (host.empty()) return kNoFile;
  int file = kNoFile;
  OpenFileToRead(host, file);
  return file;
}

void CloseWindowsFile(FileHandle file) {
  if (file != kNoFile) close(file);
}

int64_t ReadWindowsFile(FileHandle file, void* buffer, uint32_t count) {
  for (;;) {
    const ssize_t got = read(file, buffer, count);
    if (got >= 0) return got;
    if (errno != EINTR) {
      SetLastErrorFromErrno(errno);
      return -1;
    }
  }
}

int64_t WriteWindowsFile(FileHandle file, const void* buffer, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    const ssize_t put = write(file, static_cast<const char*>(buffer) + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      SetLastErrorFromErrno(put < 0 ? errno : ENOSPC);
      return done > 0 ? done : -1;
    }
    done += static_cast<uint32_t>(put);
  }
  return done;
}

int64_t SeekWindowsFile(FileHandle file, int64_t offset, int origin) {
  const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  const off_t position = lseek(file, static_cast<off_t>(offset), whence);
  if (position < 0) {
    SetLastError(errno == EINVAL ? kErrorNegativeSeek : WindowsErrorFromErrno(errno));
    return -1;
  }
  return position;
}

int64_t WindowsFileSize(FileHandle file) {
  struct stat info{};
  if (fstat(file, &info) != 0) {
    SetLastErrorFromErrno(errno);
    return -1;
  }
  return info.st_size;
}

uint64_t WindowsFileWriteTime(FileHandle file) {
  struct stat info{};
  if (fstat(file, &info) != 0) {
    SetLastErrorFromErrno(errno);
    return 0;
  }
  return FileTimeOf(info.st_mtim);
}

bool SetWindowsFileTimes(FileHandle file, uint64_t write_time, uint64_t access_time) {
  timespec times[2];
  times[0] = access_time != 0 ? TimespecOf(access_time) : timespec{0, UTIME_OMIT};
  times[1] = TimespecOf(write_time);
  // Only a handle opened to write: the gateway opened it, under the root
  // never through a link out of it nor into a file another name shares.
  const int error = files::SetTimes(file, times);
  if (error == 0) return true;
  SetLastError(error == EBADF ? kErrorAccessDenied : WindowsErrorFromErrno(error));
  return false;
}

uint32_t WindowsFileAttributes(std::string_view path) {
  const std::string host = Host(path);
  if (host.empty()) return kInvalidFileAttributes;
  struct stat info{};
  if (lstat(host.c_str(), &info) != 0) {
    FailWithErrno(host);
    return kInvalidFileAttributes;
  }
  return files::AttributesOf(info);
}

bool SetWindowsFileReadOnly(std::string_view path, bool read_only) {
  const std::optional<Place> place = PlaceOf(path, LastLink::kFollow);
  if (!place) return false;
  // The attribute stands for the owner's right to write: clearing it never
  // lets the group or others write, setting it takes the right from all.
  const int error = files::ChangeMode(*place, [read_only](mode_t mode) {
    return read_only ? mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH} : mode | S_IWUSR;
  });
  return error == 0 || Fail(error);
}

bool DeleteWindowsFile(std::string_view path) { return WindowsFileEntry(path).Delete(); }

bool MoveWindowsFile(std::string_view from, std::string_view to, bool replace) {
  const std::optional<Place> source = PlaceOf(from, LastLink::kEntry);
  if (!source) return false;
  const std::optional<Place> target = PlaceOf(to, LastLink::kEntry);
  if (!target) return false;
  struct stat info{};
  if (const int error = files::StatusOf(*source, info); error != 0) return Fail(error);
  if (files::StatusOf(*target, info) == 0 && (!replace || S_ISDIR(info.st_mode))) {
    SetLastError(replace ? kErrorAccessDenied : kErrorAlreadyExists);
    return false;
  }
  if (FailWhenInUse(*source) || FailWhenInUse(*target)) return false;
  const int error = files::MoveEntry(*source, *target, replace);
  if (error == 0) return true;
  if (error != EXDEV) return Fail(error);
  return CopyWindowsFile(from, to, !replace) && DeleteWindowsFile(from);
}

bool CopyWindowsFile(std::string_view from, std::string_view to, bool fail_if_exists) {
  const std::string host_from = Host(from);
  if (host_from.empty()) return false;
  const std::optional<Place> target = PlaceOf(to, LastLink::kFollow);
  if (!target || FailWhenInUse(*target)) return false;
  int source = kNoFile;
  if (!OpenFileToRead(host_from, source)) return false;
  struct stat info{};
  if (fstat(source, &info) != 0) {
    SetLastErrorFromErrno(errno);
    close(source);
    return false;
  }
  const timespec times[2] = {info.st_atim, info.st_mtim};
  const int error = files::ReplaceWithCopy(*target, source, info.st_mode & 0777, times, fail_if_exists);
  close(source);
  if (error == EEXIST) {
    SetLastError(kErrorFileExists);
    return false;
  }
  return error == 0 || Fail(error);
}

bool WriteWindowsFileWhole(std::string_view path, std::string_view bytes) {
  const std::optional<Place> place = PlaceOf(path, LastLink::kEntry);
  if (!place || FailWhenInUse(*place)) return false;
  const int error = files::ReplaceWithBytes(*place, bytes, {});
  return error == 0 || Fail(error);
}

bool CreateWindowsDirectory(std::string_view path) {
  const std::optional<Place> place = PlaceOf(path, LastLink::kEntry);
  if (!place) return false;
  const int error = files::MakeFolder(*place, 0777);
  return error == 0 || Fail(error);
}

bool RemoveWindowsDirectory(std::string_view path) { return WindowsFileEntry(path).RemoveFolder(); }

bool WindowsPathCrossesLink(std::string_view path) { return WindowsFileEntry(path).CrossesLink(); }

bool WindowsPathLeavesRoot(std::string_view path) {
  const std::string host = Host(path);
  if (host.empty()) return false;
  const Place place = files::Locate(host, LastLink::kFollow);
  return place.error == files::kLeavesRoot || place.error == ELOOP;
}

WindowsFileEntry::WindowsFileEntry(std::string_view path) : host_(HostPathAsWritten(path)) {
  if (host_.empty()) return;
  // Names as written first: when the entry is there so, one walk has found
  // it, and its status is known; else the names are matched ignoring case.
  place_ = std::make_unique<Place>(files::Locate(host_, LastLink::kEntry));
  if (place_->ok() && files::StatusOf(*place_, status_) == 0) {
    status_known_ = true;
    return;
  }
  std::string matched = HostPathOf(path);
  if (matched == host_) return;
  host_ = std::move(matched);
  *place_ = files::Locate(host_, LastLink::kEntry);
}

WindowsFileEntry::~WindowsFileEntry() = default;

uint32_t WindowsFileEntry::Attributes() const {
  if (place_ == nullptr) return kInvalidFileAttributes;
  struct stat info{};
  if (status_known_) return files::AttributesOf(status_);
  if (place_->ok()) {
    if (const int error = files::StatusOf(*place_, info); error != 0) {
      Fail(error);
      return kInvalidFileAttributes;
    }
    return files::AttributesOf(info);
  }
  if (place_->error == files::kLeavesRoot && lstat(host_.c_str(), &info) == 0) return files::AttributesOf(info);
  FailToPlace(place_->error);
  return kInvalidFileAttributes;
}

bool WindowsFileEntry::CrossesLink() const {
  return place_ != nullptr && place_->below_root &&
         (place_->crossed_link || place_->error == files::kLeavesRoot || place_->error == ELOOP);
}

bool WindowsFileEntry::InUse() const { return place_ != nullptr && files::EntryInUse(*place_); }

bool WindowsFileEntry::Delete() {
  if (place_ == nullptr) return false;
  if (!place_->ok()) return FailToPlace(place_->error);
  if (FailWhenInUse(*place_)) return false;
  // A folder is refused by the removal itself (EISDIR: access denied).
  const int error = files::RemoveEntry(*place_);
  return error == 0 || Fail(error == EISDIR ? EACCES : error);
}

bool WindowsFileEntry::RemoveFolderIfEmpty() {
  const std::size_t slash = host_.rfind('/');
  if (place_ == nullptr || !place_->ok() || slash == std::string::npos || IsDriveRoot(host_.substr(0, slash))) {
    return false;
  }
  const Place folder = files::Locate(host_.substr(0, slash), LastLink::kEntry);
  if (!folder.ok() || folder.crossed_link) return FailToPlace(folder.ok() ? files::kLeavesRoot : folder.error);
  const int error = files::RemoveFolder(folder);
  return error == 0 || Fail(error);
}

bool WindowsFileEntry::RemoveFolder() {
  if (place_ == nullptr) return false;
  if (!place_->ok()) return FailToPlace(place_->error);
  if (IsDriveRoot(host_)) return FailToPlace(EISDIR);  // access denied, as Windows answers
  struct stat info{};
  if (const int error = files::StatusOf(*place_, info); error != 0) return Fail(error);
  if (!S_ISDIR(info.st_mode)) {
    SetLastError(kErrorDirectory);
    return false;
  }
  const int error = files::RemoveFolder(*place_);
  return error == 0 || Fail(error);
}

uint32_t CreateTempWindowsFile(std::string_view folder, std::string_view prefix, std::string& path) {
  std::string base = FullWindowsPath(folder);
  if (base.empty()) return 0;
  if (base.back() != '\\') base += '\\';
  base += prefix.substr(0, 3);
  // Numbers start from the clock, as Windows does, and skip taken ones.
  const uint32_t start = static_cast<uint32_t>(std::time(nullptr)) & 0xFFFF;
  for (uint32_t step = 0; step < 0x10000; ++step) {
    const uint32_t number = ((start + step) & 0xFFFF) != 0 ? (start + step) & 0xFFFF : 1;
    char name[16];
    std::snprintf(name, sizeof name, "%04X.TMP", static_cast<unsigned>(number));
    const FileHandle file = OpenWindowsFile(base + name, true, FileCreation::kCreateNew);
    if (file != kNoFile) {
      CloseWindowsFile(file);
      path = base + name;
      return number;
    }
    if (LastError() != kErrorFileExists) return 0;
  }
  SetLastError(kErrorFileExists);
  return 0;
}

}  // namespace platform
