// Passes over the main list after a conversion.
#pragma once

// Removes points closer together than the threshold from CVMIN and KR.
void JoinShortVectors();
// The DIN/ISO and NCP extents walk and JoinShortVectors in one pass over the
// main list: the extents are those of the moves before the join.
void JoinShortVectorsWalkingExtents();
// Drops pen-up moves to (0, 0) that only return home between drawings.
void DropPenUpsToOrigin();
// JoinShortVectors, then DropPenUpsToOrigin: in one walk over the main list
// where the list holds no chord runs (the join leaves the returns alone, and
// the drop the moves it joins).
void JoinShortVectorsDroppingPenUpsToOrigin();
// Replaces the dispensing-off marks: one mark DSAUS millimetres before the
// end of each drawn path, when the dosing output is assigned.
void InsertDispenseOffMarks();
