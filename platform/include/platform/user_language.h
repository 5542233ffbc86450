// The user's default language as GetUserDefaultLangID reports it, from the
// locale of the environment (LC_ALL, else LC_MESSAGES, else LANG): its
// primary language in the low 10 bits, the sub-language above.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

inline constexpr uint16_t kLangEnglish = 0x09;
inline constexpr uint16_t kLangGerman = 0x07;

// The language identifier of the environment's locale; English (United
// States) when it names none this system knows ("C", "POSIX", unset).
uint16_t UserDefaultLanguageId();
// The identifier of a locale name such as "de_AT.UTF-8" (the sub-language
// is the default one); English (United States) for an unknown name.
uint16_t LanguageIdOfLocale(std::string_view locale);

}  // namespace platform
