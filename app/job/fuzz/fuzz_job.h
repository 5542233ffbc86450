// A job file loaded as the program loads a chosen file, for the job's fuzz
// targets: each sets what its input varies between the two halves.
#pragma once

#include <cstddef>
#include <cstdint>

// A program just started (StartFuzzProgram) with the job state reset and
// installed; the bytes are written as its job file JOB.CNC and the file's
// format is detected.
void ChooseFuzzJob(const uint8_t* data, std::size_t size);
// The load of the chosen file: the loader's conversion and the watch steps
// that follow it.
void LoadFuzzJob();
// The end of an input: the job state reset and the program as
// StartFuzzProgram leaves it.
void EndFuzzJob();
