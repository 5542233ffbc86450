// Text-mode output with CR LF line breaks.
#include "platform/text_mode.h"

namespace platform {

// Puts a CR before each LF that lacks one, so "a\nb\r\n" becomes "a\r\nb\r\n"; a write succeeds
// only if fwrite takes all the converted bytes.
std::string TextModeBytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) bytes += '\r';
    bytes += text[i];
  }
  return bytes;
}

bool WriteText(std::FILE* file, std::string_view text) {
  const std::string bytes = TextModeBytes(text);
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace platform
