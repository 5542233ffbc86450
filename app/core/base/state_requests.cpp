// Storage of the state requests.
#include "core/base/state_requests.h"

// Plain global storage for the four requests; the reset sets each to zero, its start value.
int32_t gCommandNumber = 0;
int32_t gMacroNumber = 0;
int32_t gPositionMoveRequest = 0;
int32_t gToolChangeRequest = 0;

void ResetStateRequests() {
  gCommandNumber = 0;
  gMacroNumber = 0;
  gPositionMoveRequest = 0;
  gToolChangeRequest = 0;
}
