// External messages: texts and pictures that the controller's inputs switch on and off.
#pragma once

#include <cstdint>

constexpr int32_t kExtMessageCount = 20;
constexpr int32_t kExtMessageTextSize = 100;     // including the NUL
constexpr int32_t kExtMessagePictureSize = 500;  // including the NUL
// Messages 1..10 are filled from the parameters MMELD1.., MBILD1.., MSTOP1..
// and MQUIT1.. with the same number k.
constexpr int32_t kParamExtMessageCount = 10;

struct TExtMessage {
  char text[kExtMessageTextSize];
  char picture[kExtMessagePictureSize];  // picture file path; empty = none
  int32_t stop;         // a job pauses while the message is active
  int32_t acknowledge;  // the message is deactivated once shown
  int32_t active;       // switched by the controller's key codes
  int32_t inputNumber;  // controller input of the message, 0 when unassigned
};

// Message k (1..20) is gExtMessages[k - 1]. Reach the records through
// ExtMessage or ExtMessageOfParam, so that the parameter files, the dialog's
// rows and the controller's inputs all mean the same message by k.
extern TExtMessage gExtMessages[kExtMessageCount];

// The controller input that switches message k: 181 for message 1.
constexpr int32_t ExtMessageInput(int32_t message) { return 180 + message; }
// Message k, 1..kExtMessageCount.
TExtMessage& ExtMessage(int32_t message);
// The message that a message parameter (MMELDk, MBILDk, MSTOPk, MQUITk) belongs to.
TExtMessage& ExtMessageOfParam(int32_t number);

// Every record as at start: no message active, none assigned to an input.
void ResetExtMessages();
// The parameter fields (text "---", no picture, stop and acknowledge off) of
// messages 1..10 back to their defaults; active flags and inputs are kept.
void ResetExtMessageParams();
