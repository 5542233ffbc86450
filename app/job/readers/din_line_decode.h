// The DIN/ISO reader's lines as read from the input and made ready for their
// execution: the raw line for the listing and the words of the program line
// (comments cut, upper case, no blanks) with their values, and where each
// letter's first word stands. Decoding depends on nothing but the
// characters, so that it can run ahead of the execution on another thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "job/readers/din_reader_state.h"

// A letter without a word in the program line.
inline constexpr uint8_t kDinNoWord = 0xFF;
static_assert(kDinLineSize <= kDinNoWord, "every word of a program line has an index");

// A word of the program line: a letter and the value characters after it.
struct TDinWordValue {
  char letter;
  // A digit follows the letter. A word without one ("X[1.75*#<scale>]",
  // "Y#1") is a syntax error, not a zero.
  bool digit;
  int32_t intValue;  // as a whole number ("M70.1", the off form of M70, is -70)
  double realValue;  // a decimal comma reads as the point
};

struct TDinLineRecord {
  uint32_t textAt;  // the raw line in the batch text
  uint16_t listingSize;
  uint32_t wordsAt;  // the line's words, in the order they stand
  uint16_t wordCount;
  bool lineFeed;      // ended by an LF: a last line without one is not listed
  bool programStart;  // a '%' in the program line
  std::array<uint8_t, 26> firstWord;  // index of each letter's first word; kDinNoWord: none
};

// Lines decoded in one go. Its storage is reserved when it is made, so that
// decoding never allocates (a helper thread has nobody to report to).
struct TDinLineBatch {
  TDinLineBatch();
  // The raw lines one after the other, in the first textSize characters:
  // each is written there as it is read.
  std::vector<char> text;
  std::size_t textSize = 0;
  std::vector<TDinLineRecord> lines;
  std::vector<TDinWordValue> words;
  bool inputEnded = false;  // no line follows this batch's last one

  std::size_t Count() const { return lines.size(); }

  std::string_view Listing(const TDinLineRecord& line) const { return {text.data() + line.textAt, line.listingSize}; }
  const TDinWordValue* Words(const TDinLineRecord& line) const { return words.data() + line.wordsAt; }
};

// The letter and values of the word whose letter is at pos of a program line.
// DecodeDinWord reads the plain words (nearly all) in one scan, and any other
// as DecodeDinWordInFull does; both give the same.
void DecodeDinWord(std::string_view line, std::size_t pos, TDinWordValue& word);
void DecodeDinWordInFull(std::string_view line, std::size_t pos, TDinWordValue& word);

// Empties batch and decodes the next lines of the reader input into it,
// until it is full or the input has ended.
void DecodeDinLines(TDinLineBatch& batch);
