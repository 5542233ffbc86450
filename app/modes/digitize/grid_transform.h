// Grid transforms: turning the measured surface upside down within its range,
// and duplicating it mirrored to one side.
#pragma once

#include <cstdint>

#include "modes/digitize/measurement_grid.h"

enum class TGridTransform : int32_t { Invert = 0, MirrorRight = 1, MirrorLeft = 2, MirrorTop = 3, MirrorBottom = 4 };

// Applies the transform in place. Nothing (false) unless the grid has at least
// 2 x 2 points, or when the mirrored grid would break the point cap or leave
// the 32-bit coordinate range.
bool TransformGrid(TMeasurementGrid& grid, TGridTransform kind);
