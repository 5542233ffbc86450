// The job runner: the step of program state psJob, which turns the converted
// job into controller command lines paced by the controller, and the small
// services around it that the main window, the progress dialog, the macro
// executor, the machine modes and the core call. Lengths are micrometres,
// times milliseconds of gMsClock. Everything runs in the GUI thread.
#pragma once

#include <cstdint>

// Current job state; 0 when no job runs, so that the next push of psJob starts
// a job. Every job end sets it back to 0.
extern int32_t gJobState;
// Set by CancelJob and a controller error: the end states treat the job as stopped.
extern bool gJobStopFlag;
// Element number (1-based over all copies) where a stopped job can resume; 0 none.
extern int32_t gJobResumeElement;
// 0 none, 1 waiting for the operator, 2 resume ("Fortsetzen"), 3 restart ("Neustart").
extern int32_t gJobResumeChoice;
// Pending override: +-1 feed, +-2 spindle, +-3 Z correction, 10 Z correction end; 0 none.
extern int32_t gJobOverrideStep;

// Set by the start commands of the main window before they push psJob.
extern int32_t gJobCopies;  // further runs of the whole job (PRGW)
// "Start ab": 0 none, 1 percent, 2 source line, 3 percent back from the
// resume point, 4 elements back from it; the value of that choice.
extern int32_t gJobStartMode;
extern int32_t gJobStartValue;

// Offsets X, Y, Z, fourth axis that the macro executor's offset commands set;
// cleared at every start.
extern int32_t gMacroOffset[4];
// A Z zero point the macro executor set during the job; the next move
// takes it over (0 = none).
extern int32_t gZeroZBeforeProbe;

// One tick of the job state machine.
void RunJobStep();
// A pending controller error (gControllerError) while a job runs: the job's
// error sequence takes it on (its stop, its outputs off, the error shown
// once the machine stands, the job ended), the reference forgotten after a
// limit switch. The end of every job tick, and a macro the job ran that
// ended on the error, before the job's next state sends anything. An error
// while the error sequence runs (its stop or a switch-off refused) does not
// start it over, which a controller refusing them would repeat for ever:
// the sequence goes on and shows the first error.
void TakeJobControllerError();

// The job's output byte: bit 0 spindle, 1 coolant, 2 dosing, 3 blow-out, 4 job
// running, 5 job end, 6 collet (sense by SZDZ), 7 the eighth output. Code +n
// sets bit n-1, -n clears it, 0 clears all, 1000 keeps only the collet, other
// codes change nothing; with send, a changed byte is sent as "A%02X". Returns
// the byte.
int32_t SetOutputBits(int32_t code, int32_t unused, bool send);
// The vector feed of a move with the axis distances, maxima and feeds: the
// dominant axis's feed, lowered so that no other axis exceeds its maximum.
int32_t LimitVectorFeed(int32_t dx_um, int32_t dy_um, int32_t dz_um, int32_t maxX, int32_t maxY, int32_t maxZ,
                        int32_t feedX, int32_t feedY, int32_t feedZ);

void EnableJobStopButton(bool enable);
void EnsureChangerMacros();
bool IsKnifeTool(int32_t tool);
// false: keeps UX, UY, UZ and X4U; true: writes them back.
void SaveZeroPoints(bool restore);

// Companions of the main window's display timer: show the progress dialog,
// or the tool-change message, when the runner asked for it.
void ShowPendingJobDialog();
void ShowPendingMoveMessage();

// What every end of a job shares: gJobState back to 0, psJob popped and the
// zero points the job saved at its start restored. Also for an activity on
// top that gives the job up (a homing that stopped unreferenced).
void LeaveJob();

// The job may have a motion running: in every job state but the few its
// standing table names (job_end.cpp).
bool JobMayMove();
// The link is lost while the job runs: "@B" (while the port is open), the
// running macro cancelled, "D0" and the spindle, coolant, dosing and
// job-running outputs off; the resume point is the element the controller
// reported last, and it outlives the link's going off- and online. The job
// ends as stopped on its next step, with error 100 ("Verbindung abgebrochen").
void StopJobOnLinkLoss();
// The program ends (the exit, the window's closing) while the job runs: the
// same stop as StopJobOnLinkLoss, noted as the Stop key notes it ("Cancel
// job"); the progress dialog closes and the job's state goes back to 0 (the
// caller leaves the program state).
void StopJobOnLeaving();
// The outputs of kOutputsOffOnStop (core/base/job_outputs.h) cleared in the
// output byte, nothing sent: their bits that were set (bit n-1 for output n).
uint32_t TakeStopOutputsOff();
// GoOnline and GoOffline: ClearJobResumePoint, except for the resume point
// that StopJobOnLinkLoss left.
void ClearResumePointOnLinkChange();

// Stop request (the dialog's stop button, the keypad, the hood, a stopping
// external message, the tool change).
void CancelJob();
// The controller keypad while psJob runs; called by the main window's key timer.
void HandleJobKeys();

// Tool n mod 11 becomes the active and the shown tool (setting 1, status
// panel 1, "New tool %d"); SetDisplayedTool leaves the active tool.
// GetActiveTool and GetDisplayedTool are in controller_caps.h.
void SetActiveTool(int32_t tool);
void SetDisplayedTool(int32_t tool);

// Override keys of the progress dialog: 1, 2, -1, -2 request an override
// step; 3 / -3 hold the Z correction up / down, 10 releases it.
void SetJobOverrideKey(int32_t code);
int32_t GetJobOverrideKey();
int32_t SetJobOverrideKeyValue(int32_t value);
// Elements of the whole job, all copies; the divisor of the progress.
int32_t GetJobProgressTotal();

// The resume point: the element where a stopped job goes on (0 = none).
int32_t GetJobResumePoint();
// Forgets it; called whenever the job or its set-up changes.
void ClearJobResumePoint();
// The progress dialog's "Fortsetzen" (a resume at element 1 is a restart) and "Neustart".
void RequestJobResume();
void RequestJobRestart();
// A new job file was loaded (OVRRESET 2 resets the overrides at its first start).
void MarkNewJobLoaded();

// The runner as at program start; for tests.
void ResetJobRunner();
