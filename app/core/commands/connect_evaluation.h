// What the connect sequence makes of the controller's answers: parameters,
// version, capability flags, the adaptation of main window and parameter
// dialog, and the signal-to-pin assignments.
#pragma once

#include <cstdint>

// Evaluates the replies to the query list (gCommandReplies).
void EvaluateConnectReplies();

// Fills gCommandLines with "@M0" and one query per signal of gInputSignals
// and gOutputSignals, as far as the list holds them.
void FillSignalQueries();
// Takes the signal assignments from the replies to those queries.
void ReadBackSignalAssignments();

// Takes a value the controller reported: logs the change (when logged) and
// sets value and sentValue, so that the synchronisation does not send it back.
void TakeControllerValue(int32_t number, int32_t value, bool logged = true);

// The version in a reply to "@V1" ("@V1.60/40R" gives 16040): major * 10000 +
// minor * 100 + patch; 0 without a V or when a number is missing.
int32_t VersionFromReply(const char* reply);
// An override in percent after the letter: 0 counts as 100, others are raised
// to the next multiple of 5; current when the letter is not there.
int32_t OverrideFromReply(const char* reply, char letter, int32_t current);
