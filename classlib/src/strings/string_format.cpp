// Formatting into Strings, and the texts of numbers.
#include <bvc/formatter.h>
#include <bvc/string.h>

#include <algorithm>
#include <cstring>

namespace BVC {
namespace {

// Grows the block as far as the output needs. An output shorter than one
// chunk arrives in one call and gets exactly its size; longer ones double,
// so they do not reallocate for every chunk. The block is cut to the final
// length afterwards either way.
int appendToStringSink(const char* chunk, int count, void* sink_data) {
  auto& buf = *static_cast<StringBuf*>(sink_data);
  const std::uint32_t old_length = buf.length();
  const std::uint32_t needed = old_length + static_cast<std::uint32_t>(count);
  if (needed > buf.capacity()) buf.reserve(std::max(needed, buf.capacity() * 2));
  buf.setLength(static_cast<std::int32_t>(needed));
  std::memcpy(buf.writableText() + old_length, chunk, static_cast<std::size_t>(count));
  return 1;
}

}  // namespace

// Formats into a fresh block, so that arguments taken from this String's own
// text stay valid while they are read.
String& String::formatV(const char* format, va_list args) {
  _Counter<StringBuf> fresh(new StringBuf());
  formatPrintf(appendToStringSink, fresh.get(), format, args);
  fresh->shrink();
  buf_ = fresh;
  return *this;
}

String& String::format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatV(format, args);
  va_end(args);
  return *this;
}

String formatStringV(const char* format, va_list args) {
  String result;
  result.formatV(format, args);
  return result;
}

String formatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  String result = formatStringV(format, args);
  va_end(args);
  return result;
}

String intToString(std::int32_t value) { return formatString("%d", value); }
String hexToString(std::uint32_t value) { return formatString("%x", value); }
String int64ToString(std::int64_t value) { return formatString("%Ld", static_cast<long long>(value)); }
String hex64ToString(std::uint64_t value) { return formatString("%Lx", static_cast<unsigned long long>(value)); }

}  // namespace BVC
