// Storage of the macro request.
#include "core/commands/macro_request.h"

int32_t gMacroNumber = 0;
