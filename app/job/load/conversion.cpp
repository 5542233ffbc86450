// Start and continuation of a conversion, and the reader pair of each format.
#include "job/load/conversion.h"

#include "core/base/param_table.h"
#include "core/params/units.h"
#include "job/load/job_loader.h"
#include "job/load/param_change.h"
#include "job/model/chord_fill.h"
#include "job/model/conversion_state.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/model/file_units.h"
#include "job/model/job_extents.h"
#include "job/model/job_lists.h"
#include "job/readers/hpgl_reader.h"
#include "job/readers/nc_listing.h"
#include "job/readers/reader_input.h"

// Keeps a reader pair for each data format, starts a conversion with the pair that SP selects and
// carries a large file on in portions. StartConversion clears what the last job left and puts the
// pair into gReaderInit and gReaderNext; its caller then runs init once and next until it returns
// 0. ConvertAhead later goes on with the same pair while the input is open and neither end nor
// abort is flagged.
TReaderInit gReaderInit = nullptr;
TReaderNext gReaderNext = nullptr;

namespace {

constexpr int32_t kDinResolution = 3;  // "1/1000 mm"

void NoReaderInit() {}
// A format whose reader is not installed: the file ends at once.
int32_t NoReaderNext() {
  // Returning 0 alone would look like an early stop, and ConversionContinues would stay true while
  // the input is open.
  gReaderAtEnd = 1;
  return 0;
}

struct TReaderPair {
  TReaderInit init;
  TReaderNext next;
};
TReaderPair gReaders[dfDxf] = {
    {HpglInit, HpglNext},         {NoReaderInit, NoReaderNext}, {NoReaderInit, NoReaderNext},
    {NoReaderInit, NoReaderNext}, {NoReaderInit, NoReaderNext}, {NoReaderInit, NoReaderNext},
    {NoReaderInit, NoReaderNext}, {NoReaderInit, NoReaderNext},
};

TReaderPair ReaderOf(int32_t format) {
  if (format >= 0 && format < dfDxf) return gReaders[format];
  return {HpglInit, HpglNext};
}

}  // namespace

void RegisterFileReader(int32_t format, TReaderInit init, TReaderNext next) {
  // A refused call leaves the slot as it was, so the table never holds a null pointer.
  if (format < 0 || format >= dfDxf || init == nullptr || next == nullptr) return;
  gReaders[format] = {init, next};
}

int32_t StartConversion() {
  ResetJobExtents();
  gElementCount = 0;
  const int32_t format = gParamTable[param::SP].value;
  if (format == dfDinIso) SetParamLogged(param::MA, kDinResolution);

  const double toFileUnits = JobFileUnitFactor() * 0.001;
  const double zeroX = gParamTable[param::UX].value * toFileUnits;
  const double zeroY = gParamTable[param::UY].value * toFileUnits;
  const double zeroZ = CorrectZForJobTool(gParamTable[param::UZ].value) * toFileUnits;
  ResetElementBuilder(zeroX, zeroY, zeroZ);

  FreeJobLists();
  const TReaderPair reader = ReaderOf(format);
  gReaderInit = reader.init;
  gReaderNext = reader.next;

  ResetJobWalk();
  ResetReaderInput();
  gReaderAtEnd = 0;
  return 0;
}

bool ConversionContinues() { return ConversionInputOpen() && !gReaderAtEnd && !gConvertAbort; }

bool ConversionCutShort() { return gConvertAbort != 0 && gReaderAtEnd == 0; }

TJobElement* ConvertAhead() {
  if (!ConversionContinues() || gReaderNext == nullptr) return nullptr;
  // The tail is noted before reading, because the first new element is the one linked behind it;
  // if the list was empty, it is the new head.
  TJobElement* const tail = JobListTail(kMainList);
  const int32_t stopMark = gElementCount + kConvertPortion;
  // The count is checked between reader calls: starting at 10000 elements the mark is 13756, so
  // the loop ends at 13757 or a little above when one call appends several.
  while (gReaderNext() != 0 && !gConvertAbort && gElementCount <= stopMark) {
  }
  FinishChordFills();
  // After a mere portion stop the files stay open for the next call.
  if (gReaderAtEnd || gConvertAbort) {
    CloseConversionInput();
    DeleteLineEndCopy();
    CloseNcListing();
  }
  if (gReaderAtEnd) {
    gLargeFileLevel = 1;
    gRedrawPreview = 1;
  }
  return tail != nullptr ? tail->next : JobListHead(kMainList);
}
