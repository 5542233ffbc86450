// The signal-to-pin page's catalogue, tables and assignments.
#include "setupdlg/logic/signal_pins.h"

#include <cstring>

#include "core/base/texts/built_in_texts.h"
#include "core/seams/ui_texts.h"
#include "setupdlg/logic/change_flags.h"

namespace {

// Pins are offered as lists of choices, and a choice's position in its list is the number that
// AssignPin stores and PinChoiceOf returns. BuildSignalTables renews the numbers and names of both
// signal tables and leaves the port, bit and inversion of each slot in place. A record with number
// 0 ends a table, and SignalsUseIoCard stops its scans there.
constexpr int32_t kSignalTexts = 9;
// The first parallel port's status (inputs) and control (outputs) registers;
// the controller reports them as port 1.
constexpr int32_t kStatusPort = 889;
constexpr int32_t kControlPort = 890;
constexpr int32_t kReportedParallelPort = 1;
// The I/O extension card: EA25's two input ports and EA15's output port.
constexpr int32_t kCardInputLow = 768;
constexpr int32_t kCardInputHigh = 769;
constexpr int32_t kCardOutput = 773;
constexpr int32_t kNumberDigits = 3;

// Each pin once plain and once with " inv" (the inversion flipped).
void AddPin(std::vector<TPinChoice>& choices, const std::string& pin, int32_t port, int32_t bit, int32_t plainInverted) {
  // The stored inversion is relative to the hardware: pin 11 has plainInverted 1, so its plain
  // entry holds 1 and its " inv" entry 0.
  choices.push_back({pin, port, bit, plainInverted});
  choices.push_back({pin + " inv", port, bit, 1 - plainInverted});
}

void AddCardPins(std::vector<TPinChoice>& choices, const char* connector, int32_t port, std::initializer_list<int> pins) {
  int32_t bit = 0;
  // The bit is the pin's place in the list, so the order of the lists is significant: in {22, 23,
  // 24, 25, 13, 1, 2, 3} pin 13 is bit 4.
  for (int pin : pins) AddPin(choices, std::string(connector) + " Pin" + std::to_string(pin), port, bit++, 0);
}

int32_t ReadNumber(const char* text) {
  int32_t number = 0;
  // Starts behind the leading letter and stops at the first character that is no digit: "I07"
  // gives 7. The closing zero of a short text stops it too.
  for (int32_t i = 1; i <= kNumberDigits && text[i] >= '0' && text[i] <= '9'; ++i) number = number * 10 + (text[i] - '0');
  return number;
}

void EndTable(TSignalAssignment* table, int32_t count) {
  // Writes at index count, which must lie inside the table; the builder caps its counts for this.
  table[count] = TSignalAssignment{};
}

}  // namespace

std::vector<TPinChoice> InputPinChoices(bool ioCard) {
  // The entry without a pin has to be first, because index 0 stands for a record without a port.
  std::vector<TPinChoice> choices = {{"n/a", 0, 0, 0}};
  AddPin(choices, "LPT Pin10", kStatusPort, 6, 0);
  AddPin(choices, "LPT Pin11", kStatusPort, 7, 1);  // the port hardware inverts pin 11
  AddPin(choices, "LPT Pin12", kStatusPort, 5, 0);
  AddPin(choices, "LPT Pin13", kStatusPort, 4, 0);
  AddPin(choices, "LPT Pin15", kStatusPort, 3, 0);
  if (ioCard) {
    AddCardPins(choices, "EA25", kCardInputLow, {14, 15, 16, 17, 18, 19, 20, 21});
    AddCardPins(choices, "EA25", kCardInputHigh, {22, 23, 24, 25, 13, 1, 2, 3});
  }
  return choices;
}

std::vector<TPinChoice> OutputPinChoices(bool ioCard) {
  std::vector<TPinChoice> choices = {{"n/a", 0, 0, 0}};
  // The port hardware inverts pins 1, 14 and 17.
  AddPin(choices, "LPT Pin1", kControlPort, 0, 1);
  AddPin(choices, "LPT Pin14", kControlPort, 1, 1);
  AddPin(choices, "LPT Pin16", kControlPort, 2, 0);
  AddPin(choices, "LPT Pin17", kControlPort, 3, 1);
  if (ioCard) AddCardPins(choices, "EA15", kCardOutput, {9, 10, 11, 12, 13, 14, 15, 8});
  return choices;
}

bool SignalsUseIoCard() {
  for (int32_t i = 0; i < kSignalTableSize && gInputSignals[i].number != 0; ++i) {
    if (gInputSignals[i].port == kCardInputLow || gInputSignals[i].port == kCardInputHigh) return true;
  }
  for (int32_t i = 0; i < kSignalTableSize && gOutputSignals[i].number != 0; ++i) {
    if (gOutputSignals[i].port == kCardOutput) return true;
  }
  return false;
}

void BuildSignalTables() {
  int32_t inputs = 0;
  int32_t outputs = 0;
  for (int32_t entry = 0; entry <= kUiTextMaxIndex[kSignalTexts]; ++entry) {
    const char* text = UiText(kSignalTexts, entry);
    if (text[0] == '\0') break;
    const bool input = text[0] == 'I';
    // A reference, so that the increment below advances the counter of the table chosen.
    int32_t& count = input ? inputs : outputs;
    // Keeps the last slot for the end record. A full table skips further entries of its own kind
    // while the other one goes on filling.
    if (count >= kSignalTableSize - 1) continue;
    TSignalAssignment& record = (input ? gInputSignals : gOutputSignals)[count++];
    record.number = ReadNumber(text);
    std::strncpy(record.name, text, kSignalNameSize - 1);
    // strncpy leaves a text that fills the whole length without a terminator.
    record.name[kSignalNameSize - 1] = '\0';
    record.changed = 0;
  }
  EndTable(gInputSignals, inputs);
  EndTable(gOutputSignals, outputs);
}

int32_t PinChoiceOf(const TSignalAssignment& record, const std::vector<TPinChoice>& choices, bool input) {
  if (record.port == 0) return 0;
  // Port 1 names the parallel port but not the register, so the direction decides: 889 for an
  // input, 890 for an output.
  const int32_t port = record.port != kReportedParallelPort ? record.port : input ? kStatusPort : kControlPort;
  for (std::size_t i = 1; i < choices.size(); ++i) {
    const TPinChoice& choice = choices[i];
    if (choice.port == port && choice.bit == record.bit && choice.inverted == record.inverted) return static_cast<int32_t>(i);
  }
  return record.choice;
}

void AssignPin(TSignalAssignment& record, const std::vector<TPinChoice>& choices, int32_t choice) {
  // Rejects a negative index, such as a box without a selection, as well as one past the end; the
  // record then stays unmarked.
  if (choice < 0 || choice >= static_cast<int32_t>(choices.size())) return;
  const TPinChoice& pin = choices[static_cast<std::size_t>(choice)];
  record.choice = choice;
  record.port = pin.port;
  record.bit = pin.bit;
  record.inverted = pin.inverted;
  record.changed = 1;
  RaiseChangeFlags(kSyncMachine);
}
