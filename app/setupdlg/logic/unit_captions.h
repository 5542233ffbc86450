// The unit labels beside the parameter dialog's value fields, by the unit
// system EINH and the 4th axis's letter X4PROG (whose letters A, B, C are
// rotary axes measured in degrees).
#pragma once

#include <cstdint>
#include <vector>

#include "setupdlg/logic/param_controls.h"

struct TUnitCaption {
  const char* label;
  TTextRef text;
};

// The labels and their entries; none for a unit system outside 0..2, and
// none of the 4th axis's for a letter outside 0..5.
std::vector<TUnitCaption> UnitCaptions(int32_t einh, int32_t x4prog);
