// Files and folders by Windows paths: what the Windows file calls do, on the
// host paths the paths stand for (windows_path.h). Every call that fails sets
// the thread's last error (windows_errors.h). Times are Windows file times:
// 100-ns units since 1 January 1601 (UTC).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An open file: a host file descriptor; kNoFile for none.
using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// CreateFile's creation rules.
enum class FileCreation : uint8_t {
  kOpenExisting,  // fails when missing
  kOpenAlways,    // creates when missing
  kCreateAlways,  // creates or truncates
  kCreateNew,     // fails when it exists
};

// File attributes (the Windows FILE_ATTRIBUTE_ bits the stand-in knows).
inline constexpr uint32_t kFileAttributeReadOnly = 0x001;
inline constexpr uint32_t kFileAttributeDirectory = 0x010;
inline constexpr uint32_t kFileAttributeArchive = 0x020;
inline constexpr uint32_t kFileAttributeNormal = 0x080;
inline constexpr uint32_t kFileAttributeReparsePoint = 0x400;  // a symbolic link
inline constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFF;

// CreateFile for reading, or for reading and writing. Windows' sharing rules
// are not enforced: another open of the same file succeeds.
FileHandle OpenWindowsFile(std::string_view path, bool write_access, FileCreation creation);
void CloseWindowsFile(FileHandle file);
// Bytes read or written, -1 on failure. Reads and writes retry interruptions.
int64_t ReadWindowsFile(FileHandle file, void* buffer, uint32_t count);
int64_t WriteWindowsFile(FileHandle file, const void* buffer, uint32_t count);
// SetFilePointer: origin 0 start, 1 current, 2 end; the new position or -1.
int64_t SeekWindowsFile(FileHandle file, int64_t offset, int origin);
int64_t WindowsFileSize(FileHandle file);
// The last-write time, 0 on failure.
uint64_t WindowsFileWriteTime(FileHandle file);
// Sets the last-write time and, when not 0, the last-access time, on a
// handle opened to write (one opened only to read: kErrorAccessDenied).
bool SetWindowsFileTimes(FileHandle file, uint64_t write_time, uint64_t access_time);

// GetFileAttributes: kInvalidFileAttributes when the object does not exist.
// A symbolic link reports itself (kFileAttributeReparsePoint), not its target.
uint32_t WindowsFileAttributes(std::string_view path);
// Sets or clears the read-only attribute: clearing it gives the owner the
// right to write, setting it takes the right to write from everyone.
bool SetWindowsFileReadOnly(std::string_view path, bool read_only);

// DeleteFile: removes a file or a symbolic link, never a folder. A file in
// use (file_in_use.h) stays: kErrorSharingViolation, as for the two below.
bool DeleteWindowsFile(std::string_view path);
// MoveFileEx with the copy-allowed flag: across file systems the file is
// copied and the source removed. Without replace an existing target fails.
bool MoveWindowsFile(std::string_view from, std::string_view to, bool replace);
// CopyFile: bytes, permissions and the write time; with fail_if_exists an
// existing target fails; a target in use is not replaced.
bool CopyWindowsFile(std::string_view from, std::string_view to, bool fail_if_exists);
// Writes a whole file anew: the bytes go to a new file of the writer's own
// beside it, renamed over it, so that the file holds its old bytes or all
// the new ones, never a part, whenever the writer is killed. A symbolic link
// in its place is replaced, never followed; a file in use stays
// (kErrorSharingViolation), as a folder does (kErrorAccessDenied). The
// folder must exist.
bool WriteWindowsFileWhole(std::string_view path, std::string_view bytes);
// CreateDirectory: the parent must exist; an existing object fails.
bool CreateWindowsDirectory(std::string_view path);
// RemoveDirectory: an empty folder only, never a symbolic link's target nor a
// drive's root.
bool RemoveWindowsDirectory(std::string_view path);

// True when a folder on the way to the path (its drive's folder included) is
// a symbolic link: a removal that must never follow links leaves the path alone.
bool WindowsPathCrossesLink(std::string_view path);

// True when a write to the path would land outside the Windows root: a
// symbolic link on the way, or the path itself as a link, leads out of it
// (or to nothing). Every call above that writes, creates, renames or removes
// refuses such a path (kErrorAccessDenied); links that stay inside the root
// are followed as ever.
bool WindowsPathLeavesRoot(std::string_view path);

// GetTempFileName: creates an empty file "<prefix (3 characters)><4 hex digits>.TMP"
// in the folder under a number that no file there has yet; returns the
// number (0 on failure) and the file's full path in path.
uint32_t CreateTempWindowsFile(std::string_view folder, std::string_view prefix, std::string& path);

// FindFirstFile / FindNextFile over "folder\pattern": the entries of the
// folder whose names match the pattern by the Windows wildcard rules, in the
// order of their names, "." and ".." left out.
struct WindowsFindData {
  std::string name;
  uint32_t attributes = 0;
  uint64_t size = 0;
  uint64_t write_time = 0;
};

class WindowsFileSearch {
 public:
  // False (last error kErrorFileNotFound, or kErrorPathNotFound when the
  // folder is missing) when nothing matches.
  bool First(std::string_view path_pattern);
  // False (last error kErrorNoMoreFiles) past the last match.
  bool Next();
  const WindowsFindData& Current() const { return current_; }

 private:
  bool Take();

  std::string host_folder_;
  std::vector<std::string> names_;
  std::size_t next_ = 0;
  WindowsFindData current_;
};

}  // namespace platform
