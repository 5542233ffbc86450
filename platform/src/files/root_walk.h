// Where a host path lies under the Windows root: its folder held open and the
// entry's name in it, found from a handle of the root one folder at a time.
// The walk is the check of the write gateway (write_gateway.h): what it
// holds is what the write then works on, so nothing can change between the
// two.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform::files {

// An open descriptor, closed with the object.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Whether a symbolic link in the entry's own place is followed: an open, a
// mode change or a copy's target follow it; a delete, a rename, a new folder
// or a lock file work on the entry itself.
enum class LastLink : unsigned char { kEntry, kFollow };

// Errors of the walk besides those of the system calls.
inline constexpr int kLeavesRoot = EXDEV;  // a link leads out of the root (or off the drives), or nowhere it can tell

struct Place {
  Descriptor folder;     // the folder that holds the entry (O_PATH)
  std::string name;      // the entry's name there
  int error = 0;         // 0, kLeavesRoot, ELOOP (too many links), or the errno of the folder not found
  bool below_root = false;    // the path lies under the Windows root: the rule holds
  bool crossed_link = false;  // a symbolic link was followed on the way (or, with kFollow, in the entry's place)

  bool ok() const { return error == 0; }
};

// Finds the place of host_path. Below the Windows root every folder on the
// way is opened relative to the one before, never following a link on its
// own: a link is read and followed only while it stays inside the root (an
// absolute one must name the root, by its configured or its real path; ".."
// never climbs above the root); one that leads out, or nowhere, is
// kLeavesRoot. A path in a folder below the root (a drive's) that a link
// leads back into the root's own folder, among the stores' files, is
// kLeavesRoot too. The kernel's "beneath" resolution answers first when no
// link is on the way. With make_folders the missing folders on the way are made
// with that mode (less the umask) as the walk goes. A relative path is one
// from the working folder, and a path below another spelling of the root
// (its real path; its absolute path when it is configured relative) is one
// below the root: both take its rule. A path outside the root (the root
// itself included, which is trusted as configured) is found as it stands,
// links and all.
Place Locate(const std::string& host_path, LastLink last, std::optional<mode_t> make_folders = std::nullopt);

}  // namespace platform::files
