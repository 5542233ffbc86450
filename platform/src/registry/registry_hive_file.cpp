// A hive file shared by processes: flock on "<hive>.lock" around every access,
// a generation count in the lock file, atomic replacement of the hive file.
#include "registry/registry_hive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "base/lock_wait.h"
#include "base/posix_file.h"
#include "files/root_walk.h"
#include "files/write_gateway.h"
#include "registry/registry_text_format.h"

namespace platform {

using registry_detail::RegTreeKey;

namespace {

RegResult ResultOfErrno(int error, RegResult otherwise) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return RegResult::AccessDenied;
    default:
      return otherwise;
  }
}

}  // namespace

RegistryStore::HiveFile::HiveFile(const std::string& folder, RegHive hive, std::string hive_path,
                                  const RegProblemLog& log)
    : folder_(folder),
      hive_name_(RegHiveName(hive)),
      hive_path_(std::move(hive_path)),
      lock_path_(folder + "/" + hive_name_ + ".lock"),
      log_(log) {}

RegistryStore::HiveFile::~HiveFile() {
  if (lock_fd_ >= 0) close(lock_fd_);
}

RegResult RegistryStore::HiveFile::Lock(bool exclusive) {
  if (lock_fd_ >= 0 && lock_owner_pid_ != getpid()) {
    // A forked child shares the parent's open lock file, and with it the
    // parent's flock: it needs its own to exclude the parent.
    close(lock_fd_);
    lock_fd_ = -1;
  }
  const RegResult failed = exclusive ? RegResult::WriteFailed : RegResult::ReadFailed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (lock_fd_ < 0) {
      // The generation count is written into the lock file: never through a
      // link planted in its place.
      const files::Place place =
          files::Locate(lock_path_, files::LastLink::kEntry, exclusive ? std::optional<mode_t>(0700) : std::nullopt);
      if (const int error = files::OpenLockFile(place, 0666, lock_fd_, lock_writable_); error != 0) {
        // No folder yet: nothing to read, and nobody writes without creating it
        // first, which then shows as a new file on the next call.
        if (!exclusive && error == ENOENT) return RegResult::Ok;
        return ResultOfErrno(error, failed);
      }
      lock_owner_pid_ = getpid();
    }
    if (exclusive && !lock_writable_) return RegResult::AccessDenied;
    // Never without end: a holder that keeps the hive (another user's
    // process, a stopped one) leaves the call failed, named.
    if (const int error = LockWithinLimit(lock_fd_, exclusive ? LOCK_EX : LOCK_SH, lock_path_); error != 0) {
      return error == ETIMEDOUT ? RegResult::LockTimedOut : failed;
    }
    // The file kept open from an earlier call may have been removed or
    // replaced meanwhile: a lock on it would meet nobody's any more.
    struct stat held{};
    struct stat named{};
    if (fstat(lock_fd_, &held) == 0 && lstat(lock_path_.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      locked_ = true;
      return RegResult::Ok;
    }
    close(lock_fd_);
    lock_fd_ = -1;
  }
  return failed;
}

void RegistryStore::HiveFile::Unlock() {
  if (!locked_) return;
  flock(lock_fd_, LOCK_UN);
  locked_ = false;
}

std::optional<uint64_t> RegistryStore::HiveFile::ReadGeneration() const {
  if (lock_fd_ < 0) return 0;
  // Another name shares the lock file: nobody writes the count into it then.
  struct stat info{};
  if (fstat(lock_fd_, &info) != 0 || info.st_nlink != 1) return std::nullopt;
  uint64_t generation = 0;
  if (pread(lock_fd_, &generation, sizeof generation, 0) != sizeof generation) return 0;
  return generation;
}

RegistryStore::HiveFile::FileIdentity RegistryStore::HiveFile::CurrentIdentity() const {
  struct stat info{};
  if (stat(hive_path_.c_str(), &info) != 0) return {};
  return {true, info.st_dev, info.st_ino, info.st_size,
          static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

void RegistryStore::HiveFile::Report(RegFileProblem problem) const {
  problem.file = hive_path_;
  log_(problem);
}

RegResult RegistryStore::HiveFile::Refresh() {
  // Without a count the file's identity alone cannot tell (a freed inode
  // number comes back): the hive is read again.
  const std::optional<uint64_t> generation = ReadGeneration();
  if (loaded_ && generation && *generation == loaded_generation_ && CurrentIdentity() == loaded_identity_) {
    return RegResult::Ok;
  }
  loaded_ = false;
  std::string text;
  struct stat info{};
  // The hive is the root's own file: a link in its place is never read
  // through (its target's bytes would become the hive and its damaged copy).
  const int error = posix_file::ReadWholeFile(hive_path_, text, &info, false);
  FileIdentity identity;
  if (error == 0) {
    identity = {true, info.st_dev, info.st_ino, info.st_size,
                static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
  } else if (error != ENOENT) {
    return ResultOfErrno(error, RegResult::ReadFailed);
  }

  RegTreeKey root;
  std::vector<RegFileProblem> problems;
  registry_detail::ParseHive(text, root, problems);
  for (RegFileProblem& problem : problems) Report(std::move(problem));
  keep_damaged_copy_ = !problems.empty();
  damaged_copy_ = keep_damaged_copy_ ? std::move(text) : std::string();

  root_ = std::move(root);
  loaded_generation_ = generation.value_or(0);
  loaded_identity_ = identity;
  loaded_ = true;
  return RegResult::Ok;
}

RegResult RegistryStore::HiveFile::Save() {
  if (keep_damaged_copy_) {
    if (const int error = files::WriteFileAtomically(hive_path_ + ".damaged", damaged_copy_);
        error != 0) {
      return ResultOfErrno(error, RegResult::WriteFailed);
    }
    keep_damaged_copy_ = false;
    damaged_copy_.clear();
  }
  if (const int error = files::WriteFileAtomically(hive_path_, registry_detail::FormatHive(root_, hive_name_));
      error != 0) {
    return ResultOfErrno(error, RegResult::WriteFailed);
  }
  const uint64_t generation = ReadGeneration().value_or(0) + 1;
  // Without the count other processes still see the new inode; the write
  // itself has succeeded either way. A lock file that another name shares
  // is never written (its bytes are that name's too).
  files::RewriteLockFile(lock_fd_, std::string_view(reinterpret_cast<const char*>(&generation), sizeof generation));
  loaded_generation_ = generation;
  loaded_identity_ = CurrentIdentity();
  return RegResult::Ok;
}

RegResult RegistryStore::HiveFile::Hold() {
  if (held_) return loaded_ ? RegResult::Ok : Refresh();
  if (const RegResult result = Lock(true); result != RegResult::Ok) {
    Unlock();
    return result;
  }
  held_ = true;
  return Refresh();
}

RegResult RegistryStore::HiveFile::Read(const std::function<RegResult(RegTreeKey&)>& read) {
  if (held_) {
    // The batch's own tree, changes included.
    const RegResult result = loaded_ ? RegResult::Ok : Refresh();
    return result == RegResult::Ok ? read(root_) : result;
  }
  RegResult result = Lock(false);
  if (result == RegResult::Ok) result = Refresh();
  if (result == RegResult::Ok) result = read(root_);
  Unlock();
  return result;
}

RegResult RegistryStore::HiveFile::Change(
    const std::function<RegResult(RegTreeKey&, bool& changed)>& change) {
  bool changed = false;
  if (batching_) {
    if (const RegResult held = Hold(); held != RegResult::Ok) return held;
    const RegResult result = change(root_, changed);
    dirty_ = dirty_ || (result == RegResult::Ok && changed);
    return result;
  }
  RegResult result = Lock(true);
  if (result == RegResult::Ok) result = Refresh();
  if (result == RegResult::Ok) result = change(root_, changed);
  if (result == RegResult::Ok && changed) {
    result = Save();
    // The tree holds a change the file does not: read the file again next time.
    if (result != RegResult::Ok) loaded_ = false;
  }
  Unlock();
  return result;
}

RegResult RegistryStore::HiveFile::EndBatch() {
  batching_ = false;
  if (!held_) return RegResult::Ok;
  RegResult result = RegResult::Ok;
  if (dirty_) {
    result = Save();
    // The tree holds changes the file does not: read the file again next time.
    if (result != RegResult::Ok) loaded_ = false;
  }
  held_ = false;
  dirty_ = false;
  Unlock();
  return result;
}

}  // namespace platform
