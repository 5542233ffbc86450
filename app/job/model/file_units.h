// File units of job coordinates: parameter MA selects how many make one millimetre.
#pragma once

#include <cstdint>

// File units per millimetre of MA value 0..6 ("1/10 mm" .. "1/72 mil"); any
// other value counts as 1 ("1/40 mm", the default).
double FileUnitFactor(int32_t resolution);
// The factor of the current MA.
double JobFileUnitFactor();
