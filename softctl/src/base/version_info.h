// The library's identity as the version reply and the status window show it.
#pragma once

namespace tvlink {

inline constexpr const char* kControllerTitle = "Korvane-Control";
inline constexpr const char* kVersionNumber = "1.60";
inline constexpr const char* kVersionSuffix = "40";
inline constexpr char kBuildCode = 'L';                 // one letter
inline constexpr const char* kBuildDateText = "01.04.25";  // 8 characters
inline constexpr const char* kBuildNumberText = "0160040";  // 7 characters
inline constexpr const char* kIdentificationText = "KORVANE-S";  // 9 characters
// The status window's version label and the start-up log line.
inline constexpr const char* kVersionText = "Version 1.60/40L";
// Driver-mode label of the step/direction and the phase-pattern output.
inline constexpr const char* kStepDirectionModeLabel = "T/R";
inline constexpr const char* kPhasePatternModeLabel = "PHS";

}  // namespace tvlink
