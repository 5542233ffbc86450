// The signal-to-pin page without widgets: the pin catalogue of inputs and
// outputs, the signal tables built from text table 9, each record's pin
// choice and the assignment of a chosen pin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/link/signal_assignments.h"

// One entry of a choice box: its text and the pin it stands for.
struct TPinChoice {
  std::string text;
  int32_t port;
  int32_t bit;
  int32_t inverted;
};

// The choices in box order: "n/a", the parallel port's pins, and with the
// I/O extension card (ioCard) the pins of its connectors EA25 and EA15.
std::vector<TPinChoice> InputPinChoices(bool ioCard);
std::vector<TPinChoice> OutputPinChoices(bool ioCard);

// Whether a record of either table uses a port of the I/O extension card.
bool SignalsUseIoCard();

// CBEinAusAlleClick: one record per entry of text table 9 up to its first
// empty entry, inputs ("I...") and outputs apart, numbered from the text's
// characters 2 to 4; pins are kept, changed marks cleared, names cut to
// their 51 characters. Each table then ends with a number-0 record.
void BuildSignalTables();

// The choice that shows the record's pin: 0 without a port; the catalogue
// entry of its port, bit and inversion (port 1 read as the parallel port's
// register); its previous choice when none matches.
int32_t PinChoiceOf(const TSignalAssignment& record, const std::vector<TPinChoice>& choices, bool input);

// Übernehmen: the chosen pin into the record, marked changed, and the
// machine configuration to be sent. Nothing without a chosen entry.
void AssignPin(TSignalAssignment& record, const std::vector<TPinChoice>& choices, int32_t choice);

