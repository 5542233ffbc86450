// Looking up the uninstaller's texts in language files, a language library
// or the program's own strings.
#include "uninstall_texts.h"

#include "file_bytes.h"
#include "own_strings.h"
#include "platform/pe_resources.h"
#include "utf16_text.h"

namespace retrax {
namespace {

// Resolves texts from the source in use. Once language tables are set, text reads only those, and
// a missing key gives nullopt instead of falling back to the strings. Before that, it goes by
// string id through loadStringText, which other code also calls directly and which ignores the
// tables.
std::optional<std::u16string> findIn(const LanguageTable& table, std::string_view key) {
  for (const LanguageEntry& entry : table.entries) {
    if (equalsIgnoringAsciiCase(entry.key, key)) return entry.text;
  }
  return std::nullopt;
}

// Libraries of the outside installer are small; anything larger is not one.
constexpr uint64_t kMaxLibraryBytes = 64 << 20;

}  // namespace

void UninstallTexts::useLanguageTables(LanguageTable primary, LanguageTable secondary) {
  primary_ = std::move(primary);
  secondary_ = std::move(secondary);
  tablesInUse_ = true;
}

std::optional<std::u16string> UninstallTexts::lookupText(std::string_view key) const {
  if (std::optional<std::u16string> text = findIn(primary_, key)) return text;
  return findIn(secondary_, key);
}

bool UninstallTexts::useLanguageLibrary(std::string_view path) {
  std::optional<std::string> image = readFileBytes(path, kMaxLibraryBytes);
  // When no bytes were read, the library in use stays.
  return image && useLanguageLibraryImage(std::move(*image));
}

bool UninstallTexts::useLanguageLibraryImage(std::string image) {
  const std::optional<std::u16string> marker = platform::ImageString(image, kStringMarker);
  // Checked before the move, so a rejected image leaves library_ untouched.
  if (!marker || !marker->starts_with(kLanguageLibraryMarker)) return false;
  library_ = std::move(image);
  return true;
}

std::u16string UninstallTexts::loadStringText(uint32_t id) const {
  if (!library_.empty()) {
    // A library that lacks the id is no failure: the program's own string is tried next.
    if (std::optional<std::u16string> text = platform::ImageString(library_, id)) return *text;
  }
  if (const std::optional<std::u16string_view> own = ownString(id)) return std::u16string(*own);
  return std::u16string(kUnableToLoadString);
}

std::optional<std::u16string> UninstallTexts::text(const UiText& item) const {
  if (tablesInUse_) return lookupText(item.key);
  // Items with an id have a null english pointer, so the id must be tested before the last line
  // builds a string from it.
  if (item.stringId != 0) return loadStringText(item.stringId);
  return std::u16string(item.english);
}

}  // namespace retrax
