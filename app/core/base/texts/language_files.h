// The program's language files beside it, TORVIK.LNG (Windows-1252) and
// TORVIK.LNG2 (UTF-16), their list of languages, and loading the selected
// language into the text tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TUiText;

inline constexpr int32_t kMaxLanguages = 20;
inline constexpr std::size_t kMaxLanguageNameChars = 49;

// The section names of the LNG file, then those of the LNG2 file, in UTF-8,
// at most 20 names of at most 49 characters each; only "deutsch" when there
// is no LNG file. Language number k is section k of the LNG file when k <
// gLngSectionCount, otherwise section k - gLngSectionCount of the LNG2 file.
extern std::array<std::string, kMaxLanguages> gLanguageNames;
extern int32_t gLanguageCount;
extern int32_t gLngSectionCount;
// Set once a load opened its language file; never cleared. Until then the
// forms keep the captions they were built with.
extern uint8_t gLanguageLoaded;
// The program title: refers to entry 5:12 once a language was loaded (so a
// later product-name substitution shows in it); null before.
extern const TUiText* gProgramTitle;
// The program title the main window's caption begins with: entry 5:12, which
// carries the product name that parameter OEM selects once it was applied.
const TUiText& ProgramTitle();

// Builds the language list from the two files.
void ListLanguages();
// Loads language gLanguageIndex into the text tables: the entries its section
// defines replace theirs, the others keep theirs. Then sets gLanguageLoaded,
// applies the product name and points gProgramTitle at entry 5:12. False,
// with nothing changed, when the language's file does not open; a section
// the file does not hold changes no entry but counts as a load.
bool LoadLanguage();

// The built-in texts, no list, nothing loaded, language 0.
void ResetLanguageTexts();
// No list, nothing loaded, language 0; the text tables stay as they are
// (building them anew is the costly part of a reset).
void ResetLanguageChoice();
