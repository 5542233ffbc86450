// The job origin by parameter NP.
#include "job/load/job_origin.h"

#include "core/base/param_table.h"
#include "core/params/units.h"
#include "job/model/job_extents.h"

// Picks one reference point of the job's extents and keeps it twice, in file units and in display
// units. The element streams subtract the file-unit pair before scaling, so the extents must be
// complete before the origin is computed.
double gJobOriginX = 0.0;
double gJobOriginY = 0.0;
double gDisplayOriginX = 0.0;
double gDisplayOriginY = 0.0;

void ComputeJobOrigin() {
  const TJobExtents& e = gJobExtents;
  // With minX 10 and maxX 50 the centre is 10 + 40 * 0.5 = 30.
  const double centreX = e.minX + (e.maxX - e.minX) * 0.5;
  const double centreY = e.minY + (e.maxY - e.minY) * 0.5;
  const int32_t mode = gParamTable[param::NP].value;
  switch (mode) {
    case 1:  // "Koordinatenursprung"
      gJobOriginX = 0.0;
      gJobOriginY = 0.0;
      break;
    case 2:  // "Zentrum"
      gJobOriginX = centreX;
      gJobOriginY = centreY;
      break;
    case 3:  // "Rechts unten"
      gJobOriginX = e.maxX;
      gJobOriginY = e.minY;
      break;
    case 4:  // "Rechts mitte"
      gJobOriginX = e.maxX;
      gJobOriginY = centreY;
      break;
    case 5:  // "Links oben"
      gJobOriginX = e.minX;
      gJobOriginY = e.maxY;
      break;
    // Any value outside 1 to 5 also lands here.
    default:  // 0 "Links unten"
      gJobOriginX = e.minX;
      gJobOriginY = e.minY;
      break;
  }
  // Mode 1 bypasses the conversion, so the display origin is exactly zero.
  gDisplayOriginX = mode == 1 ? 0.0 : LengthToDisplay(gJobOriginX);
  gDisplayOriginY = mode == 1 ? 0.0 : LengthToDisplay(gJobOriginY);
  ResetJobWalk();
}

// Unlike ComputeJobOrigin, this leaves the walk position alone.
void ResetJobOrigin() { gJobOriginX = gJobOriginY = gDisplayOriginX = gDisplayOriginY = 0.0; }
