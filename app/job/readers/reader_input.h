// The job file under conversion and the character input that every format
// reader takes its text from: a line buffer of up to 999 characters and one
// push-back character. Line ends reach the readers as a single LF.
#pragma once

#include <cstdint>
#include <string>

// Path of the "$$$" copy made for CR-only or LF-only files; empty when none.
extern std::string gLineEndCopy;

// Classifies the line ends of gJobFile by its first CR and, unless they are
// CR LF, copies it to the "$$$" file with an LF written after every CR.
// 1: read the job file itself; 0: read the copy.
int32_t FixLineEnds();
// FixLineEnds, then opens the job file or its copy for the readers. When the
// copy cannot be made, the job file itself is read and a CR-only file's lone
// CRs are read as LF. False when nothing could be opened.
bool OpenConversionInput();
bool ConversionInputOpen();
void CloseConversionInput();
// Deletes the "$$$" copy (only a regular file) and forgets its name.
void DeleteLineEndCopy();

// Reads the next line (at most 999 characters, with its LF) into the line
// buffer; empty at the end of the file. The read position returns to 0.
void ReadReaderLine();
// c is returned by the next NextReaderChar (a second call overwrites it; 0 clears it).
void UngetReaderChar(int32_t c);
// The next character (1..255), 0 at the end of the file.
int32_t NextReaderChar();
// Empties the line buffer and the push-back character.
void ResetReaderInput();
