// One hive's file with its lock: the in-memory copy is re-read only when the
// file changed, and every change is written whole and atomically.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/registry.h"
#include "registry/registry_tree.h"

namespace platform {

class RegistryStore::HiveFile {
 public:
  HiveFile(const std::string& folder, RegHive hive, std::string hive_path, const RegProblemLog& log);
  ~HiveFile();
  HiveFile(const HiveFile&) = delete;
  HiveFile& operator=(const HiveFile&) = delete;

  const std::string& Path() const { return hive_path_; }

  // Runs read on the hive as its file holds it now, under the shared lock.
  RegResult Read(const std::function<RegResult(registry_detail::RegTreeKey&)>& read);
  // Runs change on the hive as its file holds it now, under the exclusive
  // lock, and writes the hive when change returns Ok and sets changed. A
  // change that fails must leave the tree as it was.
  RegResult Change(
      const std::function<RegResult(registry_detail::RegTreeKey&, bool& changed)>& change);

  // In a batch a change keeps the exclusive lock and leaves the writing to
  // EndBatch, which writes the hive when it changed and lets the lock go.
  void BeginBatch() { batching_ = true; }
  RegResult EndBatch();
  // In a batch: takes the exclusive lock now and keeps it to EndBatch, so
  // that the store can take the hives' locks in their fixed order.
  RegResult Hold();

 private:
  // What tells one version of the hive file from another, together with the
  // generation count in the lock file, which every writer advances: the
  // inode alone is not enough, as a freed inode number comes back.
  struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified_ns = 0;
    bool operator==(const FileIdentity&) const = default;
  };

  RegResult Lock(bool exclusive);
  void Unlock();
  // The count, or nullopt while another name shares the lock file (a hard
  // link, a root copied with its links), which is then never written.
  std::optional<uint64_t> ReadGeneration() const;
  FileIdentity CurrentIdentity() const;
  RegResult Refresh();
  RegResult Save();
  void Report(RegFileProblem problem) const;

  std::string folder_;
  std::string hive_name_;
  std::string hive_path_;
  std::string lock_path_;
  const RegProblemLog& log_;

  int lock_fd_ = -1;
  pid_t lock_owner_pid_ = 0;  // a forked child must open its own lock
  bool lock_writable_ = false;
  bool locked_ = false;

  bool batching_ = false;
  bool held_ = false;   // the batch holds the exclusive lock
  bool dirty_ = false;  // the batch changed the tree since the last write

  bool loaded_ = false;
  uint64_t loaded_generation_ = 0;
  FileIdentity loaded_identity_;
  registry_detail::RegTreeKey root_;
  // The bytes of a file that had unreadable lines, saved beside it before
  // the hive is next written, so that nothing of it is lost.
  bool keep_damaged_copy_ = false;
  std::string damaged_copy_;
};

}  // namespace platform
