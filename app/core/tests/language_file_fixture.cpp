// Writing language files for the tests.
#include "language_file_fixture.h"

#include <fstream>

#include "core/base/texts/language_files.h"
#include "core/seams/ui_texts.h"
#include "platform/cp1252.h"

// Encodes UTF-8 test lines as the bytes of either language file format and loads the result
// through the program's own list and load calls. Utf16Le needs well-formed UTF-8, since it takes
// each sequence's length from the lead byte alone.
std::string Utf16Le(const std::string& utf8) {
  std::string out;
  auto unit = [&out](char32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>((u >> 8) & 0xFF);
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload bits: for D0 B6, 0xD0 & 0x1F is 0x10, and with 0x36
    // from the next byte the code is 0x436, written as 36 04.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(length);
    if (code >= 0x10000) {
      unit(0xD800 + ((code - 0x10000) >> 10));
      unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      unit(code);
    }
  }
  return out;
}

void LanguageFileTest::WriteLng(const std::vector<std::string>& lines, const std::string& name) const {
  std::ofstream file(programDir_ + name, std::ios::binary);
  for (const std::string& line : lines) file << platform::Utf8ToCp1252(line) << "\r\n";
}

void LanguageFileTest::WriteLng2(const std::vector<std::string>& lines, Lng2Form form, const std::string& name) const {
  // The mark is given in UTF-8 too; Utf16Le turns it into FF FE.
  std::string text = form.byteOrderMark ? "\xEF\xBB\xBF" : "";
  for (const std::string& line : lines) text += line + form.lineEnd;
  std::ofstream(programDir_ + name, std::ios::binary) << Utf16Le(text);
}

bool LanguageFileTest::Load(int32_t index) const {
  ListLanguages();
  gLanguageIndex = index;
  return LoadLanguage();
}
