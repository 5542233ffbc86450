// printMessage: named formats filled with arguments into one process-wide buffer.
#include <bvc/formatter.h>
#include <bvc/resource_mgr.h>

#include <algorithm>
#include <cstring>

namespace BVC {
namespace {

// Copies of formats are cut to fit this area.
constexpr std::size_t kWorkAreaBytes = 1024;

// The process-wide result of printMessage.
char message_buffer[kMessageBytes];

// Characters that may stand between a "%" and its conversion character: flags,
// width, precision, size prefixes and the floating-point letters the
// formatter passes over.
constexpr const char* kInsideConversion = "+- #0123456789.*hHlLINFeEfgG";

// The next conversion in text, from its "%" through the character that ends
// it; "%%" is passed over. Null when there is none.
const char* nextConversion(const char* text, std::size_t& length) {
  for (const char* percent = std::strchr(text, '%'); percent != nullptr; percent = std::strchr(percent + 2, '%')) {
    if (percent[1] == '%') continue;
    const char* end = percent + 1;
    while (*end != '\0' && std::strchr(kInsideConversion, *end) != nullptr) ++end;
    if (*end != '\0') ++end;
    length = static_cast<std::size_t>(end - percent);
    return percent;
  }
  return nullptr;
}

// True when both formats take their arguments through the same conversions.
bool sameConversions(const char* a, const char* b) {
  for (;;) {
    std::size_t length_a = 0;
    std::size_t length_b = 0;
    const char* conversion_a = nextConversion(a, length_a);
    const char* conversion_b = nextConversion(b, length_b);
    if (conversion_a == nullptr || conversion_b == nullptr) return conversion_a == conversion_b;
    if (length_a != length_b || std::memcmp(conversion_a, conversion_b, length_a) != 0) return false;
    a = conversion_a + length_a;
    b = conversion_b + length_b;
  }
}

}  // namespace

const char* printMessageV(const char* name, const char* default_format, va_list args) {
  if (default_format == nullptr) default_format = "";
  const String named = ResourceMgr::instance().text(name, default_format);
  const char* format = sameConversions(named.text(), default_format) ? named.text() : default_format;
  char work[kWorkAreaBytes];
  const std::size_t kept = std::min(std::strlen(format), sizeof work - 1);
  std::memcpy(work, format, kept);
  work[kept] = '\0';
  strFormatNV(message_buffer, sizeof message_buffer, work, args);
  return message_buffer;
}

const char* printMessage(const char* name, const char* default_format, ...) {
  va_list args;
  va_start(args, default_format);
  const char* message = printMessageV(name, default_format, args);
  va_end(args);
  return message;
}

}  // namespace BVC
