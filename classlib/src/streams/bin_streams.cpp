// Binary streams: values as their bytes, texts with their length in front.
#include <bvc/bin_streams.h>
#include <bvc/text_functions.h>

#include <algorithm>
#include <cstring>

namespace BVC {
namespace {

// String reads below this length need no heap block.
constexpr std::size_t kStringPieceBytes = 4080;

}  // namespace

OBinStream::OBinStream(FileBase* device) { attach(device, true); }

void OBinStream::attach(FileBase* device, bool attach) {
  OStream::attach(device, attach);
  if (this->device() != nullptr) this->device()->setTextMode(false);
}

OBinStream& OBinStream::writeBytes(const void* bytes, std::uint32_t count) {
  // OStream::write takes a count of 0 as "up to the NUL": nothing to write here.
  if (count != 0 && write(bytes, count) != count) setState(kFail);
  return *this;
}

OBinStream& OBinStream::writeString(const char* text, std::uint32_t length) {
  writeBytes(&length, 4);
  return writeBytes(text, length);
}

OBinStream& OBinStream::operator<<(const char* text) {
  return writeString(text, static_cast<std::uint32_t>(strLength(text)));
}

IBinStream::IBinStream(FileBase* device) { attach(device, true); }

void IBinStream::attach(FileBase* device, bool attach) {
  IStream::attach(device, attach);
  if (this->device() != nullptr) this->device()->setTextMode(false);
}

IBinStream& IBinStream::readBytes(void* value, std::uint32_t count) {
  if (bad()) return *this;
  const std::uint32_t got = read(value, count);
  if (got != count) {
    std::memset(value, 0, count);
    setState(kFail);
  }
  return *this;
}

IBinStream& IBinStream::operator>>(String& text) {
  std::uint32_t length = 0;
  readBytes(&length, 4);
  text.clear();
  if (failed()) return *this;
  if (length > kMaxStringBytes) {
    setState(kFail);
    return *this;
  }
  char piece[kStringPieceBytes];
  bool ended = false;  // a NUL ends the text; the bytes after it are read all the same
  for (std::size_t left = length; left > 0;) {
    const auto want = static_cast<std::uint32_t>(std::min(left, sizeof piece));
    const std::uint32_t got = read(piece, want);
    if (!ended) {
      const std::size_t text_bytes = strLengthN(piece, got);
      text.appendText(piece, static_cast<std::int32_t>(text_bytes));
      ended = text_bytes < got;
    }
    left -= got;
    if (got < want) {
      setState(kFail);
      break;
    }
  }
  return *this;
}

}  // namespace BVC
