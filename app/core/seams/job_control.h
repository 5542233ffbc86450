// What the core calls of the CNC job code above it (app/job): the step of the
// loaded job, the steps of loading a new job file, the stop of a running job,
// the job's output byte and tool, and the job's windows on the display timer.
//
// Seam: called by the dispatcher (core/program/dispatcher), the job-file load
// (core/program/job_file_load), the link going on- or offline, the connect
// sequence, the machine commands and the display timer; implemented by the
// job code (job/job_install.cpp), which installs it at start. Until then every
// call does nothing. Tests install TRecordingJobControl
// (testing/recording_seams.h), which records each call.
#pragma once

#include <cstdint>

class TJobControl {
 public:
  virtual ~TJobControl() = default;

  // One step of psFileLoaded: converts a new job file, then watches it.
  virtual void LoadConvertStep() {}
  // Loading a new job file, in the order the load calls them: the job counts
  // as not converted; the data format of gJobFile is detected; the next
  // step converts it; the job runner forgets what it knew of the old job.
  virtual void MarkJobNotConverted() {}
  virtual void DetectFileFormat() {}
  virtual void RequestNewFileLoad() {}
  virtual void MarkNewJobLoaded() {}
  // Forgets the resume point of an interrupted job.
  virtual void ClearJobResumePoint() {}
  // The link went on- or offline: the resume point is forgotten, except the
  // one that a job stopped by the loss of the link left for the operator.
  virtual void ClearResumePointOnLinkChange() { ClearJobResumePoint(); }
  // Whether the job (psJob) or the macro (psMacro, its own steps) may have a
  // motion running: every job state but the few its table names as standing.
  // Asked through MotionMayRun (core/link/link_loss.h); without the job code
  // the answer is yes.
  virtual bool MayMove(int32_t /*state*/) { return true; }
  // The link is lost while the job runs: the best-effort stop, spindle and
  // job outputs off, the running macro cancelled; the job then ends as
  // interrupted and keeps its resume point.
  virtual void StopJobOnLinkLoss() {}
  // The program ends while the job runs: the same stop, the job ended.
  virtual void StopJobOnLeaving() {}
  // The outputs a stop switches off (kOutputsOffOnStop, core/base/job_outputs.h)
  // cleared in the job's output byte, nothing sent: the bits that were set
  // (bit n-1 for output n).
  virtual uint32_t TakeStopOutputsOff() { return 0; }
  // Stops the running job (the protective hood opened).
  virtual void CancelJob() {}
  // Stops a running macro's motion and ends it (the protective hood opened
  // while a macro runs that serves no job, tool change or homing).
  virtual void CancelMacro() {}
  // The job's output byte by code (+n sets bit n-1, -n clears it; nothing
  // is sent) and the active tool.
  virtual void SetOutputBits(int32_t /*code*/) {}
  virtual void SetActiveTool(int32_t /*tool*/) {}
  // Display-timer companions: the tool-change message (ShowTimerW1) and the
  // job progress dialog (ShowTimerW2), each shown when the runner asked.
  virtual void ShowPendingMoveMessage() {}
  virtual void ShowPendingJobDialog() {}
};

// The installed job code, else one that does nothing.
TJobControl& JobControl();
// Installs the job code (not owned); nullptr restores the do-nothing default.
void SetJobControl(TJobControl* control);
