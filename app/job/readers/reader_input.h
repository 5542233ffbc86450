// The job file under conversion and the character input that every format
// reader takes its text from: a buffer of whole blocks of the file and one
// push-back character. Line ends reach the readers as a single LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Path of the "$$$" copy made for CR-only files; empty when none.
extern std::string gLineEndCopy;

// Opens the job file for the readers. Its line ends are classified by its
// first CR when reading comes to it: followed by LF, or without any CR, the
// file is read as it is; a CR-only file is copied to the "$$$" file with an
// LF written after every CR, and the copy is read. When the copy cannot be
// made, the file's lone CRs are read as LF. False when the file cannot be opened.
bool OpenConversionInput();
bool ConversionInputOpen();
void CloseConversionInput();
// Deletes the "$$$" copy (only a regular file) and forgets its name.
void DeleteLineEndCopy();

// The stretch of input the readers take their characters from, and the
// push-back character. Filled by ReadReaderLine with the next block of the
// file, its line ends already read as single LFs: it holds whole lines and
// may end within one.
struct TReaderLine {
  const char* text;
  std::size_t length;
  std::size_t pos;
  int32_t pushBack;
};
extern TReaderLine gReaderLine;

// Reads the next block of the file into the buffer; empty at the end of the
// file. The read position returns to 0.
void ReadReaderLine();
// c is returned by the next NextReaderChar; one character between two reads
// (0 clears it). When c is the character just before the read position,
// stepping back gives the same characters and keeps the buffer readable in one piece.
inline void UngetReaderChar(int32_t c) {
  TReaderLine& line = gReaderLine;
  if (c != 0 && line.pushBack == 0 && line.pos > 0 && static_cast<unsigned char>(line.text[line.pos - 1]) == c) {
    --line.pos;
    return;
  }
  line.pushBack = c;
}
// Makes the buffer hold a character unless the file has ended; false at the end.
bool FillReaderLine();
// NextReaderChar when the push-back character or the next block is due.
int32_t NextReaderCharSlow();
// The next character (1..255), 0 at the end of the file. Called for every
// character of a job, so the common case stays inline.
inline int32_t NextReaderChar() {
  TReaderLine& line = gReaderLine;
  if (line.pushBack == 0 && line.pos < line.length) return static_cast<unsigned char>(line.text[line.pos++]);
  return NextReaderCharSlow();
}
// The rest of the buffered line (the next block when it is used up) up to
// its LF, taken as read in one piece, for readers that scan whole lines;
// lineEnd tells whether the LF ended it (the LF is taken too and is not part
// of the run); without it the line goes on in the next run. Empty, with
// nothing taken, at the end of the file and while a push-back character is
// due: then NextReaderChar goes on.
inline std::string_view TakeReaderRun(bool& lineEnd) {
  TReaderLine& line = gReaderLine;
  lineEnd = false;
  if (line.pushBack != 0 || (line.pos >= line.length && !FillReaderLine())) return {};
  const char* const from = line.text + line.pos;
  const std::size_t count = line.length - line.pos;
  const auto* const lf = static_cast<const char*>(std::memchr(from, '\n', count));
  lineEnd = lf != nullptr;
  const std::size_t run = lineEnd ? static_cast<std::size_t>(lf - from) : count;
  line.pos += lineEnd ? run + 1 : run;
  return {from, run};
}
// Empties the buffer and the push-back character.
void ResetReaderInput();
