// Traces parameter changes into the protocol trace, in line with the commands sent.
#pragma once

#include <cstdint>

// Notes "Param nnn <label, 25 places><new> (<old>)" when the protocol trace is
// on. Parameters with a blank label are never traced; numbers outside the
// labelled range read "neuer Parameter". Callers that do not know the old
// value pass 0.
void LogParamChange(int32_t number, int32_t oldValue, int32_t newValue);
