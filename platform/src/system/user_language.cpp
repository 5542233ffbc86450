// GetUserDefaultLangID from the environment's locale name.
#include "platform/user_language.h"

#include <cstdlib>
#include <string>

namespace platform {
namespace {

// Turns a POSIX locale name into a Windows language identifier: the environment gives the name,
// its leading code is looked up in a table, and the primary language found is joined with one
// fixed sublanguage. The region is dropped, so de_AT and de_DE give the same identifier.
struct LanguageCode {
  std::string_view code;  // ISO 639-1, as a locale name begins
  uint16_t primary;       // Windows primary language identifier
};

constexpr LanguageCode kLanguages[] = {
    {"de", kLangGerman}, {"en", kLangEnglish}, {"es", 0x0A}, {"fr", 0x0C}, {"it", 0x10},
    {"ja", 0x11},        {"nl", 0x13},         {"pl", 0x15}, {"pt", 0x16}, {"ru", 0x19},
    {"sv", 0x1D},        {"cs", 0x05},         {"da", 0x06}, {"fi", 0x0B}, {"zh", 0x04},
};

constexpr uint16_t kSubLanguageDefault = 1;

// The sublanguage sits above the ten primary bits: 0x0C becomes 0x0C | 0x400 = 0x040C.
uint16_t IdOf(uint16_t primary) { return static_cast<uint16_t>(primary | kSubLanguageDefault << 10); }

}  // namespace

uint16_t LanguageIdOfLocale(std::string_view locale) {
  const std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
  for (const LanguageCode& language : kLanguages) {
    if (language.code == code) return IdOf(language.primary);
  }
  return IdOf(kLangEnglish);
}

uint16_t UserDefaultLanguageId() {
  // The first non-empty variable decides even if its language is unknown: LC_ALL=C gives English
  // despite LANG=de_DE.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return LanguageIdOfLocale(value);
  }
  return IdOf(kLangEnglish);
}

}  // namespace platform
