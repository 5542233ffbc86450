// The session log: dated entries of what the operator did and what went wrong,
// written while parameter LOG is on. The file is only ever appended to.
#pragma once

#include <cstdint>
#include <string>

// Path of the session log, set whenever the parameters are loaded.
extern std::string gSessionLogFile;

// With a text: appends a dated record when LOG is on; returns 0.
// With nullptr: the size of the log file in bytes when LOG is on (-1 when it
// cannot be opened), else 0; writes nothing.
int32_t SessionLog(const char* text);

// No log file named yet.
void ResetSessionLog();
