// Storage of the external-message records.
#include "core/base/ext_messages.h"

#include <cstring>

#include "core/base/param_kinds.h"

namespace {

constexpr char kNoMessageText[] = "---";

// Evaluated at compile time: the value-initialised record is zero throughout, and the loop copies
// four bytes, the three dashes and the NUL.
constexpr TExtMessage ParamMessageDefaults() {
  TExtMessage message{};
  for (int32_t i = 0; i < static_cast<int32_t>(sizeof kNoMessageText); ++i) {
    message.text[i] = kNoMessageText[i];
  }
  return message;
}

}  // namespace

// The ten initializers cover messages 1..10; elements 10..19, messages 11..20, are zeroed and so
// start with an empty text.
constinit TExtMessage gExtMessages[kExtMessageCount] = {
    ParamMessageDefaults(), ParamMessageDefaults(), ParamMessageDefaults(), ParamMessageDefaults(),
    ParamMessageDefaults(), ParamMessageDefaults(), ParamMessageDefaults(), ParamMessageDefaults(),
    ParamMessageDefaults(), ParamMessageDefaults(),
};
static_assert(kParamExtMessageCount == 10, "the initializer above lists messages 1..10");

// message must lie in 1..20, as the index is not checked here.
TExtMessage& ExtMessage(int32_t message) {
  return gExtMessages[message - 1];
}

TExtMessage& ExtMessageOfParam(int32_t number) { return ExtMessage(ExtMessageNumber(number)); }

void ResetExtMessageParams() {
  for (int32_t k = 1; k <= kParamExtMessageCount; ++k) {
    TExtMessage& message = ExtMessage(k);
    std::memset(message.text, 0, sizeof message.text);
    std::memcpy(message.text, kNoMessageText, sizeof kNoMessageText);
    std::memset(message.picture, 0, sizeof message.picture);
    message.stop = 0;
    message.acknowledge = 0;
  }
}

void ResetExtMessages() {
  // Clears active and inputNumber too, in all 20 records; the defaults must follow, since this
  // also wipes the dashes.
  for (TExtMessage& message : gExtMessages) message = TExtMessage{};
  ResetExtMessageParams();
}
