// Field readers of the controller's reply lines.
#include "core/link/reply_fields.h"

#include <cstring>

int32_t DecimalAt(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Held at 2147483648, one above INT32_MAX, the value cannot overflow 64 bits however many
    // digits follow, and a minus sign still reaches INT32_MIN.
    if (value > INT32_MAX) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

const char* TextAfter(const char* reply, char c) {
  const char* found = std::strchr(reply, c);
  // strchr finds the terminator when c is '\0'; found + 1 would then point past the end of the
  // text.
  return found != nullptr && c != '\0' ? found + 1 : nullptr;
}

bool NumberAfter(const char* reply, char c, int32_t& number) {
  const char* text = TextAfter(reply, c);
  if (text == nullptr) return false;
  number = DecimalAt(text);
  return true;
}

char ValueChar(const char* reply) {
  const char* text = TextAfter(reply, ',');
  return text != nullptr ? *text : '\0';
}

bool SignalAssigned(const char* reply) { return std::strstr(reply, ",000h,0,0") == nullptr; }

int32_t ModeFromReply(const char* reply) {
  // An empty reply already fails on its first character, so nothing behind the terminator is read.
  if (reply[0] != '@' || reply[1] != 'M') return 0;
  return DecimalAt(reply + 2);
}
