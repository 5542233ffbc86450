// The language list and the load of a language from the program's files.
#include "core/base/texts/language_files.h"

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "core/base/text_file_io.h"
#include "core/base/texts/language_file.h"
#include "core/base/texts/product_name.h"
#include "core/base/texts/ui_text_tables.h"

// Counts through both files in one run: with three LNG sections, 2 is the last LNG language and 3
// the first one of the LNG2 file.
int32_t gLanguageIndex = 0;
std::array<std::string, kMaxLanguages> gLanguageNames;
int32_t gLanguageCount = 0;
int32_t gLngSectionCount = 0;
uint8_t gLanguageLoaded = 0;
const TUiText* gProgramTitle = nullptr;

namespace {

constexpr const char* kLngExt = "LNG";
constexpr const char* kLng2Ext = "LNG2";
constexpr const char* kBuiltInLanguage = "deutsch";
constexpr int32_t kCaptionTable = 5;
constexpr int32_t kProgramTitleEntry = 12;

// nullopt means only that the file did not open. An empty file, or one whose size cannot be found,
// gives an empty string and so still counts as opened.
std::optional<std::string> ReadLanguageFile(const char* ext) {
  std::FILE* file = OpenOwnFile(ProgramFileName(ext));
  if (file == nullptr) return std::nullopt;
  // One read of the known size: growing a buffer piece by piece would cost
  // more than reading the file through.
  std::string bytes;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size > 0) bytes.resize(static_cast<std::size_t>(size));
    std::rewind(file);
  }
  // Cut to what was really read, so that a short read leaves no NUL bytes at the end.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  return bytes;
}

// The first chars characters of a UTF-8 text.
std::string FirstChars(const std::string& utf8, std::size_t chars) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx; any other byte begins a character.
    const bool startsCharacter = (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
    // The cut falls before the first character too many, never inside one: for "aéb" and 2
    // characters it comes at byte 3 and leaves "aé".
    if (startsCharacter && count++ == chars) return utf8.substr(0, i);
  }
  return utf8;
}

void SetLanguageNames(const std::vector<std::string>& names) {
  gLanguageNames = {};
  // The index is not checked here: callers must pass at most kMaxLanguages names.
  for (std::size_t i = 0; i < names.size(); ++i) gLanguageNames[i] = FirstChars(names[i], kMaxLanguageNameChars);
  gLanguageCount = static_cast<int32_t>(names.size());
}

}  // namespace

void ListLanguages() {
  const auto lng = ReadLanguageFile(kLngExt);
  if (!lng) {
    // Counting the built-in language as one LNG section makes language 0 look for the LNG file;
    // while that is missing, LoadLanguage returns false and the texts stay as they are.
    gLngSectionCount = 1;
    SetLanguageNames({kBuiltInLanguage});
    return;
  }
  std::vector<std::string> names = ReadSectionNames(TLanguageFileKind::Lng, *lng, kMaxLanguages);
  gLngSectionCount = static_cast<int32_t>(names.size());
  if (const auto lng2 = ReadLanguageFile(kLng2Ext)) {
    for (std::string& name :
         ReadSectionNames(TLanguageFileKind::Lng2, *lng2, static_cast<std::size_t>(kMaxLanguages) - names.size())) {
      names.push_back(std::move(name));
    }
  }
  SetLanguageNames(names);
}

bool LoadLanguage() {
  // Needs the count from ListLanguages: while it is still 0, even language 0 would be looked for
  // in the LNG2 file.
  const bool fromLng = gLanguageIndex < gLngSectionCount;
  const auto bytes = ReadLanguageFile(fromLng ? kLngExt : kLng2Ext);
  if (!bytes) return false;
  TUiTextTables& tables = UiTextTables();
  if (fromLng) {
    ReadSection(TLanguageFileKind::Lng, *bytes, gLanguageIndex,
                [&tables](const TLanguageEntry& entry) { tables.StoreCp1252(entry.table, entry.index, entry.text); });
  } else {
    ReadSection(TLanguageFileKind::Lng2, *bytes, gLanguageIndex - gLngSectionCount,
                [&tables](const TLanguageEntry& entry) { tables.StoreUtf8(entry.table, entry.index, entry.text); });
  }
  gLanguageLoaded = 1;
  ApplyProductName();
  // Fetched after the section was stored, because a changed text gets a new TUiText and an earlier
  // pointer would go on showing the old title.
  gProgramTitle = UiTextTables().Entry(kCaptionTable, kProgramTitleEntry);
  return true;
}

const TUiText& ProgramTitle() {
  return gProgramTitle != nullptr ? *gProgramTitle : *UiTextTables().Entry(kCaptionTable, kProgramTitleEntry);
}

void ResetLanguageTexts() {
  // This destroys the text gProgramTitle may point to, so the pointer has to be cleared right
  // after it.
  UiTextTables().Reset();
  ResetLanguageChoice();
}

void ResetLanguageChoice() {
  gLanguageIndex = 0;
  gLanguageNames = {};
  gLanguageCount = 0;
  gLngSectionCount = 0;
  gLanguageLoaded = 0;
  gProgramTitle = nullptr;
}
