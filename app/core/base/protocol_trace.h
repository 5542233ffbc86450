// The protocol trace: every line sent to and received from the controller,
// every event byte and the program's step notes, with a running number and the
// millisecond clock. On only when the program was started with "pro".
#pragma once

#include <cstdint>
#include <string>

// Path of the trace file; empty = trace off.
extern std::string gProtocolFile;
// Running number of the records written so far.
extern int32_t gProtocolLineNumber;
// The job runner's count of sent elements, shown after job lines ("E...").
extern int32_t gSentElementCount;

// Switches the trace on: starts a fresh file at path headed by the version text.
void StartProtocolTrace(const std::string& path, const char* versionText);
// Switches the trace off.
void StopProtocolTrace();
// Off, no records written, no elements counted.
void ResetProtocolTrace();

void ProtocolNote(const char* text);
// A note that a line was held back and not sent: "<why>, not sent: <line>",
// its CRs written as blanks, the note cut at 100 characters.
void ProtocolHeldLine(const char* why, const char* line);
void ProtocolEvent(int32_t eventByte);
// A command line about to be sent (its CRs are written as blanks); the
// sent-line watch (core/seams/sent_line_watch.h) sees it too, trace or not.
void ProtocolSentLine(const char* line);
// A reply line received (without its CR).
void ProtocolReply(const char* reply);
// A key line received.
void ProtocolKeyLine(const char* keyLine);
