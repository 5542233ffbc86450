// File and TempFile on the platform's Windows file calls: opening with the
// library's modes, text-mode line ends, and the operations on whole files.
#include <bvc/file.h>

#include <cstdio>
#include <cstring>

#include "platform/file_version.h"
#include "platform/windows_errors.h"
#include "platform/windows_files.h"

namespace BVC {
namespace {

// A File joins a device with a name and an optional parent directory, and turns both into a full
// path for each platform call. Reading or writing opens a closed file on demand, and the flags
// carry the mode between calls. Text mode drops CRs on reading and writes each LF as CR LF.
// Queries such as size() and time() use the open handle or else a short-lived one. TempFile adds a
// generated name and removes its file when destroyed.
constexpr std::uint32_t kInitialFlags = FileBase::kReadable | FileBase::kPositionable;
// Text-mode writes are turned into CR LF lines in pieces of this size.
constexpr std::size_t kTextPieceBytes = 128;

// Either a drive letter or a leading backslash is enough: "C:a.txt" and "\a.txt" count as
// absolute, "docs\a.txt" does not.
bool isAbsolute(const FileName& name) {
  return (name.length() >= 2 && name[1] == ':') || (name.length() >= 1 && name[0] == '\\');
}

// A handle of the file's own for one query, without creating anything.
class QueryHandle {
 public:
  // An empty path never reaches the platform and leaves the handle invalid, so callers check
  // valid() first.
  QueryHandle(const FileName& path, bool write, platform::FileCreation creation)
      : handle_(path.isEmpty() ? platform::kNoFile : platform::OpenWindowsFile(path.text(), write, creation)) {}
  ~QueryHandle() { platform::CloseWindowsFile(handle_); }
  QueryHandle(const QueryHandle&) = delete;
  QueryHandle& operator=(const QueryHandle&) = delete;
  int get() const { return handle_; }
  bool valid() const { return handle_ != platform::kNoFile; }

 private:
  int handle_;
};

// Drops every CR of a text-mode read; returns the bytes left.
std::uint32_t withoutCarriageReturns(char* bytes, std::uint32_t count) {
  // Works in place, as kept never passes i: the 4 bytes of "a\r\nb" become the 3 bytes of "a\nb".
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (bytes[i] != '\r') bytes[kept++] = bytes[i];
  }
  return kept;
}

}  // namespace

File::File(const FileName& name, const FileObj* parent) : FileBase(kInitialFlags), FileObj(name, parent) {}
// The copy takes neither the handle nor the mode flags of the other file.
File::File(const File& other) : FileBase(kInitialFlags), FileObj(other) {}

File& File::operator=(const File& other) {
  FileObj::operator=(other);
  return *this;
}

File::~File() {
  detachStreams();
  close();
}

bool File::open(std::uint32_t mode) {
  // A file that is already open keeps its handle and mode; the new mode is ignored.
  if (handle_ != platform::kNoFile) return true;
  const FileName full = fullPath();
  if (full.isEmpty()) return false;
  FileName directory(full);
  // The directory is created before the file is opened, also for reading, and a failure here fails
  // the open.
  if (!directory.popLastComponent().isEmpty() && !Directory(directory).create(true)) return false;
  setFlags(mode);
  if ((flags() & kCreate) != 0) setFlags(kWritable);
  // Tested on the flags and not on the mode, so kWritable set earlier or implied by kCreate counts
  // too.
  const bool write = (flags() & kWritable) != 0;
  // kCreate starts with an empty file, writing alone keeps existing contents or makes a missing
  // file, and reading needs the file to exist.
  const auto creation = (flags() & kCreate) != 0 ? platform::FileCreation::kCreateAlways
                        : write                   ? platform::FileCreation::kOpenAlways
                                                  : platform::FileCreation::kOpenExisting;
  handle_ = platform::OpenWindowsFile(full.text(), write, creation);
  if (handle_ == platform::kNoFile) return false;
  setFlags(kOpen);
  return true;
}

void File::close() {
  platform::CloseWindowsFile(handle_);
  handle_ = platform::kNoFile;
  // open() adds its mode to the flags that are left. If kWritable or kCreate stayed set, the
  // open(0) of a later read() would open for writing or empty the file. Text mode is kept for the
  // next open.
  clearFlags(kOpen | kWritable | kCreate);
}

std::int64_t File::tell() {
  if (handle_ == platform::kNoFile) return 0;
  // Asks the platform directly, because seek(0, kFromCurrent) would rewind the file.
  return platform::SeekWindowsFile(handle_, 0, kFromCurrent);
}

std::int64_t File::seek(std::int64_t offset, int origin) {
  if (handle_ == platform::kNoFile) return 0;
  if (offset == 0 && origin == kFromCurrent) origin = kFromStart;  // the library's rewind
  return platform::SeekWindowsFile(handle_, offset, origin);
}

std::uint32_t File::read(void* buffer, std::uint32_t count) {
  if (handle_ == platform::kNoFile && !open(0)) return 0;
  auto* bytes = static_cast<char*>(buffer);
  for (;;) {
    const std::int64_t got = platform::ReadWindowsFile(handle_, bytes, count);
    // End of file and a failed read both give 0.
    if (got <= 0) return 0;
    if ((flags() & kTextMode) == 0) return static_cast<std::uint32_t>(got);
    // A piece of nothing but CRs is no end of the file: read on.
    const std::uint32_t kept = withoutCarriageReturns(bytes, static_cast<std::uint32_t>(got));
    if (kept > 0) return kept;
  }
}

std::uint32_t File::write(const void* buffer, std::uint32_t count) {
  if (count == 0) return 0;
  // Writing to a closed file replaces its contents, because of kCreate. To keep them, open it with
  // kWritable alone first.
  if (handle_ == platform::kNoFile && !open(kCreate | kWritable)) return 0;
  const auto* bytes = static_cast<const char*>(buffer);
  if ((flags() & kTextMode) == 0) {
    const std::int64_t written = platform::WriteWindowsFile(handle_, bytes, count);
    return written > 0 ? static_cast<std::uint32_t>(written) : 0;
  }
  // One NUL at the end of a text is neither written nor counted in the result.
  if (bytes[count - 1] == '\0') --count;
  std::uint32_t done = 0;
  while (done < count) {
    char piece[kTextPieceBytes];
    std::size_t length = 0;
    std::uint32_t taken = done;
    while (taken < count) {
      const bool line_feed = bytes[taken] == '\n';
      // An LF needs room for two bytes, so a CR LF pair is never split. With 127 bytes in the
      // piece, an LF waits for the next one.
      if (length + (line_feed ? 2 : 1) > sizeof piece) break;
      if (line_feed) piece[length++] = '\r';
      piece[length++] = bytes[taken++];
    }
    const std::int64_t written = platform::WriteWindowsFile(handle_, piece, static_cast<std::uint32_t>(length));
    if (written != static_cast<std::int64_t>(length)) return done + (written > 0 ? static_cast<std::uint32_t>(written) : 0);
    // Progress is counted in the caller's bytes, without the added CRs: "a\nb" puts 4 bytes in the
    // file and returns 3.
    done = taken;
  }
  return done;
}

bool File::remove() {
  // Closed first, since a handle still open can keep Windows from deleting the file.
  close();
  const FileName full = fullPath();
  return !full.isEmpty() && platform::DeleteWindowsFile(full.text());
}

// A relative name is placed in the parent directory if there is one. An empty result means that no
// absolute path could be made, and rename() then fails.
FileName File::renamedPath(const FileName& new_name) const {
  FileName target = isAbsolute(new_name) || parent() == nullptr ? new_name : parent()->fullPath() + new_name;
  return target.makeAbsolute(nullptr) ? target : FileName();
}

bool File::rename(const FileName& new_name, bool replace) {
  const FileName target = renamedPath(new_name);
  if (target.isEmpty()) return false;
  const FileName full = fullPath();
  if (full.isEmpty() || !platform::MoveWindowsFile(full.text(), target.text(), replace)) return false;
  // Name and parent change only after the move has succeeded, so a failed rename leaves the object
  // on the old file. An absolute name already holds the whole path, so the parent is dropped.
  setName(new_name);
  if (isAbsolute(new_name)) setParent(nullptr);
  return true;
}

bool File::renameInto(const FileObj& directory, bool replace) {
  // Keeps only the last part of the name; rename() then deals with the parent.
  return rename(directory.fullPath() + name().fileNamePart(), replace);
}

// This object goes on naming the source. The target's directory is created first if needed.
bool File::copy(const FileName& target, bool overwrite) {
  FileName full_target(target);
  if (!full_target.makeAbsolute(nullptr)) return false;
  FileName directory(full_target);
  if (!directory.popLastComponent().isEmpty() && !Directory(directory).create(true)) return false;
  const FileName full = fullPath();
  // The platform call takes the opposite sense, whether to fail on an existing target, hence the
  // negation.
  return !full.isEmpty() && platform::CopyWindowsFile(full.text(), full_target.text(), !overwrite);
}

bool File::copyInto(const FileObj& directory, bool overwrite) {
  return copy(directory.fullPath() + name().fileNamePart(), overwrite);
}

// Returns 0 for an empty file and also for one that cannot be opened.
std::uint32_t File::size() {
  if (handle_ != platform::kNoFile) return static_cast<std::uint32_t>(platform::WindowsFileSize(handle_));
  const QueryHandle query(fullPath(), false, platform::FileCreation::kOpenExisting);
  return query.valid() ? static_cast<std::uint32_t>(platform::WindowsFileSize(query.get())) : 0;
}

std::uint64_t File::time() {
  if (handle_ != platform::kNoFile) return platform::WindowsFileWriteTime(handle_);
  const QueryHandle query(fullPath(), false, platform::FileCreation::kOpenExisting);
  return query.valid() ? platform::WindowsFileWriteTime(query.get()) : 0;
}

// Uses a handle of its own with write access, as the file may be closed or open just for reading.
bool File::setTime(std::uint64_t write_time, std::uint64_t access_time) {
  const QueryHandle query(fullPath(), true, platform::FileCreation::kOpenAlways);
  return query.valid() && platform::SetWindowsFileTimes(query.get(), write_time, access_time);
}

// A mode of -1 only queries. With any other mode the kWritable bit decides: without it the file
// becomes read-only, so 0 sets the attribute. Returns 0 on failure.
std::uint32_t File::attributes(std::int32_t mode) {
  const FileName full = fullPath();
  if (full.isEmpty()) return 0;
  std::uint32_t found = platform::WindowsFileAttributes(full.text());
  if (found == platform::kInvalidFileAttributes) return 0;
  if (mode == -1) return found;
  const bool read_only = (static_cast<std::uint32_t>(mode) & kWritable) == 0;
  if (!platform::SetWindowsFileReadOnly(full.text(), read_only)) return 0;
  // Worked out from the attributes read before the change, without asking the platform again.
  return read_only ? found | platform::kFileAttributeReadOnly : found & ~platform::kFileAttributeReadOnly;
}

bool File::canOpen(std::uint32_t mode) {
  if (!exists()) return false;
  if (handle_ != platform::kNoFile) return (flags() & kWritable) != 0;
  // Tries a real open; the temporary closes its handle again at the end of the statement.
  return QueryHandle(fullPath(), (mode & kWritable) != 0, platform::FileCreation::kOpenExisting).valid();
}

std::uint16_t File::version() {
  const FileName full = fullPath();
  const auto parts = full.isEmpty() ? std::nullopt : platform::FileVersionOf(full.text());
  if (!parts) return 0;
  return static_cast<std::uint16_t>(((*parts)[0] & 0xF) << 12 | ((*parts)[1] & 0xF) << 8 | ((*parts)[2] & 0xF) << 4 |
                                    ((*parts)[3] & 0xF));
}

// The top digit is the major number, the middle two are the minor, and the last becomes a letter
// unless it is 0: 0x1234 gives "1.23d" and 0x1230 gives "1.23".
String File::versionText(std::uint16_t version) {
  static constexpr char kLetters[] = " abcdefghijklmno";
  char text[16];
  std::snprintf(text, sizeof text, "%d.%02x", version >> 12, (version >> 4) & 0xFF);
  text[5] = '\0';
  if ((version & 0xF) != 0) {
    text[4] = kLetters[version & 0xF];
    text[5] = '\0';
  }
  return String(text);
}

// A given name is used as it is, and nothing is created yet. Without one, the platform creates a
// file at once in the directory, or in the current one. If that fails, the name stays empty.
TempFile::TempFile(const char* name, const Directory* directory) : File(FileName(name), directory) {
  if (name != nullptr && name[0] != '\0') return;
  std::string path;
  const FileName folder = directory != nullptr ? directory->fullPath() : FileName(".");
  const std::uint32_t number = platform::CreateTempWindowsFile(folder.text(), "BV_", path);
  if (number == 0) return;
  if (directory != nullptr) {
    // Sixteen bytes hold even the longest name: 3 for the prefix, up to 8 hex digits, 4 for the
    // ending and the NUL. The name must match the one the platform chose, such as BV_001A.TMP for
    // number 0x1A.
    char file_name[16];
    std::snprintf(file_name, sizeof file_name, "BV_%04X.TMP", number);
    setName(FileName(file_name));
  } else {
    setParent(nullptr);
    setName(FileName(path.c_str()));
  }
}

TempFile::~TempFile() {
  // Files with a given name are removed too. An empty name means that no file was made.
  if (!name().isEmpty()) remove();
}

}  // namespace BVC
