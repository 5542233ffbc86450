// String: construction, copy on write, assignment, appending and comparison.
#include <bvc/char_class.h>
#include <bvc/string.h>
#include <bvc/text_functions.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace BVC {

String::String() : buf_(new StringBuf()) {}

String::String(const char* text) : buf_(new StringBuf(text, -1)) {}

String::String(const char* text, std::int32_t count) : buf_(new StringBuf(text, count)) {}

String::String(const char* first, const char* last)
    : buf_(new StringBuf(first, first != nullptr ? static_cast<std::int32_t>(last - first) : 0)) {}

bool String::pointsIntoBuffer(const char* text) const {
  // Compared as integers: the text usually belongs to another block entirely.
  const auto at = reinterpret_cast<std::uintptr_t>(text);
  const auto begin = reinterpret_cast<std::uintptr_t>(buf_->text());
  return at >= begin && at <= begin + buf_->capacity();
}

StringBuf& String::detach(std::uint32_t min_capacity) {
  if (buf_->referenceCount() == 1) {
    buf_->reserve(min_capacity);
  } else {
    buf_.reset(new StringBuf(*buf_, min_capacity));
  }
  buf_->forgetHash();
  return *buf_;
}

String& String::assign(const String& other, int copy_flag) {
  if (copy_flag == -1) {
    buf_ = other.buf_;
  } else {
    buf_.reset(new StringBuf(*other.buf_, 0));
  }
  return *this;
}

String& String::assignText(const char* text, std::int32_t count) {
  if (text != nullptr && pointsIntoBuffer(text)) {
    const String copy(text, count);
    return assignText(copy.text(), count);
  }
  const std::size_t wanted = count < 0 ? strLength(text) : static_cast<std::size_t>(count);
  StringBuf& buf = detach(static_cast<std::uint32_t>(wanted));
  char* block = buf.writableText();
  strCopyN(block, text, wanted);
  block[wanted] = '\0';
  buf.setLength(-1);
  return *this;
}

String& String::append(const String& other, std::int32_t count) {
  return appendText(other.text(), count < 0 ? static_cast<std::int32_t>(other.length()) : count);
}

String& String::appendText(const char* text, std::int32_t count) {
  if (text != nullptr && pointsIntoBuffer(text)) {
    const String copy(text, count);
    return appendText(copy.text(), count);
  }
  const std::size_t wanted = count < 0 ? strLength(text) : static_cast<std::size_t>(count);
  StringBuf& buf = detach(static_cast<std::uint32_t>(length() + wanted));
  buf.appendBytes(text, static_cast<std::uint32_t>(strLengthN(text, wanted)));
  return *this;
}

String& String::appendChars(char c, std::uint32_t n) {
  // Reserving once gives the capacity that appending one by one would end with.
  detach(length() + n);
  const char one[2] = {c, '\0'};
  for (std::uint32_t i = 0; i < n; ++i) appendText(one, 1);
  return *this;
}

void String::setLength(std::int32_t n) { detach(n > 0 ? static_cast<std::uint32_t>(n) : 0).setLength(n); }

void String::reserve(std::uint32_t n) { detach(n); }

void String::shrink() { detach().shrink(); }

void String::clear() { detach().clear(); }

namespace {

// strCompare for two texts known to hold no NUL inside their lengths: the
// first difference within the shorter length plus its NUL decides. Compared a
// word at a time; every byte read lies within both blocks.
int compareNulFreeTexts(const char* a, const char* b, std::uint32_t count) {
  std::uint32_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= count; i += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) {
        i += static_cast<std::uint32_t>(std::countr_zero(x ^ y)) / 8;
        return signedChar(a[i]) - signedChar(b[i]);
      }
    }
  }
  for (; i < count; ++i) {
    if (a[i] != b[i]) return signedChar(a[i]) - signedChar(b[i]);
  }
  return 0;
}

int compareStrings(const StringBuf& a, const StringBuf& b) {
  if (a.mayHoldNul() || b.mayHoldNul()) return strCompare(a.text(), b.text());
  return compareNulFreeTexts(a.text(), b.text(), std::min(a.length(), b.length()) + 1);
}

}  // namespace

bool String::equals(const String& other) const {
  const std::uint32_t a = buf_->cachedHash();
  const std::uint32_t b = other.buf_->cachedHash();
  if ((a & b) != 0 && a != b) return false;
  return buf_.get() == other.buf_.get() || compareStrings(*buf_, *other.buf_) == 0;
}

bool String::less(const String& other) const { return compareStrings(*buf_, *other.buf_) < 0; }

String String::uniqueCopy() const {
  // The copy's block is made for it directly: an empty String made first
  // would allocate a block only to drop it.
  return String(OwnBlock{}, new StringBuf(*buf_, 0));
}

bool operator==(const String& a, const String& b) { return a.equals(b); }
bool operator==(const String& a, const char* b) { return strCompare(a.text(), b) == 0; }
bool operator<(const String& a, const String& b) { return a.less(b); }

}  // namespace BVC
