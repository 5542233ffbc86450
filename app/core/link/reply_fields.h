// Reading fields out of the controller's reply lines. Replies are
// NUL-terminated texts that normally end in CR; a field that is not there
// reads as absent, never as a value picked up from elsewhere.
#pragma once

#include <cstdint>

// Decimal number at text: blanks, an optional sign, digits up to the first
// other character; 0 when there are no digits. Saturates at 32 bits.
int32_t DecimalAt(const char* text);
// The text after the first occurrence of c in reply, or nullptr.
const char* TextAfter(const char* reply, char c);
// The number after the first occurrence of c; false when c is not there.
bool NumberAfter(const char* reply, char c, int32_t& number);
// The first character after the first comma; '\0' when there is none.
char ValueChar(const char* reply);
// A signal-assignment reply ("&I221,378h,3,1") that names a pin; unassigned
// signals are answered with ",000h,0,0".
bool SignalAssigned(const char* reply);
// The mode in a reply to "@M": the number after "@M" ("@M01" and "@M1" give
// 1); 0 when the reply is no mode reply.
int32_t ModeFromReply(const char* reply);
