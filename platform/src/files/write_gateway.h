// The one way the platform writes files: every file write, rename, delete,
// folder made or removed, mode change and lock file goes through here, on a
// place the walk found (root_walk.h), so that under the Windows root the
// check and the write are one step. The rules:
// - Nothing is done through a link that leads out of the root: the walk
//   refuses it (kLeavesRoot), and every call here opens the entry itself
//   without following a link (O_NOFOLLOW, *at calls on the held folder).
// - An existing file is never written in place when another name shares it
//   (a hard link): a file to be replaced is written new beside it and
//   renamed over it, so the other names keep their bytes and mode, and a
//   writer killed on the way leaves no half-written file; a file opened to
//   be changed in place, or to have its mode changed, first becomes a file
//   of its own by the same copy and rename. A lock file alone is never
//   replaced (a lock on a new file would meet none of the locks on the old
//   one): with another name it is locked, never written.
// - Only regular files are written: a FIFO, a device or a socket in a
//   file's place is refused, never opened to write (an open could hang or
//   reach the device).
// Every call returns 0 or an errno value (kLeavesRoot for the walk's refusal).
// Paths outside the root take the same calls without the walk's rule.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/root_walk.h"

namespace platform::files {

// The status of the entry itself (lstat).
int StatusOf(const Place& place, struct stat& info);

// Opens the entry to write: flags hold O_WRONLY or O_RDWR (or O_RDONLY for
// an open that only creates) and any of O_CREAT, O_EXCL, O_TRUNC, O_APPEND.
// With O_TRUNC an existing file is replaced by a new empty one with its mode
// and owner, unless another program holds it (a lock on it, file_in_use.h):
// ETXTBSY, Windows' sharing violation. A folder is EISDIR, any other entry
// that is no regular file (a link in the place included) EACCES. Outside
// the root the file opens as asked (a device behind a link included).
int OpenToWrite(const Place& place, int flags, mode_t mode, int& fd);

// A log or trace of a program's own: opened to write at its end (append)
// or emptied, where the entry holds a regular file or nothing (then made);
// in the root and outside it alike, a file that another name shares (a
// backup's hard link) becomes one of its own first, that name keeping its
// bytes. A link in its place is never
// followed (EACCES), in the root or out; a FIFO, a device or a socket there
// is never opened nor waited on (EACCES); a folder is EISDIR.
int OpenLogToWrite(const Place& place, bool append, int& fd);

// A lock file: opened to read and write (with create, made with mode when
// missing), or only to read when that is all it allows (writable false).
// It is opened as it is and never replaced, so that every process locks
// the one file of that name, whatever other names it has (a hard link, a
// root copied with its links). A link in its place is ELOOP: it is never
// followed nor removed; a FIFO, a device or a socket there is EACCES,
// never opened; a folder EISDIR.
int OpenLockFile(const Place& place, mode_t mode, int& fd, bool& writable, bool create = true);

// Rewrites a lock file opened to write (fd): cut to nothing, then the bytes
// from its start. Never while another name shares it (EMLINK): those bytes
// would be that name's too (an outside file's), so the file is only locked.
int RewriteLockFile(int fd, std::string_view bytes);

// Replaces the entry (or makes it, when it is missing) with the bytes that
// source_fd reads from its start, as a new file renamed over it. The new
// file gets mode (less the umask) when it is new, and the old file's mode
// with only the write rights that mode grants when it replaces one; the old
// owner; times[0] and [1] as access and write time when times is given.
// With must_be_new an existing entry is EEXIST and stays.
int ReplaceWithCopy(const Place& place, int source_fd, mode_t mode, const struct timespec* times, bool must_be_new);

// How a file of bytes is written: flushed to the disk (with its folder) or
// left to the system. The new file always has a name of the writer's own
// (or none), never one of a fixed spelling: two programs saving in one
// folder (two roots sharing a program folder) never take each other's
// temporary, and a folder or anything else that will not go there stops
// no save.
struct ReplaceOptions {
  bool flush = true;
  // The name the program's saves once wrote their temporary under
  // ("<name>.$$$", "TVLINK.SY"): what a save killed on its way may have left
  // there goes first, a link as the link and a file of one name; a file
  // that shares its data with another name (a hard link) stays with its
  // link count, as does anything else (a folder).
  std::string stale_temporary_name;
};

// Replaces the entry (or makes it) with a new file holding bytes, renamed
// over it: a regular file it replaces gives its owner and mode, else the
// mode is 0666 less the umask. On failure the old file stays.
int ReplaceWithBytes(const Place& place, std::string_view bytes, const ReplaceOptions& options);

// What lies at the place of a program's own file (its parameters, tools,
// macros, a library's parameter files), judged on the entry itself: a
// regular file is the program's file, to be read, renamed into place or
// removed, whatever other names it has (a second name is the user's own, a
// backup's hard link: it is read as it stands and never removed; a save
// replaces the entry by a rename, which leaves the other name alone). A
// symbolic link is never followed: at a name the program reads it is
// refused and left, so that the start says so rather than run on defaults;
// at a temporary's name, which the program never reads, it is removed as an
// entry. A folder, a FIFO, a device or a socket there is left as it is,
// and refused.
enum class OwnEntry : unsigned char {
  kMissing,      // nothing there
  kOwnFile,      // a regular file
  kLinkRemoved,  // a symbolic link was there, and is gone
  kRefused,      // something else lies there, or a link that is left or would not go
};

enum class LinkAtOwnFile : unsigned char {
  kRefuse,  // a name the program reads: the link stays, refused
  kRemove,  // a temporary's name, or one the program deletes: the link goes
};

// Judges the entry and, where link says so, removes a link in its place.
// With fd given, the program's file comes back open to read (O_RDONLY, at
// its start), the very file judged, whatever its name has become meanwhile.
OwnEntry SettleOwnFile(const Place& place, int* fd = nullptr, LinkAtOwnFile link = LinkAtOwnFile::kRefuse);

// Appends bytes with one write to the entry (made with mode when missing).
// A link in its place is removed first: the file is the writer's own.
int AppendToOwnFile(const Place& place, std::string_view bytes, mode_t mode);

// Removes the entry itself: a file or a link (never a folder: EISDIR).
int RemoveEntry(const Place& place);
// Removes an empty folder (a link in its place: ENOTDIR).
int RemoveFolder(const Place& place);
// Removes the entry and, when it is a folder, everything in it, each folder
// held open as it is emptied: a link anywhere in the tree goes as the link,
// and nothing behind one is touched. The first error, after removing what
// could be removed.
int RemoveTree(const Place& place);
int MakeFolder(const Place& place, mode_t mode);
// Renames from onto to; without replace an existing to is EEXIST.
int MoveEntry(const Place& from, const Place& to, bool replace);
// Sets the access and write times of a file open to be written (one the
// gateway opened); a descriptor open only to read is EBADF, as Windows asks
// for the right to write the attributes.
int SetTimes(int fd, const struct timespec times[2]);

// Binds the Unix socket socket_fd to a new entry in the place (a link or
// anything else already there: EADDRINUSE).
int BindSocket(const Place& place, int socket_fd);

// Sets the mode that change makes of the entry's mode (a folder's or a
// regular file's only).
int ChangeMode(const Place& place, const std::function<mode_t(mode_t)>& change);

// The Windows error of a write's errno value: a way out of the root (or
// through too many links) is access denied, as a folder in a file's place.
uint32_t WindowsErrorOfWrite(int error);

// By host path: the place found and the call above.
int MakeFolders(const std::string& host_path, mode_t mode);
int WriteFileAtomically(const std::string& host_path, std::string_view bytes);
int RemoveFile(const std::string& host_path);

}  // namespace platform::files
