// Numbered settings kept between runs in the registry under
// HKEY_CURRENT_USER\Software\Vantra\Torvik: window places, last directories,
// the last tool and positions per controller, the digitizing settings, the
// file handed over by a second instance and the preview's view mode.
#pragma once

#include <cstdint>

// Set by "-reg": the program neither reads nor writes the registry.
extern int32_t gNoRegistry;

// Size of the text buffers handed to ReadSetting, the NUL included; a longer
// registry string is cut to fit.
inline constexpr int32_t kSettingTextSize = 500;

// The setting numbers.
namespace setting {
inline constexpr int32_t LastTool = 1;
inline constexpr int32_t LastDir = 2;
inline constexpr int32_t FileExt = 3;
inline constexpr int32_t MainState = 4;
inline constexpr int32_t MainWidth = 5;
inline constexpr int32_t MainLeft = 6;
inline constexpr int32_t MainHeight = 7;
inline constexpr int32_t MainTop = 8;
inline constexpr int32_t ManualLeft = 9;
inline constexpr int32_t ManualTop = 10;
inline constexpr int32_t JobLeft = 11;
inline constexpr int32_t JobTop = 12;
inline constexpr int32_t ExePath = 13;
inline constexpr int32_t LastXPos = 21;  // 22 Y, 23 Z, 24 4th axis
inline constexpr int32_t MessXMin = 31;  // up to 38 MessZRel
inline constexpr int32_t LastMessDir = 39;
inline constexpr int32_t MessRicht = 40;
inline constexpr int32_t MessSRicht = 41;
inline constexpr int32_t MessKRicht = 42;
inline constexpr int32_t FileListWidth = 50;
inline constexpr int32_t FileListLeft = 51;
inline constexpr int32_t FileListHeight = 52;
inline constexpr int32_t FileListTop = 53;
inline constexpr int32_t NewFile = 55;
inline constexpr int32_t StopWatchLeft = 60;
inline constexpr int32_t StopWatchTop = 61;
inline constexpr int32_t PosInfoLeft = 62;
inline constexpr int32_t PosInfoTop = 63;
inline constexpr int32_t Viewport = 100;
}  // namespace setting

// The main key, and the key of a controller's own settings (1, 21 to 24).
inline constexpr const char* kSettingsKey = "Software\\Vantra\\Torvik";

// Stores one setting from the argument that carries it: value, or second
// value for 31 to 38, or text for the string settings; 21 to 24 store the
// current machine position and ignore the arguments. 1 when written (a number
// without a setting writes nothing and also gives 1); 0 with "-reg", when the
// key cannot be opened or the value cannot be written.
int32_t WriteSetting(int32_t number, int32_t value, int32_t secondValue, const char* text);

// Reads one setting into the place that carries it (value, or resultValue for
// 21 to 24 and 31 to 38, or text, a buffer of kSettingTextSize bytes). A
// missing number gets its default and gives false; a number outside its range
// gets 0 and gives false; a missing string leaves text as it is. False with
// "-reg" or when the key cannot be opened, and nothing is stored then. A null
// place is skipped.
bool ReadSetting(int32_t number, int32_t* value, int32_t* resultValue, char* text);

// The name of the setting's registry value; nullptr for a number without one.
const char* SettingName(int32_t number);

// The registry in use again ("-reg" off).
void ResetRegistrySettings();
