// libFuzzer target of the language sources: the same bytes read as a .UDB
// language file and as a language library's string table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "uninstall/core/language_file.h"
#include "uninstall/core/uninstall_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const retrax::LanguageTable table = retrax::parseLanguageFile(bytes);
  std::size_t characters = 0;
  for (const retrax::LanguageEntry& entry : table.entries) characters += entry.key.size() + entry.text.size();
  if (characters > size) __builtin_trap();  // nothing read that the bytes do not hold
  retrax::UninstallTexts texts;
  if (texts.useLanguageLibraryImage(bytes)) {
    for (const uint32_t id : {1u, 95u, 96u, 10002u, 10006u, 65535u}) texts.loadStringText(id);
  }
  return 0;
}
