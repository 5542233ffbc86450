// The program's own path and case-insensitive access to the files beside it.
#include "platform/program_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <string_view>

#include "base/ascii_case.h"
#include "files/root_walk.h"
#include "files/write_gateway.h"
#include "platform/cp1252.h"
#include "platform/folder_listings.h"

namespace platform {
namespace {

std::mutex g_program_path_mutex;
// Made on first use and never destroyed (base/lock_wait.cpp, GivenUp).
std::string& ProgramPathOverride() {
  static auto* const made = new std::string;
  return *made;
}

using base::AsciiUpper;
using base::EqualsIgnoringAsciiCase;

// Offset of the last path component (0 when path has no '/').
std::size_t LastComponentStart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string WithLastComponentUpper(std::string path) {
  for (std::size_t i = LastComponentStart(path); i < path.size(); ++i) path[i] = AsciiUpper(path[i]);
  return path;
}

std::string ReadOwnExecutablePath() {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The file of the mapping that holds address, as the system names it: its
// whole path, however the loader was given it. Empty when none is found.
std::string MappedFileOf(uintptr_t address) {
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return {};
  std::string found;
  char line[4096 + 128];
  while (found.empty() && std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long start = 0;
    unsigned long end = 0;
    int path_at = 0;
    // start-end perms offset device inode path
    if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &path_at) < 2 || path_at == 0) continue;
    if (address < start || address >= end || line[path_at] != '/') continue;
    found = line + path_at;
    while (!found.empty() && found.back() == '\n') found.pop_back();
  }
  std::fclose(maps);
  return found;
}

}  // namespace

std::string ProgramPath() {
  {
    std::lock_guard lock(g_program_path_mutex);
    if (!ProgramPathOverride().empty()) return WithLastComponentUpper(ProgramPathOverride());
  }
  static const std::string real_path = WithLastComponentUpper(ReadOwnExecutablePath());
  return real_path;
}

std::string ModulePathOf(const void* address) {
  struct Search {
    uintptr_t address;
    std::string path;
    bool found = false;
  } search{reinterpret_cast<uintptr_t>(address), {}};
  dl_iterate_phdr(
      [](dl_phdr_info* module, size_t, void* data) {
        auto* wanted = static_cast<Search*>(data);
        for (int i = 0; i < module->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = module->dlpi_phdr[i];
          const uintptr_t start = module->dlpi_addr + segment.p_vaddr;
          if (segment.p_type == PT_LOAD && wanted->address >= start && wanted->address < start + segment.p_memsz) {
            wanted->path = module->dlpi_name != nullptr ? module->dlpi_name : "";
            wanted->found = true;
            return 1;
          }
        }
        return 0;
      },
      &search);
  if (!search.found) return {};
  // The program itself is listed without a name.
  if (search.path.empty()) return ProgramPath();
  // A library loaded by a relative name (dlopen("./x.so"), a relative
  // LD_LIBRARY_PATH) is listed as the loader was given it, which names
  // another file once the working folder changes: its whole path, as
  // GetModuleFileName gives it, is the mapping's.
  if (search.path.front() != '/') {
    if (std::string whole = MappedFileOf(search.address); !whole.empty()) return whole;
  }
  return search.path;
}

std::string ProgramDir() {
  const std::string path = ProgramPath();
  const std::size_t start = LastComponentStart(path);
  return start == 0 ? std::string("./") : path.substr(0, start);
}

void SetProgramPath(const std::string& path) {
  std::lock_guard lock(g_program_path_mutex);
  ProgramPathOverride() = path;
}

std::optional<std::string> FindFileNoCase(const std::string& path) {
  const std::size_t name_start = LastComponentStart(path);
  const std::string_view name = std::string_view(path).substr(name_start);
  if (name.empty()) return std::nullopt;

  struct stat info{};
  if (lstat(path.c_str(), &info) == 0) return path;

  const std::string prefix = path.substr(0, name_start);
  if (const auto listed = FindInFolderListing(prefix, std::string(name))) {
    if (listed->empty()) return std::nullopt;
    return prefix + *listed;
  }
  DIR* dir = opendir(prefix.empty() ? "." : prefix.c_str());
  if (dir == nullptr) return std::nullopt;
  // Of several names that differ only in case, the byte-wise smallest wins,
  // so the choice does not depend on the order the directory lists them in.
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (EqualsIgnoringAsciiCase(candidate, name) && (!best || candidate < *best)) {
      best = std::string(candidate);
    }
  }
  closedir(dir);
  if (!best) return std::nullopt;
  return prefix + *best;
}

std::string ResolveFileName(const std::string& path) {
  if (auto found = FindFileNoCase(path)) return *found;
  return WithLastComponentUpper(path);
}

bool FileExistsNoCase(const std::string& path) {
  const auto found = FindFileNoCase(path);
  if (!found) return false;
  // stat follows a link, so a link counts only when it ends at a regular file.
  struct stat info{};
  return stat(found->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::FILE* OpenFile(const std::string& path, const char* mode) { return OpenFileAsNamed(ResolveFileName(path), mode); }

std::FILE* OpenFileAsNamed(const std::string& path, const char* mode) {
  if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return nullptr;
  std::string binary_mode;
  bool update = false;
  bool exclusive = false;
  for (const char* c = mode; *c != '\0'; ++c) {
    if (*c == 't') continue;
    binary_mode += *c;
    update = update || *c == '+';
    exclusive = exclusive || *c == 'x';
  }
  int fd = -1;
  if (mode[0] == 'r' && !update) {
    do {
      fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
  } else {
    // Writes go through the gateway: under the Windows root never out of it
    // through a link, and never into a file another name shares.
    int flags = update ? O_RDWR : O_WRONLY;
    if (mode[0] == 'w') flags |= O_CREAT | O_TRUNC;
    if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
    if (exclusive) flags |= O_EXCL;
    const int error = files::OpenToWrite(files::Locate(path, files::LastLink::kFollow), flags, 0666, fd);
    if (error != 0) errno = error;
  }
  if (fd < 0) return nullptr;
  std::erase(binary_mode, 'x');
  std::FILE* file = fdopen(fd, binary_mode.c_str());
  if (file == nullptr) close(fd);
  return file;
}

namespace {

// False with errno set to error, true for 0.
bool Succeeded(int error) {
  if (error == 0) return true;
  errno = error;
  return false;
}

}  // namespace

bool ReplaceFileBytes(const std::string& path, const std::string& temporary_path, std::string_view bytes) {
  const std::string target = ResolveFileName(path);
  const std::string temporary = ResolveFileName(temporary_path);
  const std::size_t folder_end = LastComponentStart(target);
  // The temporary is renamed over the file: a name in another folder would
  // not be the one written.
  if (LastComponentStart(temporary) != folder_end || temporary.compare(0, folder_end, target, 0, folder_end) != 0) {
    return Succeeded(EXDEV);
  }
  files::ReplaceOptions options;
  // A file that itself bears the temporary's name (an editor's "X.$$$") is
  // no stale temporary: it is the file saved.
  if (temporary != target) options.stale_temporary_name = temporary.substr(folder_end);
  return Succeeded(files::ReplaceWithBytes(files::Locate(target, files::LastLink::kEntry), bytes, options));
}

bool DeleteFileEntry(const std::string& path) {
  // A folder is refused by the removal itself (EISDIR).
  return Succeeded(files::RemoveEntry(files::Locate(path, files::LastLink::kEntry)));
}

bool RenameFileEntry(const std::string& from, const std::string& to) {
  const files::Place target = files::Locate(to, files::LastLink::kEntry);
  struct stat info{};
  if (files::StatusOf(target, info) == 0 && S_ISDIR(info.st_mode)) return Succeeded(EISDIR);
  return Succeeded(files::MoveEntry(files::Locate(from, files::LastLink::kEntry), target, true));
}

namespace {

// A refusal is said once for each name: a trace opens its file for every record.
void SayLogRefused(const std::string& path, int error) {
  static std::mutex said_mutex;
  static std::set<std::string> said;
  std::lock_guard lock(said_mutex);
  if (!said.insert(path).second) return;
  std::fprintf(stderr, "%s: no file of the program's log lies there (%s); it is neither followed nor opened, and "
               "the log is not written there\n", path.c_str(), error == EISDIR ? "a folder" : "a link, a FIFO or a device");
}

}  // namespace

std::FILE* OpenLogFile(const std::string& path, bool append) {
  const std::string found = ResolveFileName(path);
  int fd = -1;
  const int error = files::OpenLogToWrite(files::Locate(found, files::LastLink::kEntry), append, fd);
  if (error != 0) {
    if (error == EACCES || error == EISDIR || error == ENXIO || error == ELOOP) SayLogRefused(found, error);
    errno = error;
    return nullptr;
  }
  std::FILE* file = fdopen(fd, append ? "ab" : "wb");
  if (file == nullptr) close(fd);
  return file;
}

std::optional<std::uint64_t> LogFileSize(const std::string& path) {
  const files::Place place = files::Locate(ResolveFileName(path), files::LastLink::kEntry);
  struct stat info{};
  if (files::StatusOf(place, info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

namespace {

// What lies at the program's file, found is its name as ResolveFileName
// gives it; a link removed there, or anything else found, said on standard
// error.
files::OwnEntry SettledAt(const std::string& found, int* fd, files::LinkAtOwnFile link) {
  const files::Place place = files::Locate(found, files::LastLink::kEntry);
  const files::OwnEntry entry = files::SettleOwnFile(place, fd, link);
  if (entry == files::OwnEntry::kLinkRemoved) {
    std::fprintf(stderr, "%s: a link lay in place of the program's file; it was removed, not followed\n",
                 found.c_str());
  } else if (entry == files::OwnEntry::kRefused) {
    std::fprintf(stderr, "%s: no file of the program's own lies there (a link, a folder, a device, "
                 "or a way out of the Windows root); it is neither read nor followed, and left as it is\n",
                 found.c_str());
  }
  return entry;
}

files::OwnEntry SettledOwnFile(const std::string& path, files::LinkAtOwnFile link = files::LinkAtOwnFile::kRefuse) {
  return SettledAt(ResolveFileName(path), nullptr, link);
}

// The same, but missing at once, without the walk to the folder, where
// nothing lies at the name the settle judges. That is the name
// ResolveFileName gives: a folder that may be searched but not listed, or a
// run's listing that has not seen the entry yet, leaves the upper-case name
// to look at; an entry that cannot be looked at (a folder that may not be
// searched) is the settle's to say.
files::OwnEntry SettledOwnFileIfAny(const std::string& path, int* fd, files::LinkAtOwnFile link) {
  const std::string found = ResolveFileName(path);
  struct stat info{};
  if (lstat(found.c_str(), &info) != 0 && errno == ENOENT) return files::OwnEntry::kMissing;
  return SettledAt(found, fd, link);
}

}  // namespace

std::FILE* OpenOwnFile(const std::string& path) {
  int fd = -1;
  if (SettledOwnFileIfAny(path, &fd, files::LinkAtOwnFile::kRefuse) != files::OwnEntry::kOwnFile) {
    errno = ENOENT;
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

std::optional<std::string> ReadOwnFile(const std::string& path, std::size_t longest) {
  std::FILE* file = OpenOwnFile(path);
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  std::size_t got = 0;
  while (bytes.size() <= longest && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (bytes.size() > longest) {
    std::fprintf(stderr, "%s: longer than any file of the program's (%zu bytes); it is not read\n",
                 ResolveFileName(path).c_str(), longest);
    return std::nullopt;
  }
  if (failed) return std::nullopt;
  return bytes;
}

bool OwnFileExists(const std::string& path) { return SettledOwnFile(path) == files::OwnEntry::kOwnFile; }

bool DeleteOwnFile(const std::string& path) {
  switch (SettledOwnFile(path, files::LinkAtOwnFile::kRemove)) {
    case files::OwnEntry::kOwnFile: return DeleteFileEntry(ResolveFileName(path));
    case files::OwnEntry::kLinkRemoved: return true;
    case files::OwnEntry::kMissing: return Succeeded(ENOENT);
    case files::OwnEntry::kRefused: break;
  }
  return Succeeded(EACCES);
}

void RemoveLinkAtOwnFile(const std::string& path) {
  // A run of these shares one listing of the folder.
  SettledOwnFileIfAny(path, nullptr, files::LinkAtOwnFile::kRemove);
}

bool RenameOwnFile(const std::string& from, const std::string& to) {
  // A link at from (a temporary's name) goes, and is never renamed into place.
  if (SettledOwnFile(from, files::LinkAtOwnFile::kRemove) != files::OwnEntry::kOwnFile) return Succeeded(ENOENT);
  // The new name is one the program reads: a link or anything else that is
  // no file there stays, refused, and so does the file at from.
  if (SettledOwnFile(to) == files::OwnEntry::kRefused) return Succeeded(EACCES);
  return RenameFileEntry(ResolveFileName(from), ResolveFileName(to));
}

OwnFileRefusal OwnFileRefusalAt(const std::string& path) {
  const std::string found = ResolveFileName(path);
  const files::Place place = files::Locate(found, files::LastLink::kEntry);
  if (!place.ok()) {
    if (place.error == ENOENT) return OwnFileRefusal::kNone;
    return place.error == files::kLeavesRoot || place.error == ELOOP ? OwnFileRefusal::kWayOutOfRoot
                                                                      : OwnFileRefusal::kNotReadable;
  }
  struct stat info{};
  if (fstatat(place.folder.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? OwnFileRefusal::kNone : OwnFileRefusal::kNotReadable;
  }
  if (S_ISLNK(info.st_mode)) return OwnFileRefusal::kSymbolicLink;
  if (S_ISDIR(info.st_mode)) return OwnFileRefusal::kFolder;
  if (S_ISFIFO(info.st_mode)) return OwnFileRefusal::kFifo;
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return OwnFileRefusal::kDevice;
  if (!S_ISREG(info.st_mode)) return OwnFileRefusal::kSocket;
  // Opened as a read would open it, never waiting: what took the file's
  // place meanwhile is no file to read either.
  const int fd = openat(place.folder.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? OwnFileRefusal::kNone : OwnFileRefusal::kNotReadable;
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  return regular ? OwnFileRefusal::kNone : OwnFileRefusal::kNotReadable;
}

const char* OwnFileRefusalPhrase(OwnFileRefusal refusal) {
  switch (refusal) {
    case OwnFileRefusal::kNone: break;
    case OwnFileRefusal::kSymbolicLink: return "an ihrer Stelle liegt eine symbolische Verkn\xFCpfung";
    case OwnFileRefusal::kFolder: return "an ihrer Stelle liegt ein Ordner";
    case OwnFileRefusal::kFifo: return "an ihrer Stelle liegt eine benannte Pipe (FIFO)";
    case OwnFileRefusal::kDevice: return "an ihrer Stelle liegt ein Ger\xE4t";
    case OwnFileRefusal::kSocket: return "an ihrer Stelle liegt ein Socket";
    case OwnFileRefusal::kWayOutOfRoot:
      return "der Weg zu ihrem Ordner f\xFChrt \xFC" "ber eine Verkn\xFCpfung aus dem Windows-Ordner hinaus";
    case OwnFileRefusal::kNotReadable: return "das Programm darf sie nicht lesen";
  }
  return "";
}

std::string OwnFileRefusalSentence(const std::string& path, OwnFileRefusal refusal) {
  return "Die Datei " + Utf8ToCp1252(path) + " kann nicht gelesen werden: " + OwnFileRefusalPhrase(refusal) + ".";
}

std::string FirstOwnFileRefusal(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const std::string found = ResolveFileName(path);
    if (const OwnFileRefusal refusal = OwnFileRefusalAt(found); refusal != OwnFileRefusal::kNone) {
      return OwnFileRefusalSentence(found, refusal);
    }
  }
  return {};
}

}  // namespace platform
