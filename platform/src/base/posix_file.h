// File helpers of the platform layer: whole-file reads, with EINTR retried and
// errors returned as errno values. (Writes go through the write gateway,
// files/write_gateway.h.)
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace platform::posix_file {

// Reads the whole file into bytes, and when info is given, the status of the
// file that was read. 0 on success, else the errno value (ENOENT when it does
// not exist; EINVAL for a FIFO, device or socket, which is never waited on).
// Without follow_link a link in the file's place is not read (ELOOP): a
// store's own file is never another file's bytes.
int ReadWholeFile(const std::string& path, std::string& bytes, struct stat* info = nullptr, bool follow_link = true);
// The same for the entry name in the folder open as folder (a link in its
// place is ELOOP, never followed): the read of what a walk found.
int ReadWholeEntry(int folder, const std::string& name, std::string& bytes);

// Opens a file or a folder to read without ever waiting: a FIFO, device or
// socket in its place is EINVAL, never opened for good (an open could wait
// for a writer, a read never end). The descriptor blocks as usual; info is
// its status. 0 or the errno value.
int OpenToRead(const std::string& path, int& fd, struct stat& info, bool follow_link = true);
// The same for a name relative to the folder open as folder (AT_FDCWD: the
// working folder).
int OpenToReadAt(int folder, const std::string& name, int& fd, struct stat& info, bool follow_link);

}  // namespace platform::posix_file
