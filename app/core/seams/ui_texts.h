// The text tables of the user interface: every text the program shows comes
// from here.
//
// Seam: read throughout; served by the text tables (core/base/texts), which
// hold the built-in German texts until a language file replaces entries of
// them. Tests may install a source of their own.
#pragma once

#include <cstdint>
#include <string>

// Text tables. Entries are counted from 0; an entry is never absent (an
// unknown one is the empty text).
class TUiTextSource {
 public:
  virtual ~TUiTextSource() = default;
  // Windows-1252 bytes.
  virtual const char* Text(int32_t table, int32_t entry) = 0;
  // The same text in UTF-8, with every character a language file gave it
  // (by default the Windows-1252 text converted).
  virtual std::string Utf8Text(int32_t table, int32_t entry);
};
// Windows-1252: for files, the controller and the core's own messages.
const char* UiText(int32_t table, int32_t entry);
// UTF-8: what the windows show.
std::string UiTextUtf8(int32_t table, int32_t entry);
// Installs a text source (not owned); nullptr restores the text tables.
void SetUiTextSource(TUiTextSource* source);

// Language whose texts the text tables hold; set from parameter TX by every
// parameter load.
extern int32_t gLanguageIndex;
