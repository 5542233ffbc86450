// The ten UI text tables: every entry's text in Unicode (UTF-8) and in
// Windows-1252, starting as the built-in German texts.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/texts/built_in_texts.h"
#include "core/seams/ui_texts.h"

// One text of a table. Texts never move and live until the tables are reset,
// so a text handed out stays readable after a language load replaced its
// entry (the load stores new copies and leaves the old ones in place).
struct TUiText {
  std::string utf8;
  // What goes into files and to the controller: the UTF-8 text with every
  // character Windows-1252 cannot hold as '?'.
  std::string cp1252;
};

class TUiTextTables final : public TUiTextSource {
 public:
  // The built-in texts.
  TUiTextTables();

  // The entry's text; the empty text outside the tables.
  const char* Text(int32_t table, int32_t entry) override;
  std::string Utf8Text(int32_t table, int32_t entry) override;
  // nullptr outside the tables.
  TUiText* Entry(int32_t table, int32_t entry);

  // Store a copy as the entry's text; nothing outside the tables. A text equal
  // to the entry's current one keeps the current copy.
  void StoreUtf8(int32_t table, int32_t entry, std::string_view utf8);
  void StoreCp1252(int32_t table, int32_t entry, std::string_view bytes);

  // The built-in texts again. Every text handed out before is gone: only for
  // the program's reset.
  void Reset();

 private:
  void Store(int32_t table, int32_t entry, std::string utf8, std::string cp1252);

  std::deque<TUiText> store_;
  std::array<std::vector<TUiText*>, kUiTextTableCount> entries_;
};

// The tables that UiText reads unless a test installed a source of its own.
TUiTextTables& UiTextTables();
