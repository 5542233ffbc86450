// The result boxes and the rundll32 host test.
#include "library/show_result.h"

#include <bvc/formatter.h>
#include <bvc/message_boxes.h>
#include <bvc/system_info.h>

#include <strings.h>

#include <cstdarg>

namespace vemrel {

// Formats the caller's text, adds the outcome and shows both in a message box, or does nothing
// when show is false.
ErrorCode showResult(ErrorCode code, bool show, const char* format, ...) {
  if (!show) return code;
  char text[256];
  va_list args;
  va_start(args, format);
  BVC::strFormatNV(text, sizeof text, format, args);
  va_end(args);
  char box[300];
  if (code != 0) {
    // 255 characters of text plus 19 for the error part make 274, which fits the 300 bytes of box.
    BVC::strFormatN(box, sizeof box, "%s(ERROR=0x%08x).", text, code);
  } else {
    BVC::strFormatN(box, sizeof box, "%s.", text);
  }
  BVC::messageBox("Brenvo Software", box, nullptr, BVC::kMbOk);
  return code;
}

bool isRundllHost() { return strcasecmp(BVC::exeFileName().text(), "rundll32.exe") == 0; }

}  // namespace vemrel
