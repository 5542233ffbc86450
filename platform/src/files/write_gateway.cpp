// The write gateway's calls on places found by the walk.
#include "files/write_gateway.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/load_registrations.h"
#include "base/retried_call.h"
#include "platform/windows_errors.h"

namespace platform::files {
namespace {

// A write past the process's file-size limit fails with EFBIG and is that
// write's error, as on a full disk: the old file stays and the caller says
// so (a return file, a box). By default the system would end the program
// there instead (SIGXFSZ), a step before the report of the failed write.
// Every program that writes files links the gateway, so it is ignored from
// the start of each.
__attribute__((constructor(kLoadRegistrationPriority))) void TakeFileSizeLimitAsAWriteError() {
  std::signal(SIGXFSZ, SIG_IGN);
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Copies what source reads from its start into target.
int CopyFrom(int source, int target) {
  char piece[65536];
  for (off_t at = 0;;) {
    const ssize_t got = pread(source, piece, sizeof piece, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (const int error = WriteAll(target, std::string_view(piece, static_cast<std::size_t>(got))); error != 0) {
      return error;
    }
    at += got;
  }
}

// A new file of the writer's own beside the entry. It stays without a name
// until it is put in place (O_TMPFILE), so a writer killed on the way
// leaves nothing behind; where the file system has no such files, and for
// the moment of a rename over an old file, it gets a short name no other
// writer uses, whatever the length of the entry's name. The writer holds
// it locked until it is in place, so that a file under such a name that
// nobody holds is a killed writer's, and the next writer in the folder
// removes it.
struct NewFile {
  Descriptor fd;
  std::string name;  // empty while it has none
};

int MakeNamedFile(const Place& place, mode_t mode, NewFile& made) {
  made.fd = Descriptor(Retried([&] {
    return openat(place.folder.get(), made.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  }));
  return made.fd.valid() ? 0 : errno;
}

constexpr std::string_view kWritersPrefix = ".new~";

std::string WritersName() {
  static std::atomic<unsigned> counter{0};
  return std::string(kWritersPrefix) + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

// A name WritersName gives: the prefix, a number, "-", a number.
bool IsWritersName(std::string_view name) {
  if (!name.starts_with(kWritersPrefix)) return false;
  name.remove_prefix(kWritersPrefix.size());
  const std::size_t dash = name.find('-');
  const auto digits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return dash != std::string_view::npos && digits(name.substr(0, dash)) && digits(name.substr(dash + 1));
}

// 0, EWOULDBLOCK when another holds the file, or why the file system
// takes no lock. A writer holds its new file with a shared lock (kind
// LOCK_SH), as a check whether a file is in use takes it, so that the
// moment the file is in place and still held shows it in use to none; a
// cleaner takes the exclusive one (LOCK_EX), which no held file grants.
// Removes the new files that killed writers left in the place's folder:
// files under a writer's name that no writer holds. Once per folder and
// process, before its first new file there, as long as the folder is among
// the last ones cleaned: one that dropped out is cleaned again at its next
// new file (a listing more, the same result), and a process that writes
// into ever new folders (a run folder each run) keeps no growing list.
void RemoveKilledWritersFiles(const Place& place) {
  // The folder by its device, inode and, where the file system keeps it,
  // its birth: a folder made anew on a freed inode is another folder.
  struct statx folder_info{};
  if (statx(place.folder.get(), "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &folder_info) != 0) return;
  const bool born_known = (folder_info.stx_mask & STATX_BTIME) != 0;
  const auto folder = std::make_tuple(folder_info.stx_dev_major, folder_info.stx_dev_minor, folder_info.stx_ino,
                                      born_known ? folder_info.stx_btime.tv_sec : 0,
                                      born_known ? folder_info.stx_btime.tv_nsec : 0u);
  constexpr std::size_t kRememberedFolders = 64;
  static std::mutex cleaned_mutex;
  static std::array<std::remove_const_t<decltype(folder)>, kRememberedFolders> cleaned{};
  static std::size_t cleanings = 0;
  {
    const std::lock_guard lock(cleaned_mutex);
    const auto remembered = cleaned.begin() + static_cast<std::ptrdiff_t>(std::min(cleanings, kRememberedFolders));
    if (std::find(cleaned.begin(), remembered, folder) != remembered) return;
    cleaned[cleanings % kRememberedFolders] = folder;
    ++cleanings;
  }
  const Descriptor listed(Retried([&] { return openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  DIR* listing = listed.valid() ? fdopendir(fcntl(listed.get(), F_DUPFD_CLOEXEC, 0)) : nullptr;
  if (listing == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(listing)) {
    if (IsWritersName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  closedir(listing);
  for (const std::string& name : names) {
    const Descriptor stray(Retried([&] {
      return openat(place.folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }));
    struct stat info{};
    if (!stray.valid() || fstat(stray.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (LockWithoutWaiting(stray.get(), LOCK_EX) == 0) unlinkat(place.folder.get(), name.c_str(), 0);
  }
}

// Set to 1: new files are made as on a file system without unnamed files,
// under names of their own, so that the path every such file system takes
// is tried on any other.
constexpr const char* kNamedNewFilesSwitch = "TORVIK_NAMED_NEW_FILES";

bool NamedNewFilesForced() {
  const char* value = std::getenv(kNamedNewFilesSwitch);
  return value != nullptr && std::string_view(value) == "1";
}

// A new file of the writer's own, held locked.
int MakeOwnNewFile(const Place& place, mode_t mode, NewFile& made) {
  RemoveKilledWritersFiles(place);
  made.name.clear();
  if (!NamedNewFilesForced()) {
    made.fd = Descriptor(Retried([&] { return openat(place.folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode); }));
    if (made.fd.valid()) {
      LockWithoutWaiting(made.fd.get(), LOCK_SH);
      return 0;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    made.name = WritersName();
    const int error = MakeNamedFile(place, mode, made);
    if (error == EEXIST) continue;
    if (error != 0) return error;
    // Named before it is locked: a cleaner that took it for a killed
    // writer's in that moment has removed it, and another name is tried.
    struct stat info{};
    if (LockWithoutWaiting(made.fd.get(), LOCK_SH) != EWOULDBLOCK && fstat(made.fd.get(), &info) == 0 &&
        info.st_nlink > 0) {
      return 0;
    }
  }
  return EEXIST;
}

int LinkNewFile(const Place& place, const NewFile& made, const std::string& name) {
  const std::string held = "/proc/self/fd/" + std::to_string(made.fd.get());
  if (linkat(AT_FDCWD, held.c_str(), place.folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

// Takes the old file's owner and mode (the mode as change makes it).
void TakeOwnerAndMode(int fd, const struct stat& old, mode_t mode) {
  // Only a privileged writer can give a file away; anyone else keeps it.
  (void)!fchown(fd, old.st_uid, old.st_gid);
  fchmod(fd, mode & 07777);
}

// Puts the new file (still open) in the entry's place: straight to its name
// when nothing is there (or must be), else renamed over what is. When that
// fails, the new file goes.
int PutInPlace(const Place& place, NewFile& made, bool must_be_new) {
  if (made.name.empty()) {
    const int error = LinkNewFile(place, made, place.name);
    if (error == 0 || error != EEXIST || must_be_new) return error;
    for (int attempt = 0;; ++attempt) {
      made.name = WritersName();
      const int named = LinkNewFile(place, made, made.name);
      if (named == 0) break;
      if (named != EEXIST || attempt == 100) return named;
    }
  }
  int error = 0;
  if (must_be_new) {
    if (renameat2(place.folder.get(), made.name.c_str(), place.folder.get(), place.name.c_str(), RENAME_NOREPLACE) !=
        0) {
      error = errno;
      // A file system without the flag: the same, with the check just before.
      if (error == EINVAL) {
        struct stat info{};
        error = fstatat(place.folder.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST : 0;
        if (error == 0 && renameat(place.folder.get(), made.name.c_str(), place.folder.get(), place.name.c_str()) != 0) {
          error = errno;
        }
      }
    }
  } else if (renameat(place.folder.get(), made.name.c_str(), place.folder.get(), place.name.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    unlinkat(place.folder.get(), made.name.c_str(), 0);
    return error;
  }
  // In place, it is a file like any other: another open may hold it.
  flock(made.fd.get(), LOCK_UN);
  return 0;
}

// Drops a new file that was not put in place.
void Discard(const Place& place, NewFile& made) {
  if (!made.name.empty()) unlinkat(place.folder.get(), made.name.c_str(), 0);
  made.fd = Descriptor();
}

// The status of an open entry that is to be written: a regular file, or why not.
int CheckWritable(int fd, struct stat& info) {
  if (fstat(fd, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  return S_ISREG(info.st_mode) ? 0 : EACCES;
}

// Makes the entry a file of its own: the bytes, mode, owner and times of
// the file old describes are copied into a new file renamed over the entry;
// the new file comes back open as fd (read and write, at its start).
int OwnCopy(const Place& place, const struct stat& old, Descriptor& fd) {
  const Descriptor source(Retried([&] {
    return openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }));
  if (!source.valid()) return errno;
  struct stat opened{};
  if (fstat(source.get(), &opened) != 0) return errno;
  // Another file took the name meanwhile: the caller's check no longer holds.
  if (opened.st_ino != old.st_ino || opened.st_dev != old.st_dev) return EAGAIN;
  NewFile made;
  if (const int error = MakeOwnNewFile(place, 0600, made); error != 0) return error;
  int error = CopyFrom(source.get(), made.fd.get());
  if (error == 0) {
    TakeOwnerAndMode(made.fd.get(), old, old.st_mode);
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    futimens(made.fd.get(), times);
    error = PutInPlace(place, made, false);
  } else {
    Discard(place, made);
  }
  if (error != 0) return error;
  fd = std::move(made.fd);
  return lseek(fd.get(), 0, SEEK_SET) == 0 ? 0 : errno;
}

}  // namespace

int StatusOf(const Place& place, struct stat& info) {
  if (!place.ok()) return place.error;
  return fstatat(place.folder.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int OpenToWrite(const Place& place, int flags, mode_t mode, int& fd) {
  fd = -1;
  if (!place.ok()) return place.error;
  if (!place.below_root) {
    // Outside the root (the files beside a program) a file opens as the
    // caller asks, whatever it is: the rules here are the root's.
    fd = Retried([&] { return openat(place.folder.get(), place.name.c_str(), flags | O_CLOEXEC, mode); });
    return fd >= 0 ? 0 : errno;
  }
  const int access = flags & (O_WRONLY | O_RDWR);
  // O_NONBLOCK: an open of a FIFO must not wait for a reader before the
  // check below refuses it.
  const int base = access | (flags & O_APPEND) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  Descriptor opened;
  bool created = false;
  if ((flags & O_CREAT) != 0) {
    opened = Descriptor(Retried([&] { return openat(place.folder.get(), place.name.c_str(), base | O_CREAT | O_EXCL, mode); }));
    created = opened.valid();
    if (!created && (errno != EEXIST || (flags & O_EXCL) != 0)) return errno;
  }
  struct stat info{};
  if (!created) {
    opened = Descriptor(Retried([&] { return openat(place.folder.get(), place.name.c_str(), base); }));
    // A folder opens only to read: say what the write would have met.
    if (!opened.valid()) return errno == ELOOP ? EACCES : errno;
    if (const int error = CheckWritable(opened.get(), info); error != 0) return error;
    if ((flags & O_TRUNC) != 0) {
      // Windows refuses to replace a file another program holds (a sharing
      // violation): its holder would go on writing to a file nobody sees.
      // The check takes the lock a check takes (file_in_use.h), on the very
      // file that would be replaced.
      if (LockWithoutWaiting(opened.get(), LOCK_SH) == EWOULDBLOCK) return ETXTBSY;
      // A new empty file in its place, never the old one cut short.
      NewFile made;
      if (const int error = MakeOwnNewFile(place, 0600, made); error != 0) return error;
      TakeOwnerAndMode(made.fd.get(), info, info.st_mode);
      if (const int error = PutInPlace(place, made, false); error != 0) return error;
      opened = std::move(made.fd);
    } else if (info.st_nlink > 1 && access != O_RDONLY) {
      if (const int error = OwnCopy(place, info, opened); error != 0) return error;
    }
  }
  // The descriptor as the caller asked for it: blocking, appending if so.
  fcntl(opened.get(), F_SETFL, flags & O_APPEND);
  fd = opened.Release();
  return 0;
}

int OpenLogToWrite(const Place& place, bool append, int& fd) {
  fd = -1;
  if (!place.ok()) return place.error;
  const int flags = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
  if (place.below_root) return OpenToWrite(place, flags, 0666, fd);
  // Outside the root the same judge of the entry itself: a link there is
  // never followed, a FIFO or a device never opened.
  const Descriptor entry(
      Retried([&] { return openat(place.folder.get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
  Descriptor opened;
  if (!entry.valid()) {
    if (errno != ENOENT) return errno;
    opened = Descriptor(Retried([&] {
      return openat(place.folder.get(), place.name.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND : 0), 0666);
    }));
    if (!opened.valid()) return errno == EEXIST ? EAGAIN : errno;
  } else {
    struct stat info{};
    if (fstat(entry.get(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return EACCES;
    if (info.st_nlink > 1) {
      // A log another name shares (a backup's hard link) is never written:
      // it becomes a file of its own first, its bytes to append to, or empty.
      if (append) {
        if (const int error = OwnCopy(place, info, opened); error != 0) return error;
      } else {
        NewFile made;
        if (const int error = MakeOwnNewFile(place, 0600, made); error != 0) return error;
        TakeOwnerAndMode(made.fd.get(), info, info.st_mode);
        if (const int error = PutInPlace(place, made, false); error != 0) return error;
        opened = std::move(made.fd);
      }
      fcntl(opened.get(), F_SETFL, append ? O_APPEND : 0);
    } else {
      const std::string held = "/proc/self/fd/" + std::to_string(entry.get());
      opened = Descriptor(
          Retried([&] { return open(held.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND : 0)); }));
      if (!opened.valid()) return errno;
      if (!append && ftruncate(opened.get(), 0) != 0) return errno;
    }
  }
  fd = opened.Release();
  return 0;
}

int OpenLockFile(const Place& place, mode_t mode, int& fd, bool& writable, bool create) {
  fd = -1;
  writable = false;
  if (!place.ok()) return place.error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The entry itself, opened for nothing yet: a FIFO or a device in its
    // place is never opened, a link never followed.
    const Descriptor entry(
        Retried([&] { return openat(place.folder.get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    if (!entry.valid() && errno == ENOENT && create) {
      Descriptor made(Retried([&] {
        return openat(place.folder.get(), place.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      }));
      if (made.valid()) {
        writable = true;
        fd = made.Release();
        return 0;
      }
      if (errno == EEXIST) continue;  // another process made it meanwhile
      // Nobody may make it here: it is missing, as for a reader.
      return errno == EACCES || errno == EROFS ? ENOENT : errno;
    }
    if (!entry.valid()) return errno;
    struct stat info{};
    if (fstat(entry.get(), &info) != 0) return errno;
    if (S_ISLNK(info.st_mode)) return ELOOP;
    if (const int error = CheckWritable(entry.get(), info); error != 0) return error;
    // The file found, by its descriptor: the one checked, whatever its name
    // has become. It is never replaced, so a lock taken on it meets every
    // other lock of that name, whatever other names the file has (a hard
    // link, a root copied with its links); its bytes are written only while
    // it has none (RewriteLockFile).
    const std::string held = "/proc/self/fd/" + std::to_string(entry.get());
    Descriptor opened(Retried([&] { return open(held.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); }));
    writable = opened.valid();
    if (!opened.valid() && (errno == EACCES || errno == EROFS)) {
      opened = Descriptor(Retried([&] { return open(held.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC); }));
    }
    if (!opened.valid()) return errno;
    fd = opened.Release();
    return 0;
  }
  return EAGAIN;
}

int RewriteLockFile(int fd, std::string_view bytes) {
  struct stat info{};
  if (fstat(fd, &info) != 0) return errno;
  // Another name shares it: those bytes are that name's too.
  if (info.st_nlink > 1) return EMLINK;
  if (ftruncate(fd, 0) != 0) return errno;
  if (lseek(fd, 0, SEEK_SET) != 0) return errno;
  return WriteAll(fd, bytes);
}

int ReplaceWithCopy(const Place& place, int source_fd, mode_t mode, const struct timespec* times, bool must_be_new) {
  if (!place.ok()) return place.error;
  struct stat old{};
  const bool replacing = fstatat(place.folder.get(), place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (replacing && must_be_new) return EEXIST;
  if (replacing && S_ISDIR(old.st_mode)) return EISDIR;
  // A link in the place is replaced as an entry; a FIFO, device or socket stays.
  if (replacing && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) return EACCES;
  const bool replacing_file = replacing && S_ISREG(old.st_mode);
  NewFile made;
  if (const int error = MakeOwnNewFile(place, replacing_file ? 0600 : mode & 0777, made); error != 0) return error;
  int error = CopyFrom(source_fd, made.fd.get());
  // The old file says who may read it; the copy's source, whether it may be written.
  if (error == 0 && replacing_file) {
    TakeOwnerAndMode(made.fd.get(), old, (old.st_mode & ~mode_t{0222}) | (old.st_mode & mode & 0222));
  }
  if (error == 0 && times != nullptr && futimens(made.fd.get(), times) != 0) error = errno;
  if (error != 0) {
    Discard(place, made);
    return error;
  }
  if (const int put = PutInPlace(place, made, must_be_new); put != 0) return put;
  return close(made.fd.Release()) == 0 ? 0 : errno;
}

namespace {

// What a save killed on its way left under the name its temporary once
// had: a link goes as the link, a file of one name goes; a file another
// name shares is none of the writer's and stays, link count and all.
void RemoveStaleTemporary(const Place& place, const std::string& name) {
  struct stat info{};
  if (fstatat(place.folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (S_ISLNK(info.st_mode) || (S_ISREG(info.st_mode) && info.st_nlink == 1)) {
    unlinkat(place.folder.get(), name.c_str(), 0);
  }
}

}  // namespace

int ReplaceWithBytes(const Place& place, std::string_view bytes, const ReplaceOptions& options) {
  if (!place.ok()) return place.error;
  if (!options.stale_temporary_name.empty() && options.stale_temporary_name != place.name) {
    RemoveStaleTemporary(place, options.stale_temporary_name);
  }
  NewFile made;
  if (const int error = MakeOwnNewFile(place, 0666, made); error != 0) return error;
  // A file replaced keeps its owner and mode (a private file stays private).
  struct stat old{};
  if (fstatat(place.folder.get(), place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
    TakeOwnerAndMode(made.fd.get(), old, old.st_mode);
  }
  int error = WriteAll(made.fd.get(), bytes);
  if (error == 0 && options.flush && fsync(made.fd.get()) != 0) error = errno;
  if (error != 0) {
    Discard(place, made);
    return error;
  }
  if (const int put = PutInPlace(place, made, false); put != 0) return put;
  // close reports write-back errors of some file systems; a failed close
  // means the contents are not known to be on the disk.
  if (close(made.fd.Release()) != 0) return errno;
  if (options.flush) {
    // The rename is durable once the folder is flushed; the data already is.
    const Descriptor folder(Retried([&] { return openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (folder.valid()) fsync(folder.get());
  }
  return 0;
}

int AppendToOwnFile(const Place& place, std::string_view bytes, mode_t mode) {
  if (!place.ok()) return place.error;
  int fd = -1;
  int error = OpenToWrite(place, O_WRONLY | O_CREAT | O_APPEND, mode, fd);
  if (error == EACCES) {
    struct stat info{};
    if (StatusOf(place, info) == 0 && S_ISLNK(info.st_mode) && RemoveEntry(place) == 0) {
      error = OpenToWrite(place, O_WRONLY | O_CREAT | O_APPEND, mode, fd);
    }
  }
  if (error != 0) return error;
  const Descriptor file(fd);
  // One write with O_APPEND keeps the lines of several writers whole.
  const ssize_t written = write(file.get(), bytes.data(), bytes.size());
  if (written < 0) return errno;
  return static_cast<std::size_t>(written) == bytes.size() ? 0 : ENOSPC;
}

OwnEntry SettleOwnFile(const Place& place, int* fd, LinkAtOwnFile link) {
  if (fd != nullptr) *fd = -1;
  if (!place.ok()) return place.error == ENOENT ? OwnEntry::kMissing : OwnEntry::kRefused;
  // The entry itself, opened for nothing yet: a FIFO or a device in its
  // place is never opened, a link never followed.
  const Descriptor entry(
      Retried([&] { return openat(place.folder.get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
  if (!entry.valid()) return errno == ENOENT ? OwnEntry::kMissing : OwnEntry::kRefused;
  struct stat info{};
  if (fstat(entry.get(), &info) != 0) return OwnEntry::kRefused;
  // A file with a second name (a backup's hard link) is the user's own file
  // as well: read as it stands, its names left alone. Saves replace the
  // entry by a rename, so no write reaches the other name.
  if (S_ISREG(info.st_mode)) {
    if (fd == nullptr) return OwnEntry::kOwnFile;
    const std::string held = "/proc/self/fd/" + std::to_string(entry.get());
    *fd = Retried([&] { return open(held.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC); });
    return *fd >= 0 ? OwnEntry::kOwnFile : OwnEntry::kRefused;
  }
  if (!S_ISLNK(info.st_mode) || link == LinkAtOwnFile::kRefuse) return OwnEntry::kRefused;
  // Removed only while the name still holds the entry judged.
  struct stat now{};
  if (fstatat(place.folder.get(), place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != info.st_ino ||
      now.st_dev != info.st_dev || unlinkat(place.folder.get(), place.name.c_str(), 0) != 0) {
    return OwnEntry::kRefused;
  }
  return OwnEntry::kLinkRemoved;
}

int RemoveEntry(const Place& place) {
  if (!place.ok()) return place.error;
  if (unlinkat(place.folder.get(), place.name.c_str(), 0) == 0) return 0;
  return errno;
}

int RemoveFolder(const Place& place) {
  if (!place.ok()) return place.error;
  if (unlinkat(place.folder.get(), place.name.c_str(), AT_REMOVEDIR) == 0) return 0;
  return errno;
}

namespace {

// Folders nest no deeper than this below the tree's top; deeper is a loop of
// mounts, or an attack, and stays.
constexpr int kMaxTreeDepth = 256;

int RemoveTreeAt(int folder, const std::string& name, int depth) {
  if (unlinkat(folder, name.c_str(), 0) == 0) return 0;
  if (errno != EISDIR && errno != EPERM) return errno;
  if (depth > kMaxTreeDepth) return ELOOP;
  const Descriptor held(Retried([&] {
    return openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }));
  if (!held.valid()) return errno;
  std::vector<std::string> names;
  if (DIR* listing = fdopendir(fcntl(held.get(), F_DUPFD_CLOEXEC, 0))) {
    while (const dirent* entry = readdir(listing)) {
      const std::string_view child = entry->d_name;
      if (child != "." && child != "..") names.emplace_back(child);
    }
    closedir(listing);
  } else {
    return errno;
  }
  int first_error = 0;
  for (const std::string& child : names) {
    const int error = RemoveTreeAt(held.get(), child, depth + 1);
    if (first_error == 0 && error != 0 && error != ENOENT) first_error = error;
  }
  if (unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && first_error == 0) first_error = errno;
  return first_error;
}

}  // namespace

int RemoveTree(const Place& place) {
  if (!place.ok()) return place.error;
  return RemoveTreeAt(place.folder.get(), place.name, 0);
}

int MakeFolder(const Place& place, mode_t mode) {
  if (!place.ok()) return place.error;
  if (mkdirat(place.folder.get(), place.name.c_str(), mode) == 0) return 0;
  return errno;
}

int MoveEntry(const Place& from, const Place& to, bool replace) {
  if (!from.ok()) return from.error;
  if (!to.ok()) return to.error;
  const unsigned flags = replace ? 0 : RENAME_NOREPLACE;
  if (renameat2(from.folder.get(), from.name.c_str(), to.folder.get(), to.name.c_str(), flags) == 0) return 0;
  if (errno != EINVAL || replace) return errno;
  // A file system without the flag: the same, with the check just before.
  struct stat info{};
  if (fstatat(to.folder.get(), to.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (renameat(from.folder.get(), from.name.c_str(), to.folder.get(), to.name.c_str()) == 0) return 0;
  return errno;
}

int SetTimes(int fd, const struct timespec times[2]) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return errno;
  if ((flags & O_ACCMODE) == O_RDONLY) return EBADF;
  return futimens(fd, times) == 0 ? 0 : errno;
}

int BindSocket(const Place& place, int socket_fd) {
  if (!place.ok()) return place.error;
  // The held folder by its descriptor: the socket is made where the walk
  // led, and a path longer than a socket address holds reaches it too.
  const std::string held = "/proc/self/fd/" + std::to_string(place.folder.get()) + "/" + place.name;
  sockaddr_un address{};
  if (held.size() >= sizeof address.sun_path) return ENAMETOOLONG;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, held.c_str(), held.size() + 1);
  if (bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
  return errno;
}

int ChangeMode(const Place& place, const std::function<mode_t(mode_t)>& change) {
  if (!place.ok()) return place.error;
  Descriptor entry(Retried([&] { return openat(place.folder.get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
  if (!entry.valid()) return errno;
  struct stat info{};
  if (fstat(entry.get(), &info) != 0) return errno;
  if (S_ISLNK(info.st_mode)) return EACCES;
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return EACCES;
  if (S_ISREG(info.st_mode) && info.st_nlink > 1) {
    // The other names keep their mode: the entry becomes a file of its own.
    if (const int error = OwnCopy(place, info, entry); error != 0) return error;
  }
  // The held entry by its descriptor: the mode changes on what was checked,
  // whatever its name has become meanwhile.
  const std::string held = "/proc/self/fd/" + std::to_string(entry.get());
  if (chmod(held.c_str(), change(info.st_mode) & 07777) == 0) return 0;
  return errno;
}

uint32_t WindowsErrorOfWrite(int error) {
  if (error == kLeavesRoot || error == ELOOP) return kErrorAccessDenied;
  return WindowsErrorFromErrno(error);
}

int MakeFolders(const std::string& host_path, mode_t mode) {
  const Place place = Locate(host_path, LastLink::kEntry, mode);
  if (!place.ok()) return place.error;
  if (mkdirat(place.folder.get(), place.name.c_str(), mode) == 0) return 0;
  if (errno != EEXIST) return errno;
  struct stat info{};
  if (fstatat(place.folder.get(), place.name.c_str(), &info, 0) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

int WriteFileAtomically(const std::string& host_path, std::string_view bytes) {
  return ReplaceWithBytes(Locate(host_path, LastLink::kEntry), bytes, {});
}

int RemoveFile(const std::string& host_path) { return RemoveEntry(Locate(host_path, LastLink::kEntry)); }

}  // namespace platform::files
