// The uninstaller's texts in the language the application was installed in:
// keyed texts from the language files, or string ids from a language library
// (a Windows image whose string table replaces the program's own), else the
// program's own English strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "language_file.h"

namespace retrax {

// A text of the windows and boxes: its key in the language files, and, when
// the texts come from strings, its string id or (id 0) its English text.
struct UiText {
  const char* key;
  uint32_t stringId;
  const char16_t* english;
};

namespace ui_text {
inline constexpr UiText kConfirm{"Uninstall|Confirm", 10002, nullptr};
inline constexpr UiText kRemovingFile{"Uninstall|RemovingFile", 0, u"Removing File:"};
inline constexpr UiText kSystemFile{"Uninstall|SystemFile", 0, u"System File"};
inline constexpr UiText kRegEntry{"Uninstall|RegEntry", 0, u"Removing System Registry Entries"};
inline constexpr UiText kIniEntry{"Uninstall|INIEntry", 0, u"Removing INI Entries"};
inline constexpr UiText kDirectory{"Uninstall|Directory", 0, u"Removing Directory:"};
inline constexpr UiText kUninstallKey{"Uninstall|UIKey", 0, u"Deleting Uninstall Key"};
inline constexpr UiText kDirNotEmpty{"Uninstall|DirNotEmpty", 0, u"Some directories are not empty and could not be removed."};
inline constexpr UiText kSuccess{"Uninstall|Success", 10006, nullptr};
inline constexpr UiText kRestartTopic{"Uninstall|RestartTopic", 10007, nullptr};
inline constexpr UiText kRestart1{"Uninstall|Restart1", 10008, nullptr};
inline constexpr UiText kRestart2{"Uninstall|Restart2", 10009, nullptr};
inline constexpr UiText kRestart3{"Uninstall|Restart3", 10010, nullptr};
inline constexpr UiText kYes{"Yes", 95, nullptr};
inline constexpr UiText kNo{"No", 96, nullptr};
}  // namespace ui_text

inline constexpr std::u16string_view kUnableToLoadString = u"[Unable to load String resource]";

class UninstallTexts {
 public:
  // The language files in use: from now on every keyed text comes from them.
  void useLanguageTables(LanguageTable primary, LanguageTable secondary);
  bool tablesInUse() const { return tablesInUse_; }

  // The text of a key, ignoring ASCII case: the primary table first, then
  // the secondary one; nullopt when neither has it.
  std::optional<std::u16string> lookupText(std::string_view key) const;

  // Takes the library at a Windows path when its string 42 begins with the
  // marker (case matters); an accepted library replaces the current one.
  bool useLanguageLibrary(std::string_view path);
  // The image bytes of a library, checked the same way.
  bool useLanguageLibraryImage(std::string image);

  // A string id from the language library in use, else from the program's
  // own strings, else kUnableToLoadString.
  std::u16string loadStringText(uint32_t id) const;

  // A window's or box's text from the source in use; nullopt when the
  // language files lack its key (the text is then not set, the box not shown).
  std::optional<std::u16string> text(const UiText& item) const;

 private:
  bool tablesInUse_ = false;
  LanguageTable primary_;
  LanguageTable secondary_;
  std::string library_;  // the accepted library's image; empty: the program's own strings
};

}  // namespace retrax
