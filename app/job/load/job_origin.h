// The point of the job data that is placed on the zero point (parameter NP).
#pragma once

// Job origin in file units, and the same through LengthToDisplay for the preview.
extern double gJobOriginX;
extern double gJobOriginY;
extern double gDisplayOriginX;
extern double gDisplayOriginY;

// Origin from the extents by NP: 0 lower left, 1 the file's origin, 2 centre,
// 3 lower right, 4 right middle, 5 upper left. Resets the walk position.
void ComputeJobOrigin();
// The origin at (0, 0).
void ResetJobOrigin();
