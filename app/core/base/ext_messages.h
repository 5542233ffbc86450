// External messages: texts and pictures that the controller's inputs switch on and off.
#pragma once

#include <cstdint>

constexpr int32_t kExtMessageCount = 20;
constexpr int32_t kExtMessageTextSize = 100;     // including the NUL
constexpr int32_t kExtMessagePictureSize = 500;  // including the NUL
// Records 1..10 are filled from the parameters MMELD1.., MBILD1.., MSTOP1..
// and MQUIT1.. with the same number k.
constexpr int32_t kFirstParamExtMessage = 1;
constexpr int32_t kParamExtMessageCount = 10;

struct TExtMessage {
  char text[kExtMessageTextSize];
  char picture[kExtMessagePictureSize];  // picture file path; empty = none
  int32_t stop;         // a job pauses while the message is active
  int32_t acknowledge;  // the message is deactivated once shown
  int32_t active;       // switched by the controller's key codes
  int32_t inputNumber;  // controller input of the message, 0 when unassigned
};

extern TExtMessage gExtMessages[kExtMessageCount];

// Every record as at start: no message active, none assigned to an input.
void ResetExtMessages();
// The parameter fields (text "---", no picture, stop and acknowledge off) of
// records 1..10 back to their defaults; active flags and inputs are kept.
void ResetExtMessageParams();
