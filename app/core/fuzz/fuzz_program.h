// A program of its own for a fuzz target: the state of a program just
// started, in a program folder under TMPDIR that is removed at exit, with a
// registry kept in that folder and message boxes that are answered at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The program folder, ending in a slash; the program is <folder>TORVIK.
const std::string& FuzzProgramDir();
// Back to the state of a program just started (ResetCoreState), in the fuzz
// program's folder, with no message box shown yet.
void StartFuzzProgram();
// Writes the bytes to a file of the program folder; returns its path.
std::string WriteFuzzFile(const std::string& name, const uint8_t* data, std::size_t size);
