// Fuzz target: any bytes as a language file. The first byte chooses the
// format (even LNG, odd LNG2) and the section to read (byte / 2 % 4), the rest
// is the file. The list and the section must be read to their end, names and
// LNG2 texts must come out as valid UTF-8, and every entry must be one of the
// loadable tables'.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/base/texts/built_in_texts.h"
#include "core/base/texts/language_file.h"

namespace {

std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 0;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8Length(static_cast<unsigned char>(text[i]));
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const TLanguageFileKind kind = data[0] % 2 == 0 ? TLanguageFileKind::Lng : TLanguageFileKind::Lng2;
  const int32_t section = data[0] / 2 % 4;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  for (const std::string& name : ReadSectionNames(kind, bytes, 20)) {
    if (!IsValidUtf8(name)) std::abort();
  }
  ReadSection(kind, bytes, section, [kind](const TLanguageEntry& entry) {
    if (entry.table < kFirstLoadableTable || entry.table >= kUiTextTableCount) std::abort();
    if (entry.index < 0 || entry.index > kUiTextMaxIndex[entry.table]) std::abort();
    if (kind == TLanguageFileKind::Lng2 && !IsValidUtf8(entry.text)) std::abort();
  });
  return 0;
}
