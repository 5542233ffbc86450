// Choosing where the uninstaller's texts come from, by the install log's
// header: the language files beside the log (flags bit 2, with the selector
// at offset 112), or a language library embedded after the header (its size
// at offset 112), restored to a temporary file; else the program's own strings.
#pragma once

#include "uninstall_state.h"

namespace retrax {

inline constexpr const char* kPrimaryLanguageFile = "UILANG1.UDB";
inline constexpr const char* kSecondaryLanguageFile = "UILANG2.UDB";

// Sets the texts and the records start (after the embedded library). False
// after a warning when the program has to end.
bool setUpLanguage(UninstallState& state);

}  // namespace retrax
