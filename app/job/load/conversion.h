// Conversion of the job file into the element lists: the reader pair of the
// data format (job/model/data_format.h), the start of a conversion and its
// continuation for large files. What the readers and the lists share while it
// runs is in job/model/conversion_state.h.
#pragma once

#include <cstdint>

#include "job/model/job_element.h"

// A format reader: init prepares its state; next appends zero or more
// elements through the builder and returns 0 at the end of the input.
using TReaderInit = void (*)();
using TReaderNext = int32_t (*)();
extern TReaderInit gReaderInit;
extern TReaderNext gReaderNext;

// Installs the reader pair of a format 0..7 (formats 0 and from 8 on are the
// HPGL reader already); job/job_install.cpp installs the others. A format
// without a reader converts nothing.
void RegisterFileReader(int32_t format, TReaderInit init, TReaderNext next);

// Resets extents, builder, lists and reader input and selects the reader
// pair by the data format; sets MA to 3 for DIN/ISO. Returns 0.
int32_t StartConversion();

// True while a conversion stopped early still has file left to read.
bool ConversionContinues();
// True when the conversion ended at an error before the end of the file (a
// large file's rest converted while the job ran): the lists hold the job
// only up to the line that could not be read.
bool ConversionCutShort();
// Converts up to 3756 further elements of a conversion stopped early;
// returns the first element appended to the main list, or nullptr.
TJobElement* ConvertAhead();

// Elements between two progress reports, and the portion of ConvertAhead.
inline constexpr int32_t kConvertPortion = 3756;
