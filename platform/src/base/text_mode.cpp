// Text-mode output with CR LF line breaks.
#include "platform/text_mode.h"

namespace platform {

bool WriteText(std::FILE* file, std::string_view text) {
  bool ok = true;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' || (i > 0 && text[i - 1] == '\r')) continue;
    ok &= std::fwrite(text.data() + start, 1, i - start, file) == i - start;
    ok &= std::fputs("\r\n", file) >= 0;
    start = i + 1;
  }
  ok &= std::fwrite(text.data() + start, 1, text.size() - start, file) == text.size() - start;
  return ok;
}

}  // namespace platform
