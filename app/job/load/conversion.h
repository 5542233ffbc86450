// Conversion of the job file into the element lists: the data formats, the
// reader pair of the format, the flags the readers set, the start of a
// conversion and its continuation for large files.
#pragma once

#include <cstdint>

#include "job/model/job_element.h"

// Parameter SP.
enum TDataFormat : int32_t {
  dfHpgl = 0,
  dfDrill1 = 1,
  dfDrill2 = 2,
  dfDinIso = 3,
  dfMultiCam3D = 4,
  dfMultiCam2D = 5,
  dfIselNcp = 6,
  dfPostScript = 7,
  dfDxf = 8,  // no reader of its own: read as HPGL, like every higher number
};

// A format reader: init prepares its state; next appends zero or more
// elements through the builder and returns 0 at the end of the input.
using TReaderInit = void (*)();
using TReaderNext = int32_t (*)();
extern TReaderInit gReaderInit;
extern TReaderNext gReaderNext;

// Installs the reader pair of a format 0..7 (formats 0 and from 8 on are the
// HPGL reader already). A format without a reader converts nothing.
void RegisterFileReader(int32_t format, TReaderInit init, TReaderNext next);

// Set by a reader after a fatal error: the loader drops the job. A reader
// error that lets the conversion go on (DIN/ISO error 45) leaves it clear.
extern uint8_t gConvertAbort;
extern uint8_t gReaderAtEnd;   // set by a reader that read the whole file
// Running number of the source statement, written to the NC listing and
// stored in each element appended.
extern int32_t gSourceLine;
// Chord length for breaking circles and arcs into lines, in file units.
extern double gArcChord;

// Resets extents, builder, lists and reader input and selects the reader
// pair by the data format; sets MA to 3 for DIN/ISO. Returns 0.
int32_t StartConversion();

// True while a conversion stopped early still has file left to read.
bool ConversionContinues();
// Converts up to 3756 further elements of a conversion stopped early;
// returns the first element appended to the main list, or nullptr.
TJobElement* ConvertAhead();

// Elements between two progress reports, and the portion of ConvertAhead.
inline constexpr int32_t kConvertPortion = 3756;
