// How a job file reaches the running program from outside: a second instance
// hands its file over through registry value 55 ("NewFile"), and the outside
// CAM program writes the transfer file beside the program.
#pragma once

#include <cstdint>
#include <string>

// The mailbox value when no file waits.
inline constexpr const char* kNoHandOver = "nul";

// File time of the transfer file last seen; 0 at start.
extern int32_t gLastTransferAge;

// The second instance's side: marks this instance as the other one
// (gOtherInstance) and leaves jobFile, made absolute so that the first
// instance finds it from its own working folder, in the mailbox; "nul"
// without a file.
void HandOverJobFile(const std::string& jobFile);
// The first instance at start: no file waits (unless this is the other instance).
void ClearHandOverMailbox();

// Idle duties, each tick while the program is the active application: load
// a handed-over file, respectively a changed transfer file, as the job. The
// transfer-file poll also keeps the editor disabled while the job is the
// transfer file.
void PollFileHandOver();
void PollTransferFile();

// File time of a file as a number that changes when the file is rewritten;
// -1 when it does not exist.
int32_t FileAgeStamp(const std::string& path);

// Back to the start: no transfer file seen, the editor enabled.
void ResetFileHandOver();
