// What every device inherits unless it has positions or a handle of its own.
#include <bvc/file_base.h>

namespace BVC {

bool FileBase::open(std::uint32_t mode) {
  flags_ |= mode | kOpen;
  return true;
}

void FileBase::close() { flags_ &= ~kOpen; }
std::int64_t FileBase::tell() { return 0; }
std::int64_t FileBase::tellWrite() { return 0; }
std::int64_t FileBase::seek(std::int64_t, int) { return 0; }
std::int64_t FileBase::seekWrite(std::int64_t, int) { return 0; }

bool FileBase::copyFrom(FileBase& source) {
  source.seek(0, kFromCurrent);
  char piece[kCopyPieceBytes];
  for (std::uint32_t count; (count = source.read(piece, sizeof piece)) != 0;) {
    if (write(piece, count) != count) return false;
  }
  return true;
}

bool FileBase::copyTo(FileBase& target) { return target.copyFrom(*this); }

}  // namespace BVC
