// The formatter's reading of the format text, phase by phase, and its
// buffer entry points.
#include <bvc/formatter.h>

#include <climits>
#include <cstring>

#include "format/format_output.h"

namespace BVC {
namespace detail {
namespace {

// Where a conversion stands while its characters are read.
enum Phase { kFlags = 0, kAfterZero = 1, kWidth = 2, kWidthStar = 3, kPrecision = 4, kAfterSize = 5 };

// Adds a decimal digit to a width or precision, where a negative value means none read so far. The
// result sticks at INT_MAX instead of overflowing: 214748364 followed by 7 gives 2147483647
// exactly, and followed by 8 it is capped.
int addDigit(int value, int digit) {
  if (value < 0) value = 0;
  return value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
}

// Reads and prints one conversion starting behind its "%". Returns the
// character behind the conversion, or null when the conversion is malformed.
const char* runConversion(FormatOutput& out, const char* p, FormatArgs& args) {
  Conversion conv;
  // The phases are compared by their numeric order below, so a new one must be placed in the enum
  // with care.
  int phase = kFlags;
  for (;; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    // The terminating NUL is caught here too, so a format that ends inside a conversion counts as
    // malformed and is not read past its end.
    if (c < 32 || c > 127) return nullptr;
    switch (c) {
      case ' ':
      case '+':
        if (phase != kFlags) return nullptr;
        // A plus wins over a space in whichever order they come.
        if (conv.sign != '+') conv.sign = static_cast<char>(c);
        break;
      case '#':
        if (phase != kFlags) return nullptr;
        conv.alternate = true;
        break;
      case '-':
        if (phase != kFlags) return nullptr;
        conv.left = true;
        break;
      case '0':
        if (phase == kFlags) {
          // Left alignment seen earlier cancels the zero flag. After this zero no more flags are
          // accepted, so "%0-5d" is malformed.
          if (!conv.left) conv.zero_pad = true;
          phase = kAfterZero;
          break;
        }
        [[fallthrough]];
      case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        if (phase <= kWidth) {
          conv.width = addDigit(conv.width, c - '0');
          phase = kWidth;
        } else if (phase == kPrecision) {
          conv.precision = addDigit(conv.precision, c - '0');
        } else {
          return nullptr;
        }
        break;
      case '*':
        if (phase == kFlags || phase == kAfterZero) {
          const int width = va_arg(args.list, int);
          if (width < 0) conv.left = true;
          // INT_MIN has no positive counterpart in an int, so it becomes the largest width.
          conv.width = width == INT_MIN ? INT_MAX : (width < 0 ? -width : width);
          phase = kWidthStar;
        } else if (phase == kPrecision) {
          const int precision = va_arg(args.list, int);
          // A negative precision argument counts as none given.
          conv.precision = precision < 0 ? -1 : precision;
          phase = kAfterSize;
        } else {
          return nullptr;
        }
        break;
      case '.':
        if (phase > kWidthStar) return nullptr;
        // A dot with no digits behind it means precision 0.
        conv.precision = 0;
        phase = kPrecision;
        break;
      case 'h':
      case 'H':
        // A later size letter replaces the size, but h_given and l_given both stay set for the
        // character and text conversions.
        conv.size = ArgSize::k16;
        conv.h_given = true;
        phase = kAfterSize;
        break;
      case 'l':
        conv.size = ArgSize::k32;
        conv.l_given = true;
        phase = kAfterSize;
        break;
      case 'L':
        conv.size = ArgSize::k64;
        phase = kAfterSize;
        break;
      case 'I':
        // The comparison stops at a NUL, so a format ending in "I" is not overread. The step of 2
        // further down lands on the last digit, and the loop's own step leaves it.
        if (std::strncmp(p + 1, "64", 2) == 0) {
          conv.size = ArgSize::k64;
        } else if (std::strncmp(p + 1, "32", 2) == 0) {
          conv.size = ArgSize::k32;
        } else if (std::strncmp(p + 1, "16", 2) == 0) {
          conv.size = ArgSize::k16;
        } else if (p[1] == '8') {
          conv.size = ArgSize::kPlain;
          ++p;
          phase = kAfterSize;
          break;
        } else {
          // The phase stays as it was, so in "%I5d" the 5 is still read as a width.
          break;  // an "I" of no known size is passed over alone
        }
        p += 2;
        phase = kAfterSize;
        break;
      case 'N':
      case 'F':
        phase = kAfterSize;
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        break;  // no floating point: the letter takes no argument
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        convertInteger(out, conv, static_cast<char>(c), args);
        return p + 1;
      case 'p':
        convertPointer(out, conv, args);
        return p + 1;
      case 'c':
      case 'C':
        convertCharacter(out, conv, static_cast<char>(c), args);
        return p + 1;
      case 's':
      case 'S':
        convertText(out, conv, static_cast<char>(c), args);
        return p + 1;
      case 'n':
        // The total also covers characters that wait in the chunk and have not reached the sink.
        if (conv.size == ArgSize::k16) {
          *va_arg(args.list, short*) = static_cast<short>(out.total());
        } else {
          *va_arg(args.list, int*) = out.total();
        }
        return p + 1;
      default:
        return nullptr;
    }
  }
}

void runFormat(FormatOutput& out, const char* format, FormatArgs& args) {
  const char* p = format;
  while (*p != '\0') {
    if (*p != '%') {
      out.put(*p++);
    } else if (p[1] == '%') {
      out.put('%');
      p += 2;
    } else {
      // A conversion prints only at its final letter, so a malformed one has written nothing and
      // its text can be put out from the "%" without doubling. Arguments taken by a "*" are used
      // up all the same.
      const char* next = runConversion(out, p + 1, args);
      if (next == nullptr) {
        out.put(p, std::strlen(p));  // abandoned: the rest comes out as written
        return;
      }
      p = next;
    }
  }
}

// The write position carried from chunk to chunk. When last is set, next never passes it.
struct BufferCursor {
  char* next;
  char* last;  // the place kept for the terminating NUL; null when unbounded
};

// Copies what fits, drops the rest and still reports success, so the final count is that of the
// whole text. The NUL is renewed after each chunk, which keeps the buffer terminated throughout.
int appendToBufferSink(const char* chunk, int count, void* sink_data) {
  auto* cursor = static_cast<BufferCursor*>(sink_data);
  auto taken = static_cast<std::size_t>(count);
  if (cursor->last != nullptr) {
    const auto room = static_cast<std::size_t>(cursor->last - cursor->next);
    if (taken > room) taken = room;
  }
  std::memcpy(cursor->next, chunk, taken);
  cursor->next += taken;
  *cursor->next = '\0';
  return 1;
}

}  // namespace
}  // namespace detail

int formatPrintf(FormatSink sink, void* sink_data, const char* format, va_list args) {
  detail::FormatOutput out(sink, sink_data);
  detail::FormatArgs list;
  // Work on a copy leaves the caller's own list where it was.
  va_copy(list.list, args);
  detail::runFormat(out, format != nullptr ? format : "", list);
  va_end(list.list);
  // The last partial chunk must go out before result() is asked, since the sink may refuse this
  // one too.
  out.flush();
  return out.result();
}

int strFormatV(char* buffer, const char* format, va_list args) {
  *buffer = '\0';
  // No last place means no bound: the caller's buffer must hold the whole text and its NUL.
  detail::BufferCursor cursor{buffer, nullptr};
  return formatPrintf(detail::appendToBufferSink, &cursor, format, args);
}

int strFormat(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int count = strFormatV(buffer, format, args);
  va_end(args);
  return count;
}

int strFormatNV(char* buffer, std::size_t size, const char* format, va_list args) {
  if (buffer == nullptr || size == 0) {
    char none[1];
    // Both ends meet, so the room is 0 and only the NUL is written into the one spare character.
    // The call then just measures the text.
    detail::BufferCursor cursor{none, none};
    return formatPrintf(detail::appendToBufferSink, &cursor, format, args);
  }
  *buffer = '\0';
  // With size 5, "abcdefg" leaves "abcd" and a NUL in the buffer and returns 7, so a result of
  // size or more tells that the text was cut.
  detail::BufferCursor cursor{buffer, buffer + size - 1};
  return formatPrintf(detail::appendToBufferSink, &cursor, format, args);
}

int strFormatN(char* buffer, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int count = strFormatNV(buffer, size, format, args);
  va_end(args);
  return count;
}

}  // namespace BVC
