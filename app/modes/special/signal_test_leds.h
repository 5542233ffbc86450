// The LEDs of the signal-test window: which query line tells whether each
// signal has a pin, and which character and bit of the "@Y" (limit switches,
// references) and "@I" (inputs) replies show its state.
#pragma once

#include <cstdint>
#include <string>

// Query lines 1..40 of the signal test, by index; index 0 is unused.
inline constexpr int32_t kSignalQueries = 40;
const char* SignalQueryLine(int32_t index);

// available[k]: the signal of query line k has a pin (k = 1..40).
struct TSignalAvailability {
  uint8_t available[kSignalQueries + 1] = {};
};

// One hexadecimal digit ('0'..'9', 'A'..'F', 'a'..'f'); anything else is 0.
int32_t HexDigitValue(char c);
// The LED shows (value AND mask) != 0 when the signal is available.
void SetLedFromBits(bool available, int32_t value, int32_t mask, int32_t led);

// After the query lines: the summed limit switches stand for both directions.
void AddSummedLimitSwitches(TSignalAvailability& signals);
// Whether the signal of AutoLed<led> has a pin.
bool SignalLedAvailable(const TSignalAvailability& signals, int32_t led);
// Every LED without a pin gets the silver false colour.
void MarkUnassignedLeds(const TSignalAvailability& signals);
// The reply to "@Y" and to "@I" (cut at the CR), on the LEDs they drive.
void ShowLimitSwitchReply(const TSignalAvailability& signals, const std::string& reply);
void ShowInputReply(const TSignalAvailability& signals, const std::string& reply);
