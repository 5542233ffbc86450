// The whole job code as at program start: ResetJobState calls the Reset of
// every unit of the job library that keeps state, so a test fixture that
// starts with it (after ResetCoreState) leaks nothing from the test before.
// A unit that gains state adds its Reset here.
#pragma once

// Resets every unit of the job code and restores the job's window stand-ins
// (no job host, the recording job windows).
void ResetJobState();
// As ResetJobState, but the element pool keeps its blocks for the next job,
// as the program keeps them from one job to the next: for a caller that
// resets many times a second (the fuzz targets between two inputs).
void ResetJobStateKeepingMemory();
