// Storage of the external-message records.
#include "core/base/ext_messages.h"

#include <cstring>

namespace {

constexpr char kNoMessageText[] = "---";

constexpr TExtMessage ParamMessageDefaults() {
  TExtMessage message{};
  for (int32_t i = 0; i < static_cast<int32_t>(sizeof kNoMessageText); ++i) {
    message.text[i] = kNoMessageText[i];
  }
  return message;
}

}  // namespace

constinit TExtMessage gExtMessages[kExtMessageCount] = {
    {},
    ParamMessageDefaults(), ParamMessageDefaults(), ParamMessageDefaults(), ParamMessageDefaults(),
    ParamMessageDefaults(), ParamMessageDefaults(), ParamMessageDefaults(), ParamMessageDefaults(),
    ParamMessageDefaults(), ParamMessageDefaults(),
};
static_assert(kFirstParamExtMessage == 1 && kParamExtMessageCount == 10,
              "the initializer above lists records 1..10");

void ResetExtMessageParams() {
  for (int32_t k = kFirstParamExtMessage; k < kFirstParamExtMessage + kParamExtMessageCount; ++k) {
    TExtMessage& message = gExtMessages[k];
    std::memset(message.text, 0, sizeof message.text);
    std::memcpy(message.text, kNoMessageText, sizeof kNoMessageText);
    std::memset(message.picture, 0, sizeof message.picture);
    message.stop = 0;
    message.acknowledge = 0;
  }
}

void ResetExtMessages() {
  for (TExtMessage& message : gExtMessages) message = TExtMessage{};
  ResetExtMessageParams();
}
