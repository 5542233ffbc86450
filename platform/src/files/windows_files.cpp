// The Windows file calls on the host paths that Windows paths stand for.
#include "platform/windows_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "files/host_file_in_use.h"
#include "files/host_file_info.h"
#include "files/host_path_leaves_root.h"
#include "platform/windows_errors.h"
#include "platform/windows_path.h"
#include "platform/windows_root.h"

namespace platform {
namespace {

using files::FileTimeOf;
using files::HostPathLeavesRoot;
using files::RefuseOutsideRoot;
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

// Windows refuses to remove or replace a file that another program holds.
bool FailWhenInUse(const std::string& host_path) {
  if (!files::HostFileInUse(host_path)) return false;
  SetLastError(kErrorSharingViolation);
  return true;
}

// The host path, or empty with the last error set.
std::string Host(std::string_view path) { return HostPathOf(path); }

int OpenFlags(bool write_access, FileCreation creation) {
  int flags = (write_access ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  switch (creation) {
    case FileCreation::kOpenExisting: break;
    case FileCreation::kOpenAlways: flags |= O_CREAT; break;
    case FileCreation::kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case FileCreation::kCreateNew: flags |= O_CREAT | O_EXCL; break;
  }
  return flags;
}

bool CopyBytes(int from, int to) {
  char piece[65536];
  for (;;) {
    ssize_t got = read(from, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, piece + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
    }
  }
}

}  // namespace

FileHandle OpenWindowsFile(std::string_view path, bool write_access, FileCreation creation) {
  const std::string host = Host(path);
  if (host.empty()) return kNoFile;
  if ((write_access || creation != FileCreation::kOpenExisting) && RefuseOutsideRoot(host, true)) return kNoFile;
  // Windows refuses to open a folder as a file.
  struct stat info{};
  if (stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    SetLastError(kErrorAccessDenied);
    return kNoFile;
  }
  int file;
  do {
    file = open(host.c_str(), OpenFlags(write_access, creation), 0666);
  } while (file < 0 && errno == EINTR);
  if (file < 0) {
    if (errno == EEXIST) {
      SetLastError(kErrorFileExists);
    } else {
      FailWithErrno(host);
    }
    return kNoFile;
  }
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
  if (futimens(file, times) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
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
  const std::string host = Host(path);
  if (host.empty() || RefuseOutsideRoot(host, true)) return false;
  struct stat info{};
  if (stat(host.c_str(), &info) != 0) return FailWithErrno(host);
  // The attribute stands for the owner's right to write: clearing it never
  // lets the group or others write, setting it takes the right from all.
  const mode_t mode = read_only ? info.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : info.st_mode | S_IWUSR;
  if (chmod(host.c_str(), mode & 07777) != 0) return FailWithErrno(host);
  return true;
}

bool DeleteWindowsFile(std::string_view path) {
  const std::string host = Host(path);
  if (host.empty() || RefuseOutsideRoot(host, false)) return false;
  struct stat info{};
  if (lstat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  if (FailWhenInUse(host)) return false;
  if (unlink(host.c_str()) != 0) return FailWithErrno(host);
  return true;
}

bool MoveWindowsFile(std::string_view from, std::string_view to, bool replace) {
  const std::string host_from = Host(from);
  const std::string host_to = Host(to);
  if (host_from.empty() || host_to.empty()) return false;
  if (RefuseOutsideRoot(host_from, false) || RefuseOutsideRoot(host_to, false)) return false;
  struct stat info{};
  if (lstat(host_from.c_str(), &info) != 0) return FailWithErrno(host_from);
  if (lstat(host_to.c_str(), &info) == 0 && (!replace || S_ISDIR(info.st_mode))) {
    SetLastError(replace ? kErrorAccessDenied : kErrorAlreadyExists);
    return false;
  }
  if (FailWhenInUse(host_from) || FailWhenInUse(host_to)) return false;
  if (rename(host_from.c_str(), host_to.c_str()) == 0) return true;
  if (errno != EXDEV) return FailWithErrno(host_to);
  return CopyWindowsFile(from, to, !replace) && DeleteWindowsFile(from);
}

bool CopyWindowsFile(std::string_view from, std::string_view to, bool fail_if_exists) {
  const std::string host_from = Host(from);
  const std::string host_to = Host(to);
  if (host_from.empty() || host_to.empty() || RefuseOutsideRoot(host_to, true)) return false;
  if (FailWhenInUse(host_to)) return false;
  const int source = open(host_from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return FailWithErrno(host_from);
  struct stat info{};
  if (fstat(source, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(source);
    SetLastError(kErrorAccessDenied);
    return false;
  }
  const int target = open(host_to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (fail_if_exists ? O_EXCL : O_TRUNC),
                          info.st_mode & 0777);
  if (target < 0) {
    const bool exists = errno == EEXIST;
    close(source);
    if (exists) {
      SetLastError(kErrorFileExists);
      return false;
    }
    return FailWithErrno(host_to);
  }
  bool copied = CopyBytes(source, target);
  const int copy_error = errno;
  const timespec times[2] = {info.st_atim, info.st_mtim};
  copied = copied && futimens(target, times) == 0;
  copied = close(target) == 0 && copied;
  close(source);
  if (!copied) {
    unlink(host_to.c_str());
    SetLastErrorFromErrno(copy_error != 0 ? copy_error : EIO);
  }
  return copied;
}

bool CreateWindowsDirectory(std::string_view path) {
  const std::string host = Host(path);
  if (host.empty() || RefuseOutsideRoot(host, false)) return false;
  if (mkdir(host.c_str(), 0777) != 0) {
    SetLastError(errno == ENOENT ? kErrorPathNotFound : WindowsErrorFromErrno(errno));
    return false;
  }
  return true;
}

bool RemoveWindowsDirectory(std::string_view path) {
  const std::string host = Host(path);
  if (host.empty() || RefuseOutsideRoot(host, false)) return false;
  struct stat info{};
  if (lstat(host.c_str(), &info) != 0) return FailWithErrno(host);
  if (!S_ISDIR(info.st_mode)) {
    SetLastError(kErrorDirectory);
    return false;
  }
  if (rmdir(host.c_str()) != 0) return FailWithErrno(host);
  return true;
}

bool WindowsPathCrossesLink(std::string_view path) {
  const std::string host = Host(path);
  const std::string root = WindowsRootDir() + "/";
  if (!host.starts_with(root)) return false;
  struct stat info{};
  for (std::size_t slash = host.find('/', root.size() + 1); slash != std::string::npos;
       slash = host.find('/', slash + 1)) {
    if (lstat(host.substr(0, slash).c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return true;
  }
  return false;
}

bool WindowsPathLeavesRoot(std::string_view path) {
  const std::string host = Host(path);
  return !host.empty() && HostPathLeavesRoot(host, true);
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
