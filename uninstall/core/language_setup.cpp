// The language source of a removal: language files, a restored language
// library, or the program's own strings.
#include "language_setup.h"

#include <new>
#include <string>

#include "platform/message_box.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"

namespace retrax {
namespace {

bool fail(const char* text) {
  platform::ShowMessageBox({"Uninstall", text, platform::MbIcon::Warning, platform::MbButtons::Ok, true});
  return false;
}

bool useLanguageFiles(UninstallState& state) {
  const uint32_t selector = state.header.languageWord;
  LanguageTable primary;
  LanguageTable secondary;
  const bool hasPrimary =
      (selector & 1) != 0 && loadLanguageFile(primary, state.logFolder + kPrimaryLanguageFile);
  if ((selector & 2) != 0) loadLanguageFile(secondary, state.logFolder + kSecondaryLanguageFile);
  if (!hasPrimary) return fail("Unable to load language file. Uninstall failed !");
  state.texts.useLanguageTables(std::move(primary), std::move(secondary));
  return true;
}

// The library's bytes follow the header; they go to a temporary file, from
// which the library is loaded as the installer's own uninstaller does.
bool restoreLanguageLibrary(UninstallState& state, uint32_t size) {
  if (size > state.log.size() - kInstallLogHeaderSize) {
    return fail("Invalid installation log. Unable to restore language DLL.");
  }
  std::string bytes;
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    return fail("Out of memory. Unable to restore language DLL.");
  }
  if (state.log.readAt(kInstallLogHeaderSize, bytes.data(), size) != size) {
    return fail("Invalid installation log. Unable to restore language DLL.");
  }
  std::string path;
  if (platform::CreateTempWindowsFile(platform::TempPath(), "PKR", path) == 0) {
    return fail("Unable to restore language DLL.");
  }
  state.restoredLibrary = path;
  const platform::FileHandle file = platform::OpenWindowsFile(path, true, platform::FileCreation::kCreateAlways);
  const bool written = file != platform::kNoFile && platform::WriteWindowsFile(file, bytes.data(), size) == size;
  platform::CloseWindowsFile(file);
  return written || fail("Unable to restore language DLL.");
}

}  // namespace

bool setUpLanguage(UninstallState& state) {
  state.recordsStart = kInstallLogHeaderSize;
  if (state.header.textsFromLanguageFiles()) return useLanguageFiles(state);
  const uint32_t librarySize = state.header.languageWord;
  if (librarySize > 0) {
    if (!restoreLanguageLibrary(state, librarySize)) return false;
    state.recordsStart += librarySize;
  }
  // The program's own strings are built in and always there; a restored
  // library that is not accepted leaves them in use.
  if (!state.restoredLibrary.empty() && !state.texts.useLanguageLibrary(state.restoredLibrary)) {
    platform::ShowMessageBox({"Uninstall",
                              "The language DLL selected for this uninstall could not be located. Uninstall will "
                              "use English instead.",
                              platform::MbIcon::Warning, platform::MbButtons::Ok, true});
  }
  return true;
}

}  // namespace retrax
