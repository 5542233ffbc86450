// Reading language files: lines in pieces, section lines and entry lines.
#include "core/base/texts/language_file.h"

#include <algorithm>
#include <limits>

#include "core/base/texts/built_in_texts.h"
#include "platform/cp1252.h"

namespace {

// Turns the bytes of a language file into section names and text entries. ReadSectionNames and
// ReadSection each run their own TLanguageFileLines, which hands out lines in pieces of limited
// size; SectionName and ParseEntryLine judge each piece as a line of its own. Lng bytes pass
// through unchanged, while the 16-bit units of Lng2 become UTF-8 in one reused buffer, so a line
// and the views cut from it hold only until the next call of Next.
constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kLineFeed = 0x000A;
constexpr char16_t kCarriageReturn = 0x000D;
constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Example: 0x20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The value of the digits at the start of text; an index or table number too
// large for any table stays too large instead of wrapping.
int32_t DigitsValue(std::string_view digits) {
  // The limit is 214748363; times ten plus 9 that is 2147483639, which still fits int32_t.
  constexpr int32_t kLimit = std::numeric_limits<int32_t>::max() / 10 - 1;
  int32_t value = 0;
  for (char c : digits) {
    if (!IsDigit(c)) break;
    value = std::min(value * 10 + (c - '0'), kLimit);
  }
  return value;
}

// The number of one word of an entry line; nullopt when the word holds none.
std::optional<int32_t> WordNumber(TLanguageFileKind kind, std::string_view word) {
  // Lng wants a digit at the front, Lng2 skips to the first digit: "T12" is 12 in Lng2 and no
  // number in Lng.
  if (kind == TLanguageFileKind::Lng) {
    if (word.empty() || !IsDigit(word.front())) return std::nullopt;
    return DigitsValue(word);
  }
  const auto digit = std::find_if(word.begin(), word.end(), IsDigit);
  if (digit == word.end()) return std::nullopt;
  return DigitsValue(word.substr(static_cast<std::size_t>(digit - word.begin())));
}

}  // namespace

// size_ and all positions count bytes for Lng and 16-bit units for Lng2, where an odd last byte is
// left out.
TLanguageFileLines::TLanguageFileLines(TLanguageFileKind kind, std::string_view bytes)
    : kind_(kind), bytes_(bytes), size_(kind == TLanguageFileKind::Lng ? bytes.size() : bytes.size() / 2) {
  // Left in place, the mark would stand before a '[' on the first line and hide that section.
  if (kind_ == TLanguageFileKind::Lng2 && size_ > 0 && Unit(0) == kByteOrderMark) pos_ = 1;
}

char16_t TLanguageFileLines::Unit(std::size_t index) const {
  const auto low = static_cast<unsigned char>(bytes_[2 * index]);
  const auto high = static_cast<unsigned char>(bytes_[2 * index + 1]);
  return static_cast<char16_t>(low | (high << 8));
}

void TLanguageFileLines::StartLine() {
  std::size_t end = pos_;
  if (kind_ == TLanguageFileKind::Lng) {
    const std::size_t feed = bytes_.find('\n', pos_);
    end = feed == std::string_view::npos ? size_ : feed;
    nextLine_ = end == size_ ? size_ : end + 1;
    // On an empty line end equals pos_, and the character before it is not part of this line.
    if (end > pos_ && bytes_[end - 1] == '\r') --end;
  } else {
    while (end < size_ && Unit(end) != kLineFeed) ++end;
    nextLine_ = end == size_ ? size_ : end + 1;
    if (end > pos_ && Unit(end - 1) == kCarriageReturn) --end;
  }
  contentEnd_ = end;
  inLine_ = true;
}

bool TLanguageFileLines::Next(std::string_view& line) {
  if (!inLine_) {
    if (pos_ >= size_) return false;
    StartLine();
  }
  const std::size_t pieceSize = kind_ == TLanguageFileKind::Lng ? kLngPieceChars : kLng2PieceUnits;
  const std::size_t start = pos_;
  const std::size_t end = std::min(contentEnd_, start + pieceSize);
  pos_ = end;
  // The line break is skipped once the content is used up, so a line of exactly pieceSize
  // characters gives no empty extra piece.
  if (pos_ >= contentEnd_) {
    pos_ = nextLine_;
    inLine_ = false;
  }
  if (kind_ == TLanguageFileKind::Lng) {
    line = bytes_.substr(start, end - start);
    // A NUL cuts the piece; pos_ has already moved on, so the rest of the piece is dropped.
    line = line.substr(0, line.find('\0'));
    return true;
  }
  utf8_.clear();
  for (std::size_t i = start; i < end; ++i) {
    const char16_t unit = Unit(i);
    if (unit == 0) break;
    char32_t code = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < end && Unit(i + 1) >= 0xDC00 && Unit(i + 1) <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (Unit(i + 1) - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      code = kReplacementCharacter;
    }
    AppendUtf8(utf8_, code);
  }
  line = utf8_;
  return true;
}

std::optional<std::string_view> SectionName(std::string_view line) {
  if (line.empty() || line.front() != '[') return std::nullopt;
  const std::string_view rest = line.substr(1);
  const std::size_t close = rest.find(']');
  // Without a ']' the name ends at the first space, or else at the line's end.
  return rest.substr(0, close != std::string_view::npos ? close : rest.find(' '));
}

std::optional<TLanguageEntry> ParseEntryLine(TLanguageFileKind kind, std::string_view line) {
  std::size_t at = 0;
  if (kind == TLanguageFileKind::Lng) {
    while (at < line.size() && IsBlank(line[at])) ++at;
  }
  // In Lng2 a leading blank leaves this word empty, and the line gives no entry.
  const std::size_t tableEnd = std::find_if(line.begin() + at, line.end(), IsBlank) - line.begin();
  const auto table = WordNumber(kind, line.substr(at, tableEnd - at));
  if (!table || tableEnd == line.size()) return std::nullopt;

  at = tableEnd;
  while (at < line.size() && IsBlank(line[at])) ++at;
  // A quote ends the index as well, so 12 34"Text" gives table 12, index 34.
  const std::size_t indexEnd =
      std::find_if(line.begin() + at, line.end(), [](char c) { return IsBlank(c) || c == '"'; }) - line.begin();
  const auto index = WordNumber(kind, line.substr(at, indexEnd - at));
  if (!index) return std::nullopt;

  const std::size_t open = line.find('"', indexEnd);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = line.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return TLanguageEntry{*table, *index, line.substr(open + 1, close - open - 1)};
}

std::vector<std::string> ReadSectionNames(TLanguageFileKind kind, std::string_view bytes, std::size_t limit) {
  std::vector<std::string> names;
  TLanguageFileLines lines(kind, bytes);
  std::string_view line;
  while (names.size() < limit && lines.Next(line)) {
    const auto name = SectionName(line);
    if (!name) continue;
    names.push_back(kind == TLanguageFileKind::Lng ? platform::Cp1252ToUtf8(*name) : std::string(*name));
  }
  return names;
}

void ReadSection(TLanguageFileKind kind, std::string_view bytes, int32_t section, const TLanguageEntrySink& store) {
  // Section -1 would equal the counter's start and take the lines before the first section.
  if (section < 0) return;
  TLanguageFileLines lines(kind, bytes);
  std::string_view line;
  for (int32_t counter = -1; counter != section;) {
    if (!lines.Next(line)) return;
    if (SectionName(line)) ++counter;
  }
  while (lines.Next(line) && !SectionName(line)) {
    const auto entry = ParseEntryLine(kind, line);
    // The table must be checked before it is used to look up kUiTextMaxIndex below.
    if (!entry || entry->table < kFirstLoadableTable || entry->table >= kUiTextTableCount) continue;
    if (entry->index > kUiTextMaxIndex[entry->table]) continue;
    store(*entry);
  }
}
