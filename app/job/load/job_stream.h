// The element streams that the job runner pulls: one element per call in
// machine coordinates (micrometres), placed on the zero point and the copy
// being cut, without the elements of switched-off tools, following
// subprogram calls and converting the rest of a large file on demand.
// NextJobElement serves the 2-D formats, NextJobElement3D DIN/ISO and NCP.
#pragma once

#include <cstdint>

#include "job/model/job_element.h"

struct TStreamElement {
  int32_t type;
  int32_t x, y, z;
  int32_t u;  // fourth axis; 3-D stream only
  uint8_t penUp;
  int32_t tool;
  int32_t line;  // source line
};

// Copy being cut, set by the job runner (0 for the first).
extern int32_t gCopyIndexX;
extern int32_t gCopyIndexY;
// SX, SY, SZ x 0.001, set by UpdateJobScales when the view is fitted.
extern double gScaleX;
extern double gScaleY;
extern double gScaleZ;

void UpdateJobScales();
// Read position := head of the main list.
void RewindJob();
// Whether the conversion selected tool n (0..10).
bool IsToolUsed(int32_t n);
// Walk position before a 3-D job from the machine position; clears the
// zero-point offset slots.
void ComputeStartPosition();

// True with an element, false at the end of the job (the next call starts
// again at the head).
bool NextJobElement(TStreamElement& out);
bool NextJobElement3D(TStreamElement& out);

// For the pen-down move or arc NextJobElement delivered last: where its path
// starts when no move delivered before it took the machine there. The job's
// first path may start at the builder's start position without a move to it;
// a path after elements of switched-off tools starts where their last move
// ended. False for every other element.
bool UndeliveredPathStart(int32_t& x, int32_t& y);

// Bookmark of the 2-D stream: 0 forget, 1 mark the element delivered before
// the current one, 2 go back to the mark, 3 ask for the last code stored.
int32_t MarkJobElement(int32_t code);

// Back to the state at program start.
void ResetJobStream();
