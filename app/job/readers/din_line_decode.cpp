// Decoding of DIN/ISO lines: the raw line tidied into the program line in one
// pass, and the value of every word.
#include "job/readers/din_line_decode.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "core/base/number_text.h"
#include "job/readers/job_numbers.h"
#include "job/readers/reader_input.h"

namespace {

constexpr std::size_t kBatchLines = 4096;
// Room for the largest line (the listing is cut at kDinListingSize; the
// program line, cut at kDinLineSize, has a word per character at most) is
// left in a batch before each line is read.
constexpr std::size_t kLineTextMax = kDinListingSize;
constexpr std::size_t kLineWordsMax = kDinLineSize;
constexpr std::size_t kBatchText = 160 * 1024;
constexpr std::size_t kBatchWords = 24 * 1024;

constexpr std::size_t kValueChars = 19;

// What a character of a raw line is to the program line.
enum TCharClass : uint8_t { ccPlain, ccLetter, ccBlank, ccMark };
constexpr std::array<TCharClass, 256> kCharClasses = [] {
  std::array<TCharClass, 256> classes{};
  for (int c = 'A'; c <= 'Z'; ++c) classes[static_cast<std::size_t>(c)] = ccLetter;
  for (int c = 'a'; c <= 'z'; ++c) classes[static_cast<std::size_t>(c)] = ccLetter;
  for (const char c : {' ', '\t'}) classes[static_cast<unsigned char>(c)] = ccBlank;
  for (const char c : {'(', ';', '$', '%'}) classes[static_cast<unsigned char>(c)] = ccMark;
  return classes;
}();

bool IsValueChar(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ','; }

// The value characters after the letter at pos, at most kValueChars, where
// the first comma stands among them (npos: none), and whether a digit is
// among them.
struct TValueText {
  std::string_view text;
  std::size_t comma = std::string_view::npos;
  bool digit = false;
};

// The value is at most a few characters: plain loops cost less than search calls.
TValueText ValueText(std::string_view line, std::size_t pos) {
  const std::size_t first = pos + 1;
  const std::size_t end = std::min(line.size(), first + kValueChars);
  TValueText value;
  std::size_t i = first;
  for (; i < end && IsValueChar(line[i]); ++i) {
    value.digit = value.digit || IsDigit(line[i]);
    if (line[i] == ',' && value.comma == std::string_view::npos) value.comma = i - first;
  }
  value.text = line.substr(first, i - first);
  return value;
}

bool HasOffSuffix(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '.' && text[i + 1] == '1') return true;
  }
  return false;
}

// As a whole number: "M70.1", the off form of M70, is -70.
int32_t IntValueOfText(std::string_view text) {
  const int64_t value = ParseInteger(text);
  const int64_t signedValue = HasOffSuffix(text) ? -value : value;
  return static_cast<int32_t>(std::min<int64_t>(signedValue, std::numeric_limits<int32_t>::max()));
}

// A decimal comma reads as the point.
double RealValueOfText(const TValueText& value) {
  if (value.comma == std::string_view::npos) return ParseJobReal(value.text);
  char chars[kValueChars];
  std::copy(value.text.begin(), value.text.end(), chars);
  chars[value.comma] = '.';
  return ParseJobReal(std::string_view(chars, value.text.size()));
}

// Nearly every word is a sign and digits with at most one point among them,
// at most nine before it and kExactRealDigits in all, ending within
// kValueChars. Its values come from the one scan, as DecodeDinWordInFull
// gives them; false, with the values unset, for any other word.
bool ReadPlainWord(std::string_view line, std::size_t pos, TDinWordValue& word) {
  constexpr int kMaxWholeDigits = 9;  // no overflow, no saturation
  const std::size_t first = pos + 1;
  const std::size_t end = std::min(line.size(), first + kValueChars);
  std::size_t i = first;
  const bool negative = i < end && line[i] == '-';
  if (i < end && (line[i] == '+' || line[i] == '-')) ++i;
  uint64_t mantissa = 0;
  int wholeDigits = 0;
  for (; i < end && IsDigit(line[i]); ++i, ++wholeDigits) mantissa = mantissa * 10 + static_cast<uint64_t>(line[i] - '0');
  const auto whole = static_cast<int64_t>(mantissa);
  int fraction = 0;
  bool offSuffix = false;
  if (i < end && line[i] == '.') {
    ++i;
    offSuffix = i < end && line[i] == '1';
    for (; i < end && IsDigit(line[i]); ++i, ++fraction) mantissa = mantissa * 10 + static_cast<uint64_t>(line[i] - '0');
  }
  const int digits = wholeDigits + fraction;
  const bool wordEnds = i == line.size() || !IsValueChar(line[i]);
  if (digits == 0 || wholeDigits > kMaxWholeDigits || digits > kExactRealDigits || !wordEnds) return false;
  word.digit = true;
  const int64_t signedWhole = negative ? -whole : whole;
  word.intValue = static_cast<int32_t>(offSuffix ? -signedWhole : signedWhole);
  word.realValue = ExactJobReal(mantissa, fraction, negative);
  return true;
}

// One raw line on its way into the program line: comments in parentheses
// dropped, at most kDinLineSize of the characters left, cut at ';', else at
// '$', upper case without blanks or tabs (X 10 reads as X10). All raw
// characters go to the listing, up to its size.
struct TLineTidy {
  bool inComment = false;
  bool cutAtSemicolon = false;
  std::size_t taken = 0;  // characters outside comments, blanks included
  std::size_t dollarAt = std::string::npos;
  std::size_t percentAt = std::string::npos;
  std::size_t size = 0;
  std::size_t listingSize = 0;
  char chars[kDinLineSize];
  char* listing;  // room for kDinListingSize in the batch text
};

void TakeLineChars(std::string_view chars, TLineTidy& tidy) {
  const std::size_t listed = std::min(chars.size(), kDinListingSize - tidy.listingSize);
  if (listed != 0) std::memcpy(tidy.listing + tidy.listingSize, chars.data(), listed);
  tidy.listingSize += listed;
  if (tidy.cutAtSemicolon) return;
  // The state in locals: the character stores could alias it, and the
  // compiler would reload it for every character.
  bool inComment = tidy.inComment;
  std::size_t taken = tidy.taken;
  std::size_t size = tidy.size;
  char* const out = tidy.chars;
  for (const char raw : chars) {
    if (inComment) {
      inComment = raw != ')';
      continue;
    }
    const TCharClass charClass = kCharClasses[static_cast<unsigned char>(raw)];
    if (charClass == ccMark && raw == '(') {
      inComment = true;
      continue;
    }
    if (taken == static_cast<std::size_t>(kDinLineSize)) continue;
    ++taken;
    switch (charClass) {
      case ccPlain:
        break;
      case ccLetter:
        out[size++] = static_cast<char>(raw & ~0x20);
        continue;
      case ccBlank:
        continue;
      case ccMark:
        if (raw == ';') {
          tidy.cutAtSemicolon = true;
          break;
        }
        if (raw == '$' && tidy.dollarAt == std::string::npos) tidy.dollarAt = size;
        if (raw == '%' && tidy.percentAt == std::string::npos) tidy.percentAt = size;
        break;
    }
    if (raw == ';') break;  // the cut: the rest of the line is gone
    out[size++] = raw;
  }
  tidy.inComment = inComment;
  tidy.taken = taken;
  tidy.size = size;
}

// Without a ';' a '$' cuts the program line.
void FinishLine(TLineTidy& tidy) {
  if (!tidy.cutAtSemicolon && tidy.dollarAt != std::string::npos) tidy.size = tidy.dollarAt;
}

// Reads the raw characters of the next line up to its LF; false when the
// input has ended before any.
bool ReadRawLine(TLineTidy& tidy, bool& lineFeed) {
  bool anyChar = false;
  lineFeed = false;
  while (!lineFeed) {
    // The buffered line in one piece; one character at a time only where
    // the push-back character or the next line is due.
    const std::string_view run = TakeReaderRun(lineFeed);
    if (!run.empty() || lineFeed) {
      anyChar = true;
      TakeLineChars(run, tidy);
      continue;
    }
    const int32_t c = NextReaderChar();
    if (c == 0) break;
    anyChar = true;
    if (c == '\n') {
      lineFeed = true;
      break;
    }
    const char ch = static_cast<char>(c);
    TakeLineChars(std::string_view(&ch, 1), tidy);
  }
  return anyChar;
}

// The next line into batch; false when the input has ended.
bool DecodeLine(TDinLineBatch& batch) {
  TLineTidy tidy;
  tidy.listing = batch.text.data() + batch.textSize;
  bool lineFeed = false;
  if (!ReadRawLine(tidy, lineFeed)) return false;
  FinishLine(tidy);

  // Record and words are written where they stay: a copy of one made field
  // by field would read back stores of different sizes, which waits until
  // they have reached the cache.
  TDinLineRecord& record = batch.lines.emplace_back();
  record.textAt = static_cast<uint32_t>(batch.textSize);
  record.listingSize = static_cast<uint16_t>(tidy.listingSize);
  record.wordsAt = static_cast<uint32_t>(batch.words.size());
  record.lineFeed = lineFeed;
  record.programStart = tidy.percentAt < tidy.size;
  record.firstWord.fill(kDinNoWord);
  batch.textSize += tidy.listingSize;

  const std::string_view line(tidy.chars, tidy.size);
  for (std::size_t pos = 0; pos < line.size(); ++pos) {
    if (line[pos] < 'A' || line[pos] > 'Z') continue;
    const auto index = static_cast<uint8_t>(batch.words.size() - record.wordsAt);
    uint8_t& first = record.firstWord[static_cast<std::size_t>(line[pos] - 'A')];
    if (first == kDinNoWord) first = index;
    DecodeDinWord(line, pos, batch.words.emplace_back());
  }
  record.wordCount = static_cast<uint16_t>(batch.words.size() - record.wordsAt);
  return true;
}

}  // namespace

void DecodeDinWordInFull(std::string_view line, std::size_t pos, TDinWordValue& word) {
  const TValueText value = ValueText(line, pos);
  word.letter = line[pos];
  word.digit = value.digit;
  word.intValue = IntValueOfText(value.text);
  word.realValue = RealValueOfText(value);
}

void DecodeDinWord(std::string_view line, std::size_t pos, TDinWordValue& word) {
  word.letter = line[pos];
  if (!ReadPlainWord(line, pos, word)) DecodeDinWordInFull(line, pos, word);
}

TDinLineBatch::TDinLineBatch() {
  text.resize(kBatchText);
  lines.reserve(kBatchLines);
  words.reserve(kBatchWords);
}

void DecodeDinLines(TDinLineBatch& batch) {
  batch.textSize = 0;
  batch.lines.clear();
  batch.words.clear();
  batch.inputEnded = false;
  while (batch.lines.size() < kBatchLines && batch.text.size() - batch.textSize >= kLineTextMax &&
         batch.words.capacity() - batch.words.size() >= kLineWordsMax) {
    if (!DecodeLine(batch)) {
      batch.inputEnded = true;
      return;
    }
  }
}
