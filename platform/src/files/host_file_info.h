// What Windows reports of a file, read from the host's file status: its
// attributes and times in Windows form.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>

#include "platform/windows_files.h"

namespace platform::files {

// Windows file times count from 1601, the host's from 1970.
inline constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

inline uint64_t FileTimeOf(const timespec& time) {
  return kUnixEpochAsFileTime + static_cast<uint64_t>(time.tv_sec) * 10000000ull +
         static_cast<uint64_t>(time.tv_nsec) / 100;
}

inline timespec TimespecOf(uint64_t file_time) {
  const uint64_t since_1970 = file_time > kUnixEpochAsFileTime ? file_time - kUnixEpochAsFileTime : 0;
  return {static_cast<time_t>(since_1970 / 10000000ull), static_cast<long>(since_1970 % 10000000ull) * 100};
}

// From lstat: a symbolic link is a reparse point and nothing else, so no
// caller takes it for the folder it may point to.
inline uint32_t AttributesOf(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return kFileAttributeReparsePoint;
  uint32_t attributes = S_ISDIR(info.st_mode) ? kFileAttributeDirectory : kFileAttributeArchive;
  if ((info.st_mode & S_IWUSR) == 0) attributes |= kFileAttributeReadOnly;
  return attributes;
}

}  // namespace platform::files
