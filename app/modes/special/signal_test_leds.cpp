// The signal-test LEDs and the replies that drive them.
#include "modes/special/signal_test_leds.h"

#include "core/link/controller_caps.h"
#include "modes/special/special_windows.h"

namespace {

// Turns the controller's answers into the lamps of the signal-test window. The signal test sends
// the lines of this table in order and records in TSignalAvailability, under the same index, which
// signals have a pin. The summed switches are then folded in and LEDs without a pin get their own
// colour. After that each "@Y" and "@I" reply is decoded digit by digit onto the available LEDs.
// Table positions are used as plain numbers here and in the signal test, so a line moved or
// inserted shifts them all.
constexpr const char* kQueryLines[kSignalQueries + 1] = {
    "",          "&I245\r", "&I244\r", "&I243\r", "&I241\r", "&I240\r", "&I239\r", "&I237\r", "&I236\r",
    "&I235\r",   "&I231\r", "&I230\r", "&I229\r", "&I255\r", "&I228\r", "&I217\r", "&Q242\r", "&Q243\r",
    "&Q244\r",   "&Q245\r", "&Q246\r", "&Q100\r", "&Q101\r", "&Q102\r", "&Q103\r", "&Q104\r", "&Q105\r",
    "&Q106\r",   "&Q107\r", "&I214\r", "&I220\r", "&Q248\r", "&I221\r", "@Q100\r", "@Q101\r", "@Q102\r",
    "@Q103\r",   "@Q104\r", "@Q105\r", "@Q106\r", "@Q107\r",
};

// The LEDs whose signal is one query line.
struct TLedQuery {
  int32_t led;
  int32_t index;
};
// LED 1 with index 6, for example, depends on the answer to "&I239". LEDs 23 and 26 are absent
// because more than one source can make them available.
constexpr TLedQuery kLedQueries[] = {
    {1, 6},   {2, 3},   {3, 5},   {4, 2},   {5, 4},   {6, 1},   {7, 9},   {8, 8},   {9, 7},   {25, 13},
    {24, 14}, {28, 32}, {10, 16}, {11, 17}, {20, 18}, {21, 19}, {22, 20}, {27, 31}, {12, 21}, {13, 22},
    {14, 23}, {15, 24}, {16, 25}, {17, 26}, {18, 27}, {19, 28},
};
constexpr int32_t kHoodLed = 23;
constexpr int32_t kFourthReferenceLed = 26;
constexpr int32_t kHoodQuery = 15;
constexpr int32_t kSecondHoodQuery = 29;
constexpr int32_t kFourthReferenceQuery = 30;

// A character and bit of a reply that show the state of a LED's signal.
struct TReplyBit {
  int32_t led;
  std::size_t at;
  int32_t mask;
};
// "@Y": limit switches X-, X+, Y-, Y+, Z-, Z+ and the references X, Y, Z.
constexpr TReplyBit kLimitSwitchBits[] = {
    {1, 5, 2}, {2, 5, 1}, {3, 5, 8}, {4, 5, 4}, {5, 4, 2}, {6, 4, 1}, {7, 3, 1}, {8, 3, 2}, {9, 3, 4},
};

// A reply too short to hold the character counts as 0, so an available LED goes off instead of the
// read passing the end.
int32_t DigitAt(const std::string& reply, std::size_t at) { return at < reply.size() ? HexDigitValue(reply[at]) : 0; }

void ShowBit(bool available, const std::string& reply, const TReplyBit& bit) {
  SetLedFromBits(available, DigitAt(reply, bit.at), bit.mask, bit.led);
}

}  // namespace

const char* SignalQueryLine(int32_t index) { return index >= 1 && index <= kSignalQueries ? kQueryLines[index] : ""; }

int32_t HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// An unavailable LED is left untouched. With digit '6', mask 2 lights the LED and mask 1 turns it
// off.
void SetLedFromBits(bool available, int32_t value, int32_t mask, int32_t led) {
  if (available) SpecialWindows().SignalTestLed(led).ChangeValue((value & mask) != 0);
}

// Must run before MarkUnassignedLeds, or LEDs served only by a summed switch would be marked as
// unassigned. Query 12, for example, makes 3 and 6 available, which are LEDs 2 and 1.
void AddSummedLimitSwitches(TSignalAvailability& signals) {
  uint8_t* available = signals.available;
  if (available[10]) available[1] = available[4] = 1;
  if (available[11]) available[2] = available[5] = 1;
  if (available[12]) available[3] = available[6] = 1;
}

bool SignalLedAvailable(const TSignalAvailability& signals, int32_t led) {
  const uint8_t* available = signals.available;
  if (led == kHoodLed) return available[kHoodQuery] || available[kSecondHoodQuery] || gHoodInputAssigned;
  if (led == kFourthReferenceLed) return available[kFourthReferenceQuery] || gHas4thAxisReference;
  for (const TLedQuery& query : kLedQueries) {
    if (query.led == led) return available[query.index] != 0;
  }
  return false;
}

void MarkUnassignedLeds(const TSignalAvailability& signals) {
  for (int32_t led = 1; led <= kSignalTestLeds; ++led) {
    if (!SignalLedAvailable(signals, led)) SpecialWindows().SignalTestLed(led).SetFalseColor(kUnassignedLedColor);
  }
}

void ShowLimitSwitchReply(const TSignalAvailability& signals, const std::string& reply) {
  for (const TReplyBit& bit : kLimitSwitchBits) ShowBit(SignalLedAvailable(signals, bit.led), reply, bit);
  // Depends on the controller flag, not on query 30, whose state comes with the "@I" reply.
  if (gHas4thAxisReference) ShowBit(true, reply, {kFourthReferenceLed, 3, 8});
}

void ShowInputReply(const TSignalAvailability& signals, const std::string& reply) {
  const uint8_t* available = signals.available;
  ShowBit(available[13] != 0, reply, {25, 3, 8});  // start
  ShowBit(available[14] != 0, reply, {24, 9, 1});  // spindle turning
  // With this flag set, the hood LED follows character 11 alone and queries 15 and 29 are not
  // consulted.
  if (gHoodInputAssigned) {
    ShowBit(true, reply, {kHoodLed, 11, 4});
  } else {
    ShowBit(available[kHoodQuery] != 0, reply, {kHoodLed, 12, 2});
    ShowBit(available[kSecondHoodQuery] != 0, reply, {kHoodLed, 13, 4});
  }
  ShowBit(available[kFourthReferenceQuery] != 0, reply, {kFourthReferenceLed, 11, 1});
  ShowBit(available[32] != 0, reply, {28, 11, 2});  // probe
}
