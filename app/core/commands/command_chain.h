// What the chains of the command sequencer share: the sending and waiting
// conventions, the chain ends, and the step functions of each chain group.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/param_table.h"

// *Clear and send*: re-arms the watchdog, clears gReplyArrived and sends the
// line. False when the protective hood held it back (the chain ends after
// its step with error 12, CommandStep); a line the port failed to take
// counts as sent, its silence runs into the watchdog.
bool ClearAndSend(const char* line);
inline bool ClearAndSend(const std::string& line) { return ClearAndSend(line.c_str()); }
// A command line from a printf format of this program's own.
std::string CommandLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// *Wait*: true when a reply line arrived; otherwise the watchdog runs with TOP,
// and a time-out moves the chain to its end (the caller then just returns).
bool AwaitReply();
// The same for an "@P" position report.
bool AwaitPosition();

void GoTo(int32_t subStep);
// gReplyArrived := false, gCommandNumber := 0, gCommandSubStep := 0, pop.
void EndChain();
// gCommandSubStep := 0, pop; gCommandNumber stays as it is.
void EndChainKeepingNumber();


// Sub-steps where the chains of each group continue; see the sequencer's table.
void RunTakeOverPositionsStep(int32_t subStep);  // command 1
void RunConnectStep(int32_t subStep);            // command 2 up to the read-back
void RunReadBackStep(int32_t subStep);           // all parameters from the controller
void RunParamSyncStep(int32_t subStep);          // command 3
void RunOutputsStep(int32_t subStep);            // command 5
void RunPositionReadStep(int32_t subStep);       // commands 10 to 13
void RunZeroPointStep(int32_t subStep);          // command 15
void RunParamStoreStep(int32_t subStep);         // commands 20 and 21
void RunKeptParamStoreStep(int32_t subStep);     // command 25
void RunRestoreDeliveryStep(int32_t subStep);    // command 26
void RunColletStep(int32_t subStep);             // command 30
void RunInputQueryStep(int32_t subStep);         // command 31
