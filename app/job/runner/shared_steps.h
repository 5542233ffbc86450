// Steps that several job states share, each kept with the states it
// belongs to: the progress display and dialog (job_dialog), the job's ends
// (job_end), the end of a stream and its pacing (job_pacing), taking an
// element, the path start, the arc, the tool display and the rotary move of
// the 2-D stream (job_stream_2d), the Z correction (job_keys) and the tangential knife
// (knife_moves).
#pragma once

#include <cstdint>

#include "job/load/job_stream.h"

void ShowProgress();
// The progress dialog as state 2 makes it; the dialog request is set.
void MakeJobDialog();
// The job end step after 603/606 and the abort end of state 42.
void EndJob();
void AbortEnd();
// The job stops in `state`: the tool the spindle holds there is shown and
// kept (with the changer, none between the old tool's put-away and the new
// one's take-up), whichever way the job stops: the Stop, the lost link, the
// program's end.
void ShowToolInSpindle(int32_t state);
// The job's stop, or its error sequence's, went out and waits for the
// machine to stand.
bool JobStopWaits();
// A Stop asked for again while that wait runs gives it up at once: the stop
// once more, every output the program knows on off at once
// (GiveUpStop, core/link/stop_watch.h), "D0" and the job's byte, the
// machine unreferenced; a stopped job keeps the element the controller
// reported last as its resume point. The job ends on its next step (607):
// an error sequence shows its error first.
void GiveUpJobStop();
// What the stream does when NextJobElement reports the end of the job.
void EndOfStream(int32_t streamState);
// At the end of the stream: when the rest of the file could not be converted
// (its reader showed the error and the line), no further copy starts and
// the job ends as stopped, with its resume point, once the controller has
// run the lines sent. True then.
bool StopsAtUnconvertedRest();
// The copy counters move on to the next copy (X first, then the next row in
// Y); false after the last.
bool NextCopy();
// The end of each stream step: progress query, override or buffer-full pause.
void PaceStream(int32_t streamState);

// --- What the controller has run of the job's outputs ---
// "A%02X" with the byte, the one way the job's output byte goes out: the
// outputs it switches on against the byte sent before (the collet aside)
// count as waiting in the controller's buffer until a progress reply shows
// the element mark sent after them run (outputsOnUnconfirmed, runner_state.h).
void SendOutputs(uint8_t byte);
// The job set the controller's element counter to count ("@N n").
void NoteElementCounterSet(int32_t count);
// Every progress reply ("@N") of the job: what it shows run is known run.
void NoteProgressReply();
// "A%02X" with the job's output byte as it stands (nothing with IGSIG).
void SendOutputByte();

// A held Z-correction key becomes an override request every 50 ms, its
// release one more; the job runner and the macro executor call it each tick.
void StepZCorrection();

// The element becomes the current one, its tool reduced to 1..10.
void TakeStreamElement(const TStreamElement& e);
// With element markers on: "E" and the count of elements sent.
void MarkSentElement();
// A tool change begins: the stream's position is the path start it returns to.
void LeavePathForToolChange();
// After a change the tool goes down where its path starts, where the stream
// had left it: the change may have left it at a slot, at the park position
// or at the path's first target. The path start, not the element's target,
// keeps the first segment cut. A rapid at the height the change left.
void ReturnToPathStart();
// After an arc's "K" line: the controller cuts the arc itself, so the
// elements up to the arc end only move the last position; then the pacing
// state, or the end of the stream.
void SkipArcSegments(int32_t streamState, int32_t pacingState);
// Tool display of state 108 (the 3-D streams share it).
void ShowElementTool();
// The Y coordinate drives the fourth axis of a rotary engraving (state 109).
void RotaryEngravingMove(int32_t dx_um, int32_t dy_um);

// --- Tangential knife ---
// Knife position and angle from the machine's fourth axis (tool change to a knife tool).
void TakeKnifeFromMachine(int32_t tool);
// The direction (dx, dy) as a knife position in fourth-axis units; sets the
// knife state, angle and (without DREH360) position.
int32_t TangentialAngle(int32_t dx_um, int32_t dy_um);
// The knife's move lines of a 2-D element (state 109 with a knife tool).
void KnifeMove();
// Pen-down of a knife tool: "W10" and the turn into the direction (dx, dy).
void TurnKnifeForPenDown(int32_t dx_um, int32_t dy_um);
