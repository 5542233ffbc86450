// RunFolderClaim and RemoveFoldersOfDeadRuns: claims by lock files beside the
// folders in TEMP.
#include "platform/run_folders.h"

#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "base/retried_call.h"
#include "files/root_walk.h"
#include "files/write_gateway.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"

namespace platform {
namespace {

constexpr std::string_view kClaimSuffix = ".lock";
constexpr std::string_view kRunFolderPrefix = "BV_";

// A claim file opened to read and write without following a link (made
// when create says so); -1 when it is none.
int OpenClaim(const std::string& host_path, bool create) {
  int descriptor = -1;
  bool writable = false;
  const files::Place place = files::Locate(host_path, files::LastLink::kEntry);
  if (files::OpenLockFile(place, 0644, descriptor, writable, create) != 0) return -1;
  if (!writable) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

// Still the file of that name: a cleaner may have removed it between the
// open and the lock.
bool StillLinked(int descriptor) {
  struct stat info{};
  return fstat(descriptor, &info) == 0 && info.st_nlink > 0;
}

}  // namespace

RunFolderClaim::~RunFolderClaim() {
  if (descriptor_ < 0) return;
  // The owner removed its folder first: the claim goes with it.
  if (!claim_path_.empty()) files::RemoveFile(claim_path_);
  close(descriptor_);
}

bool RunFolderClaim::Take(const std::string& windows_folder) {
  if (descriptor_ >= 0) return false;
  const std::string path = HostPathOf(windows_folder + std::string(kClaimSuffix));
  if (path.empty() || WindowsPathCrossesLink(windows_folder)) return false;
  const int descriptor = OpenClaim(path, true);
  if (descriptor < 0) return false;
  if (LockWithoutWaiting(descriptor, LOCK_EX) != 0 || !StillLinked(descriptor)) {
    close(descriptor);
    return false;
  }
  // Written only once locked: an empty claim is one still being taken. A
  // file that another name shares (an outside file linked in its place) is
  // never written, and the name is drawn again.
  const std::string owner = std::to_string(getpid()) + "\n";
  if (files::RewriteLockFile(descriptor, owner) != 0) {
    files::RemoveFile(path);
    close(descriptor);
    return false;
  }
  descriptor_ = descriptor;
  claim_path_ = path;
  return true;
}

int RemoveFoldersOfDeadRuns() {
  const std::string temp = TempPath();
  if (WindowsPathCrossesLink(temp + "*")) return 0;
  const std::string host_temp = HostPathOf(temp);
  DIR* folder = opendir(host_temp.c_str());
  if (folder == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(kRunFolderPrefix) || !name.ends_with(kClaimSuffix)) continue;
    const std::string claim = host_temp + "/" + std::string(name);
    const int descriptor = OpenClaim(claim, false);
    if (descriptor < 0) continue;
    struct stat info{};
    // Locked: its run lives. Empty: a run is taking it right now.
    const bool dead = LockWithoutWaiting(descriptor, LOCK_EX) == 0 && StillLinked(descriptor) && fstat(descriptor, &info) == 0 &&
                      info.st_size > 0;
    if (dead) {
      // Held locked while it goes, so that no second cleaner takes it for its own.
      const std::string run_folder = host_temp + "/" + std::string(name.substr(0, name.size() - kClaimSuffix.size()));
      // A link goes as the link: nothing behind one is removed.
      if (files::RemoveTree(files::Locate(run_folder, files::LastLink::kEntry)) == 0) {
        files::RemoveFile(claim);
        ++removed;
      }
    }
    close(descriptor);
  }
  closedir(folder);
  return removed;
}

}  // namespace platform
