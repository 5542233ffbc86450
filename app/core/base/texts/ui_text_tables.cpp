// The text tables and the text source in use.
#include "core/base/texts/ui_text_tables.h"

#include <utility>

#include "core/seams/seam.h"
#include "platform/cp1252.h"

namespace {

// Built at the first call, so it does not depend on the order in which the globals of different
// source files are initialised.
TSeam<TUiTextSource, TUiTextTables>& Seam() {
  static TSeam<TUiTextSource, TUiTextTables> seam;
  return seam;
}

}  // namespace

// For sources that supply only Windows-1252 text. TUiTextTables overrides it, because its UTF-8
// texts may hold characters that this detour would lose.
std::string TUiTextSource::Utf8Text(int32_t table, int32_t entry) {
  const char* text = Text(table, entry);
  return platform::Cp1252ToUtf8(text != nullptr ? text : "");
}

TUiTextTables::TUiTextTables() { Reset(); }

void TUiTextTables::Reset() {
  store_.clear();
  for (int32_t table = 0; table < kUiTextTableCount; ++table) {
    auto& entries = entries_[static_cast<std::size_t>(table)];
    entries.clear();
    // The highest index is itself an entry, hence <=. The pointers stay valid as store_ grows,
    // because a deque does not move its elements when one is added at the end.
    for (int32_t entry = 0; entry <= kUiTextMaxIndex[table]; ++entry) entries.push_back(&store_.emplace_back());
  }
  // Only possible once every entry has its empty text, since Store compares with the current one.
  // An entry without a built-in text stays empty.
  for (const TBuiltInText& text : BuiltInTexts()) StoreUtf8(text.table, text.entry, text.utf8);
}

TUiText* TUiTextTables::Entry(int32_t table, int32_t entry) {
  // The table number is tested first, as it indexes kUiTextMaxIndex in the last condition.
  if (table < 0 || table >= kUiTextTableCount || entry < 0 || entry > kUiTextMaxIndex[table]) return nullptr;
  return entries_[static_cast<std::size_t>(table)][static_cast<std::size_t>(entry)];
}

const char* TUiTextTables::Text(int32_t table, int32_t entry) {
  const TUiText* text = Entry(table, entry);
  return text != nullptr ? text->cp1252.c_str() : "";
}

std::string TUiTextTables::Utf8Text(int32_t table, int32_t entry) {
  const TUiText* text = Entry(table, entry);
  return text != nullptr ? text->utf8 : std::string();
}

void TUiTextTables::StoreUtf8(int32_t table, int32_t entry, std::string_view utf8) {
  Store(table, entry, std::string(utf8), platform::Utf8ToCp1252(utf8));
}

void TUiTextTables::StoreCp1252(int32_t table, int32_t entry, std::string_view bytes) {
  Store(table, entry, platform::Cp1252ToUtf8(bytes), std::string(bytes));
}

void TUiTextTables::Store(int32_t table, int32_t entry, std::string utf8, std::string cp1252) {
  TUiText* current = Entry(table, entry);
  // Comparing the UTF-8 form is enough, and skipping equal texts keeps store_ from growing when a
  // load brings nothing new.
  if (current == nullptr || current->utf8 == utf8) return;
  TUiText& copy = store_.emplace_back(TUiText{std::move(utf8), std::move(cp1252)});
  entries_[static_cast<std::size_t>(table)][static_cast<std::size_t>(entry)] = &copy;
}

// Gives the program's own tables even while another source is installed, so a language load writes
// here and not to that source.
TUiTextTables& UiTextTables() { return Seam().Fallback(); }

const char* UiText(int32_t table, int32_t entry) {
  const char* text = Seam().Get().Text(table, entry);
  // TUiTextTables returns no null, but an installed source may.
  return text != nullptr ? text : "";
}

std::string UiTextUtf8(int32_t table, int32_t entry) { return Seam().Get().Utf8Text(table, entry); }

void SetUiTextSource(TUiTextSource* source) { Seam().Install(source); }
