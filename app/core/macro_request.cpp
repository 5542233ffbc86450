// Storage of the macro request.
#include "macro_request.h"

int32_t gMacroNumber = 0;
