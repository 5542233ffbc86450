// Which texts of the setup program's files are numbers, and their values.
#include <velinst/number_text.h>

#include <bvc/number_parse.h>

namespace velinst {
namespace {

bool isDecimal(char c) { return c >= '0' && c <= '9'; }
bool isHexadecimal(char c) { return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool isNumberText(const char* text) {
  if (text == nullptr || *text == '\0') return false;
  bool (*digit)(char) = isDecimal;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    digit = isHexadecimal;
    text += 2;
  }
  for (; *text != '\0'; ++text) {
    if (!digit(*text)) return false;
  }
  return true;
}

std::int32_t readNumber(const char* text) { return BVC::strToNumber(text, nullptr, 0); }

}  // namespace velinst
