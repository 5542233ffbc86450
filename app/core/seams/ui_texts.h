// The text tables of the user interface: every text the program shows comes
// from here.
//
// Seam: read throughout; the language files install their source at start.
// Without one the built-in German texts that the core itself shows serve;
// tests install their own sources.
#pragma once

#include <cstdint>

// Text tables. Entries are counted from 0 and hold Windows-1252 bytes; an
// entry is never absent (an unknown one is the empty text).
class TUiTextSource {
 public:
  virtual ~TUiTextSource() = default;
  virtual const char* Text(int32_t table, int32_t entry) = 0;
};
const char* UiText(int32_t table, int32_t entry);
// Installs a text source (not owned); nullptr restores the built-in texts.
void SetUiTextSource(TUiTextSource* source);
// The built-in German texts that the core itself shows.
TUiTextSource& BuiltInUiTexts();

// Language whose texts the text tables hold; set from parameter TX by every
// parameter load.
extern int32_t gLanguageIndex;
