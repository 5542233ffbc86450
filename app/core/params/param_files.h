// The parameter files: loading the program's TPI (or TTI template), the
// one-shot TPJ import and the TPW (or TTW) tool file, or a job's files, into
// the parameter table, and saving the table back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Path of the parameter file (TPI, TTI or TPJ) read last; empty when the last
// load found none.
extern std::string gParamFile;
// Path of the tool parameter file (TPW or TTW) read last; empty when none.
extern std::string gToolFile;

// Set by a load for the parts that send or show what the parameters hold;
// each is cleared by the part that acts on it.
extern uint8_t gResendMoveSpeeds;  // position-move speeds
extern uint8_t gRedrawPreview;     // rebuild the toolpath preview
extern uint8_t gPositionChanged;   // refresh the position displays

// Without a path (empty): the program's own files, then the key bindings;
// with the path of a job or parameter file: that job's files on top of the
// values in memory (nothing while the controller keeps the parameters, PCC).
// Both end with the macro file.
void GetParameters(const std::string& path = {});

// Reads "KEY=value" lines from a stream its caller opened into the table,
// the tool names, the external messages and the external editor; then every
// value outside its range is reported (error 7) and set to the nearer limit.
void ReadParamFile(std::FILE* file);

// Without a path (or with NOPRJPAR on, or a path naming the program's own
// TPI): the program's files in full. With a job's path: the job's TPI and TPW
// (unless PCC is on) and only the machine parameters of the program's TPI.
// Then the macro file when it changed, and with PCC on the request to store
// the parameters in the controller. Every file is written whole or not at
// all; false, after error 41 for each file that could not be written, so the
// caller keeps its flag of unsaved changes.
bool WriteParamFiles(const std::string& path = {});

// The parameter's value limited to its [minimum, maximum]; 0 for a number
// outside the table.
int32_t GetParamClamped(int32_t number);

// Forgets the files read and the load flags.
void ResetParamFiles();
