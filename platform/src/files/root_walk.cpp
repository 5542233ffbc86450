// The walk from a handle of the Windows root down to the folder of an entry.
#include "files/root_walk.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "base/retried_call.h"
#include "platform/windows_root.h"

namespace platform::files {
namespace {

// As many links as the kernel follows on one path.
constexpr int kMaxLinks = 40;

std::atomic<bool> g_beneath_refused{false};  // openat2 is missing or filtered: walk at once

// The names of a path, "" and "." left out, ".." kept.
std::deque<std::string> Components(std::string_view path) {
  std::deque<std::string> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The target of the link name in folder (an empty name: the link folder holds itself).
std::optional<std::string> LinkTarget(int folder, const char* name) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = readlinkat(folder, name, target.data(), target.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// Opens the folder relative below root_fd when no link and no ".." is on the
// way, in one call; -1 with errno otherwise (ELOOP or EXDEV for a link).
int OpenBeneath(int root_fd, const std::string& relative) {
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return Retried([&] { return static_cast<int>(syscall(SYS_openat2, root_fd, relative.c_str(), &how, sizeof how)); });
}

// Errors of openat2 after which the walk decides: a link on the way, a path
// longer than the kernel takes in one piece, or no openat2 to be had.
bool WalkDecides(int error) {
  return error == ELOOP || error == EXDEV || error == ENAMETOOLONG || error == ENOSYS || error == EPERM ||
         error == EINVAL || error == E2BIG || error == EAGAIN;
}

std::string Joined(const std::deque<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

class Walk {
 public:
  Walk(const std::string& root, Descriptor root_fd, std::optional<mode_t> make) : root_(root), make_(make) {
    folders_.push_back(std::move(root_fd));
  }

  int top() const { return folders_.back().get(); }
  bool crossed() const { return crossed_; }
  // The folder reached is the root's own: that of the stores, on no drive.
  bool atRoot() const { return folders_.size() == 1; }
  Descriptor TakeFolder() { return std::move(folders_.back()); }

  // Goes down through the folders named, following links that stay inside.
  int Through(std::deque<std::string> todo) {
    while (!todo.empty()) {
      const std::string part = std::move(todo.front());
      todo.pop_front();
      if (part == "..") {
        if (folders_.size() == 1) return kLeavesRoot;
        folders_.pop_back();
        continue;
      }
      Descriptor entry(Retried([&] { return openat(top(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
      if (!entry.valid() && errno == ENOENT && make_) {
        if (mkdirat(top(), part.c_str(), *make_) != 0 && errno != EEXIST) return errno;
        entry = Descriptor(Retried([&] { return openat(top(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
      }
      if (!entry.valid()) return errno;
      struct stat info{};
      if (fstat(entry.get(), &info) != 0) return errno;
      if (S_ISDIR(info.st_mode)) {
        folders_.push_back(std::move(entry));
      } else if (!S_ISLNK(info.st_mode)) {
        return ENOTDIR;
      } else if (const int error = Follow(entry.get(), "", todo); error != 0) {
        return error;
      }
    }
    return 0;
  }

  // With the entry's own link followed: name becomes the name of what it
  // finally stands for, in the folder on top.
  int Last(std::string& name) {
    for (;;) {
      struct stat info{};
      if (fstatat(top(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode)) return 0;
      std::deque<std::string> todo;
      if (const int error = Follow(top(), name.c_str(), todo); error != 0) return error;
      // A link to the root itself or to a "..": a folder, never a file's place.
      if (todo.empty() || todo.back() == "..") return EISDIR;
      name = std::move(todo.back());
      todo.pop_back();
      if (const int error = Through(std::move(todo)); error != 0) return error;
    }
  }

 private:
  // Puts the names of the link's target before the rest; an absolute target
  // starts again from the root, when it names a place in it.
  int Follow(int folder, const char* name, std::deque<std::string>& todo) {
    crossed_ = true;
    if (++links_ > kMaxLinks) return ELOOP;
    const std::optional<std::string> target = LinkTarget(folder, name);
    if (!target) return errno;
    if (target->empty()) return ENOENT;
    std::deque<std::string> parts;
    if (target->front() == '/') {
      std::optional<std::deque<std::string>> below = BelowRoot(*target);
      if (!below) return kLeavesRoot;
      folders_.resize(1);
      parts = std::move(*below);
    } else {
      parts = Components(*target);
    }
    todo.insert(todo.begin(), parts.begin(), parts.end());
    return 0;
  }

  // The names of an absolute path below the root, the root's own names
  // compared one by one (so "<root>2" is no place in "<root>"), by the
  // root's configured path or by its real one.
  std::optional<std::deque<std::string>> BelowRoot(const std::string& target) {
    if (real_root_.empty()) {
      char buffer[PATH_MAX];
      real_root_ = realpath(root_.c_str(), buffer) != nullptr ? std::string(buffer) : std::string("/");
    }
    for (const std::string* root : {&root_, static_cast<const std::string*>(&real_root_)}) {
      if (root->empty() || root->front() != '/') continue;
      const std::deque<std::string> root_parts = Components(*root);
      std::deque<std::string> parts = Components(target);
      if (parts.size() < root_parts.size() || root_parts.empty()) continue;
      bool inside = true;
      for (std::size_t i = 0; i < root_parts.size() && inside; ++i) inside = parts[i] == root_parts[i];
      if (!inside) continue;
      parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(root_parts.size()));
      return parts;
    }
    return std::nullopt;
  }

  const std::string& root_;
  std::string real_root_;
  std::optional<mode_t> make_;
  std::vector<Descriptor> folders_;  // the root first, the folder reached last
  int links_ = 0;
  bool crossed_ = false;
};

// The folders of a path outside the root, made as they stand.
int MakeFoldersAsTheyStand(const std::string& path, mode_t mode) {
  if (path.empty()) return ENOENT;
  struct stat info{};
  if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (const int error = MakeFoldersAsTheyStand(path.substr(0, slash), mode); error != 0) return error;
  }
  if (mkdir(path.c_str(), mode) == 0 || errno == EEXIST) return 0;
  return errno;
}

// A handle of the root for this thread, kept from one walk to the next: the
// root is trusted as configured, so it is opened again only when another
// root is configured or its path names another folder than the one held
// (the root removed and made anew, or moved away and another put in its
// place): a folder that is no longer the root is never written to.
int RootHandle(const std::string& root, std::optional<mode_t> make) {
  struct Held {
    std::string root;
    Descriptor fd;
    dev_t device = 0;
    ino_t inode = 0;
  };
  thread_local Held held;
  struct stat info{};
  if (held.fd.valid() && held.root == root && stat(root.c_str(), &info) == 0 && info.st_ino == held.inode &&
      info.st_dev == held.device) {
    return held.fd.get();
  }
  held.fd = Descriptor(Retried([&] { return open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
  if (!held.fd.valid() && errno == ENOENT && make && MakeFoldersAsTheyStand(root, *make) == 0) {
    held.fd = Descriptor(Retried([&] { return open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
  }
  held.root = root;
  if (held.fd.valid() && fstat(held.fd.get(), &info) == 0) {
    held.device = info.st_dev;
    held.inode = info.st_ino;
  }
  return held.fd.get();
}

// Where a path of another spelling still leads into the root (a link
// outside it that points in, a ".." past a folder outside): its folders are
// followed one at a time, links outside the root included, up to the first
// folder that lies in the root by its real path; from there the root's own
// walk takes the rest, so a link in the root on the way is met as such.
// Nothing when the path never reaches the root, or a folder on the way is
// missing.
std::optional<std::string> EnteringTheRoot(const std::string& root, const std::string& clean) {
  char buffer[PATH_MAX];
  if (realpath(root.c_str(), buffer) == nullptr) return std::nullopt;
  const std::string real_root = buffer;
  std::deque<std::string> ahead = Components(clean);
  if (ahead.empty()) return std::nullopt;
  const std::string name = std::move(ahead.back());
  ahead.pop_back();
  std::string reached;  // a real folder, "" for "/"
  if (clean.front() != '/') {
    if (getcwd(buffer, sizeof buffer) == nullptr) return std::nullopt;
    reached = buffer;
  }
  const auto in_root = [&] { return reached == real_root || reached.starts_with(real_root + "/"); };
  int links_followed = 0;
  while (!in_root()) {
    if (ahead.empty()) return std::nullopt;
    const std::string part = std::move(ahead.front());
    ahead.pop_front();
    if (part == "..") {
      reached.erase(std::min(reached.size(), reached.rfind('/')));
      continue;
    }
    const std::string next = reached + "/" + part;
    struct stat info{};
    if (lstat(next.c_str(), &info) != 0) return std::nullopt;
    if (S_ISLNK(info.st_mode)) {
      const ssize_t length = readlink(next.c_str(), buffer, sizeof buffer - 1);
      if (length < 0 || ++links_followed > 40) return std::nullopt;
      const std::string target(buffer, static_cast<std::size_t>(length));
      if (target.front() == '/') reached.clear();
      const std::deque<std::string> target_parts = Components(target);
      ahead.insert(ahead.begin(), target_parts.begin(), target_parts.end());
      continue;
    }
    if (!S_ISDIR(info.st_mode)) return std::nullopt;
    reached = next;
  }
  std::string inside = root + reached.substr(real_root.size());
  for (const std::string& part : ahead) inside += "/" + part;
  return inside + "/" + name;
}

// The path as the root's rule must see it: a relative one from the working
// folder, repeated "/" and "." names left out, and one below another
// spelling of the root (its real path, which the program's own path and the
// working folder give when the root is configured through a link; its
// absolute path, when it is configured relative) spelled from the root as
// configured. Otherwise the path is left as it is.
std::string AsTheRootSeesIt(const std::string& root, const std::string& host) {
  if (host.empty()) return host;
  std::string working;
  if (host.front() != '/' || root.front() != '/') {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) != nullptr) working = buffer;
  }
  const auto absolute = [&](const std::string& path) {
    return path.front() == '/' || working.empty() ? path : working + "/" + path;
  };
  const std::string whole = absolute(host);
  std::string clean = whole.front() == '/' ? "" : ".";
  for (const std::string& part : Components(whole)) clean += "/" + part;
  if (clean.empty()) clean = "/";
  if (clean.starts_with(root + "/")) return clean;
  std::vector<std::string> spellings = {absolute(root)};
  if (char buffer[PATH_MAX]; realpath(root.c_str(), buffer) != nullptr) spellings.emplace_back(buffer);
  for (const std::string& spelling : spellings) {
    if (spelling != root && spelling != "/" && clean.starts_with(spelling + "/")) {
      return root + clean.substr(spelling.size());
    }
  }
  return EnteringTheRoot(root, clean).value_or(clean);
}

Place LocateOutside(const std::string& host_path, LastLink last, std::optional<mode_t> make) {
  Place place;
  const std::size_t slash = host_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : host_path.substr(0, slash);
  place.name = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  if (make) {
    if (const int error = MakeFoldersAsTheyStand(folder, *make); error != 0) {
      place.error = error;
      return place;
    }
  }
  place.folder = Descriptor(Retried([&] { return open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
  if (!place.folder.valid()) {
    place.error = errno;
    return place;
  }
  struct stat info{};
  if (last == LastLink::kFollow && fstatat(place.folder.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(info.st_mode)) {
    char buffer[PATH_MAX];
    if (realpath(host_path.c_str(), buffer) != nullptr) {
      Place followed = Locate(buffer, LastLink::kEntry);
      followed.crossed_link = true;
      return followed;
    }
  }
  return place;
}

}  // namespace

Descriptor::~Descriptor() {
  if (fd_ >= 0) close(fd_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

Place Locate(const std::string& host_path, LastLink last, std::optional<mode_t> make) {
  const std::string root = WindowsRootDir();
  if (root.empty() || root == "/") return LocateOutside(WithoutTrailingSlashes(host_path), last, make);
  const std::string host = AsTheRootSeesIt(root, WithoutTrailingSlashes(host_path));
  if (!host.starts_with(root + "/")) return LocateOutside(host, last, make);
  std::deque<std::string> parts = Components(std::string_view(host).substr(root.size() + 1));
  if (parts.empty()) return LocateOutside(root, last, make);

  Place place;
  place.below_root = true;
  std::string name = std::move(parts.back());
  parts.pop_back();
  if (name == "..") {
    place.error = EINVAL;  // a folder's parent is no entry to write
    return place;
  }
  const int root_fd = RootHandle(root, make);
  if (root_fd < 0) {
    place.error = errno;
    return place;
  }

  // Without a link or a ".." on the way the kernel resolves the folder in
  // one call, refusing anything that would leave the root.
  bool plain = !g_beneath_refused.load(std::memory_order_relaxed);
  for (const std::string& part : parts) plain = plain && part != "..";
  if (plain) {
    Descriptor folder(parts.empty() ? fcntl(root_fd, F_DUPFD_CLOEXEC, 0) : OpenBeneath(root_fd, Joined(parts)));
    const int error = folder.valid() ? 0 : errno;
    if (error == ENOSYS) g_beneath_refused.store(true, std::memory_order_relaxed);
    struct stat info{};
    const bool link_in_place = folder.valid() && last == LastLink::kFollow &&
                               fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                               S_ISLNK(info.st_mode);
    if (folder.valid() && !link_in_place) {
      place.folder = std::move(folder);
      place.name = std::move(name);
      return place;
    }
    if (!folder.valid() && !WalkDecides(error) && !(error == ENOENT && make)) {
      place.error = error;
      return place;
    }
  }

  // A path with a folder below the root is a drive's: wherever its links
  // lead, its entry never lands among the root's own files (hives, locks,
  // the restart record), which no Windows path names.
  const bool on_a_drive = !parts.empty();
  Walk walk(root, Descriptor(fcntl(root_fd, F_DUPFD_CLOEXEC, 0)), make);
  int error = walk.Through(std::move(parts));
  if (error == 0 && last == LastLink::kFollow) error = walk.Last(name);
  if (error == 0 && on_a_drive && walk.atRoot()) error = kLeavesRoot;
  place.crossed_link = walk.crossed();
  place.error = error;
  if (error == 0) {
    place.folder = walk.TakeFolder();
    place.name = std::move(name);
  }
  return place;
}

}  // namespace platform::files
