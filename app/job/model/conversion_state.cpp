// Storage of the conversion's shared state.
#include "job/model/conversion_state.h"

uint8_t gConvertAbort = 0;
uint8_t gReaderAtEnd = 0;
int32_t gSourceLine = 0;
double gArcChord = 0.0;

void ResetConversionState() {
  gConvertAbort = gReaderAtEnd = 0;
  gSourceLine = 0;
  gArcChord = 0.0;
}
