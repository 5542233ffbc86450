// Formatting of reply lines.
#include "link/controller_reply.h"

#include <cstdarg>
#include <cstdio>

#include "link/host_link.h"

namespace tvlink {

// Each reply is built whole in a local buffer and passed to reply_puts in one call, so the reply
// ring takes the complete line or drops it.
void reply_format(const char* pattern, ...) {
  char text[160];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  reply_puts(text);
}

void reply_cr() { reply_puts("\r"); }

void reply_host_note(const char* text) { reply_format("%c%s\r", kHostNoteMark, text); }

}  // namespace tvlink
