// File helpers of the platform layer: whole-file reads, atomic replacement and
// folder creation, with EINTR retried and errors returned as errno values.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace platform::posix_file {

// Creates path and its missing parents (mode 0700 for new folders, as the
// folders hold one user's state). 0 on success, else the errno value.
int MakeDirectories(const std::string& path);

// Reads the whole file into bytes, and when info is given, the status of the
// file that was read. 0 on success, else the errno value (ENOENT when it does
// not exist).
int ReadWholeFile(const std::string& path, std::string& bytes, struct stat* info = nullptr);

// Replaces path by a file holding bytes so that readers see either the old or
// the new contents, never a mix: writes path + ".tmp", flushes it to the disk,
// renames it over path and flushes the folder. The temporary file is always
// made new (a stale one, or a link in its place, is removed first, never
// followed). On failure the old file stays and the temporary file is removed.
// 0 on success, else the errno value. Callers serialise writers of the same
// path (the temporary name is fixed).
int WriteFileAtomically(const std::string& path, std::string_view bytes);

// The folder part of path ("." when it has none).
std::string DirectoryOf(const std::string& path);

}  // namespace platform::posix_file
