// Conversions between UTF-16, Windows-1252 and UTF-8, and letter case.
#include "utf16_text.h"

#include "platform/cp1252.h"

namespace retrax {
namespace {

// Surrogate pairs count as one character of the supplementary planes.
template <typename Emit>
void forEachCodePoint(std::u16string_view text, Emit emit) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    // The bounds check comes before the read of the next unit, so a high surrogate at the very end
    // of the text is passed on alone. An unpaired half reaches emit unchanged, and each caller
    // decides what to make of it.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    emit(unit);
  }
}

}  // namespace

std::string narrowText(std::u16string_view text) {
  std::string narrow;
  forEachCodePoint(text, [&narrow](char32_t c) {
    const int byte = platform::Cp1252Byte(c);
    // A surrogate pair arrives as one code point and adds one byte, so the result is never longer
    // than the UTF-16 text.
    narrow += byte >= 0 ? static_cast<char>(byte) : '?';
  });
  return narrow;
}

std::u16string widenText(std::string_view text) {
  std::u16string wide;
  // Without the unsigned step, bytes from 0x80 up would turn negative where char is signed.
  for (const char c : text) wide += static_cast<char16_t>(platform::Cp1252CodePoint(static_cast<unsigned char>(c)));
  return wide;
}

std::string utf8Text(std::u16string_view text) {
  std::string utf8;
  forEachCodePoint(text, [&utf8](char32_t c) {
    // This must happen before the length is chosen: UTF-8 has no valid form for surrogates, and
    // the three-byte branch would otherwise encode one.
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;  // a lone surrogate
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // For example U+20AC becomes E2 82 AC.
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (c >> 18));
      utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  });
  return utf8;
}

std::u16string asciiLower(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return lower;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // The loop indexes b by a's length, so unequal lengths have to leave first.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace retrax
