// A program of its own for a fuzz target: the state of a program just
// started, in a program folder below a Windows root of its own under TMPDIR
// (both removed at exit), with a registry kept in that folder and message
// boxes that are answered at once.
// The program is set up once per process; between two inputs only what an
// input may change is put back, so that each input costs about what its
// parse costs (scripts/fuzz.sh puts TMPDIR on a file system in memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The program folder, ending in a slash; the program is <folder>TORVIK.
const std::string& FuzzProgramDir();
// Back to the state of a program just started, in the fuzz program's
// folder, with no message box shown yet. The first call resets the whole
// core (ResetCoreState); later ones keep the UI text tables unless an input
// loaded a language into them.
void StartFuzzProgram();
// The end of an input: the core back as StartFuzzProgram leaves it, so
// that what the input allocated is freed before it returns (libFuzzer runs
// an input that allocated more than it freed again, and looks for leaks).
void EndFuzzInput();
// Writes the bytes to a file of the program folder; returns its path.
std::string WriteFuzzFile(const std::string& name, const uint8_t* data, std::size_t size);
