// A file mapped as one view on the platform's Windows files and file
// mappings: the view is filled from the file when it is opened and, with
// write access, written back when it is closed.
#include "image/memory_mapped_file.h"

#include <atomic>

#include "platform/windows_errors.h"

namespace vemrel {
namespace {

// Opening a file copies its whole content into a mapping of the same size, and a BVC::Buffer over
// that mapping serves reads, writes and positions. Closing writes the view back and then releases
// buffer, mapping and file handle in that order. The kOpen flag, set as the last step of opening,
// decides whether there is anything to close. The last error is shared by the whole process, so an
// open of one object replaces what another left there.
constexpr std::uint32_t kErrorFileInvalid = 1006;  // an empty file cannot be mapped

std::atomic<BVC::ErrorCode> g_last_error{0};

}  // namespace

MemoryMappedFile::MemoryMappedFile(const BVC::FileName& name) : Buffer(nullptr, 0, kUseInPlace), name_(name) {
  clearFlags(kOpen | kOwnsBlock | kGrowable);
}

MemoryMappedFile::~MemoryMappedFile() {
  // The streams are detached while the view still exists; the close that follows frees the memory
  // they work on.
  detachStreams();
  close();
}

BVC::ErrorCode MemoryMappedFile::lastError() { return g_last_error; }

bool MemoryMappedFile::fail(BVC::ErrorCode code, std::uint32_t system_error) {
  // The caller has already fetched system_error as an argument, so the cleanup below cannot change
  // the number that is reported. The cleanup is done here because close() returns at once while
  // kOpen is not set.
  g_last_error = BVC::codeWithSystemError(code, system_error);
  mapping_.reset();
  platform::CloseWindowsFile(file_);
  file_ = platform::kNoFile;
  return false;
}

bool MemoryMappedFile::open(std::uint32_t flags) {
  if (isOpen()) return true;
  g_last_error = 0;
  if (name_.isEmpty()) return false;
  const bool write_access = (flags & kWritable) != 0;
  file_ = platform::OpenWindowsFile(name_.text(), write_access, platform::FileCreation::kOpenExisting);
  if (file_ == platform::kNoFile) return fail(kCannotOpenFile, platform::LastError());
  const std::int64_t size = platform::WindowsFileSize(file_);
  if (size < 0) return fail(kCannotCreateMapping, platform::LastError());
  // 4294967295 bytes is the largest size accepted; one more would not fit the 32-bit size of the
  // view.
  if (size == 0 || size > UINT32_MAX) return fail(kCannotCreateMapping, kErrorFileInvalid);
  const auto bytes = static_cast<std::uint32_t>(size);
  // The mapping is created from a size alone, without the file handle. That is why the content is
  // read into it below and has to be written back by close().
  mapping_ = platform::FileMapping::Create("", bytes);
  if (mapping_ == nullptr) return fail(kCannotCreateMapping, platform::LastError());
  if (platform::SeekWindowsFile(file_, 0, 0) != 0 ||
      platform::ReadWindowsFile(file_, mapping_->View(), bytes) != size) {
    return fail(kCannotMapView, platform::LastError());
  }
  view_ = std::make_unique<BVC::Buffer>(mapping_->View(), bytes, kUseInPlace);
  write_access_ = write_access;
  setFlags(kOpen | flags);
  return true;
}

void MemoryMappedFile::close() {
  if (!isOpen()) return;
  // The write-back comes before the resets, since view() and viewSize() give null and 0 once view_
  // is gone.
  if (write_access_ && platform::SeekWindowsFile(file_, 0, 0) == 0) {
    platform::WriteWindowsFile(file_, view(), viewSize());
  }
  view_.reset();
  mapping_.reset();
  platform::CloseWindowsFile(file_);
  file_ = platform::kNoFile;
  clearFlags(kOpen);
}

const std::uint8_t* MemoryMappedFile::view() const {
  return view_ != nullptr ? reinterpret_cast<const std::uint8_t*>(view_->data()) : nullptr;
}

std::uint8_t* MemoryMappedFile::view() {
  return view_ != nullptr ? reinterpret_cast<std::uint8_t*>(view_->data()) : nullptr;
}

std::uint32_t MemoryMappedFile::viewSize() const { return view_ != nullptr ? view_->capacity() : 0; }

// Positions are -1 while closed, whereas read and write report 0 bytes.
std::int64_t MemoryMappedFile::tell() { return view_ != nullptr ? view_->tell() : -1; }
std::int64_t MemoryMappedFile::tellWrite() { return view_ != nullptr ? view_->tellWrite() : -1; }

std::int64_t MemoryMappedFile::seek(std::int64_t offset, int origin) {
  return view_ != nullptr ? view_->seek(offset, origin) : -1;
}

std::int64_t MemoryMappedFile::seekWrite(std::int64_t offset, int origin) {
  return view_ != nullptr ? view_->seekWrite(offset, origin) : -1;
}

std::uint32_t MemoryMappedFile::read(void* buffer, std::uint32_t count) {
  return view_ != nullptr ? view_->read(buffer, count) : 0;
}

std::uint32_t MemoryMappedFile::write(const void* buffer, std::uint32_t count) {
  if (view_ == nullptr || !write_access_) return 0;
  return view_->write(buffer, count);
}

}  // namespace vemrel
