// State of the HPGL reader, shared by its command and arc units.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "job/model/element_builder.h"
#include "job/readers/hpgl_commands.h"
#include "job/readers/hpgl_mapping.h"
#include "job/readers/hpgl_tokenizer.h"

enum THpglCommand : int32_t {
  hcNone = 0,
  hcPA = 1,
  hcPR = 2,
  hcSP = 3,
  hcPD = 4,
  hcPU = 5,
  hcDT = 6,
  hcLB = 7,
  hcIN = 8,
  hcCA = 9,
  hcLT = 10,
  hcVS = 11,
  hcSC = 12,
  hcIP = 13,
  hcCI = 14,
  hcAA = 15,
  hcAR = 16,
  hcFC = 17,
  hcPP = 18,
  hcAT = 19,
  hcUnknown = 20,
};

struct THpglReader {
  THpglTokenizer tokenizer;
  THpglMapping map;
  int32_t lastCommand = hcNone;
  TPointD last{0.0, 0.0};  // absolute plotter position of the last element appended
  // After CI, AA, AR, AT: a PA/PR point that nearly repeats the last point is dropped.
  bool repeatCheck = false;
};
extern THpglReader gHpgl;

// Appends a line to the plotter point and makes it the last point.
inline void HpglLineTo(TPointD point) {
  AddLineXY(point.x, point.y);
  gHpgl.last = point;
}

void HpglCircle();                   // CI
void HpglArcByCentre(bool absolute);  // AA (absolute centre) and AR
void HpglArcThreePoints();           // AT
