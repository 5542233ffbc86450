// The data formats of job files (parameter SP): which reader converts the
// file, and which element stream runs it.
#pragma once

#include <cstdint>

enum TDataFormat : int32_t {
  dfHpgl = 0,
  dfDrill1 = 1,
  dfDrill2 = 2,
  dfDinIso = 3,
  dfMultiCam3D = 4,
  dfMultiCam2D = 5,
  dfIselNcp = 6,
  dfPostScript = 7,
  dfDxf = 8,  // no reader of its own: read as HPGL, like every higher number
};
