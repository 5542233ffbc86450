// What the core uses of the user-interface subsystem: the text tables and the
// small windows it updates. The UI installs its implementations at start; until
// then the built-in texts the core needs and windows that are never open serve.
#pragma once

#include <cstdint>

// Text tables. Entries are counted from 0 and hold Windows-1252 bytes; an
// entry is never absent (an unknown one is the empty text).
class TUiTextSource {
 public:
  virtual ~TUiTextSource() = default;
  virtual const char* Text(int32_t table, int32_t entry) = 0;
};
const char* UiText(int32_t table, int32_t entry);
// Installs a text source (not owned); nullptr restores the built-in texts.
void SetUiTextSource(TUiTextSource* source);
// The built-in German texts that the core itself shows.
TUiTextSource& BuiltInUiTexts();

// Language whose texts the text tables hold; set from parameter TX by every
// parameter load.
extern int32_t gLanguageIndex;

// Set while the floating position window, respectively the NC-file line list, is shown.
extern uint8_t gPositionWindowOpen;
extern uint8_t gFileListShown;

class TUiWindows {
 public:
  virtual ~TUiWindows() = default;
  // Scrolls the NC-file line list to the source line of element n (0 = top).
  virtual void HighlightFileListLine(int32_t element) = 0;
  // Axis 0..3: a machine position in micrometres; axis 4: the 4th axis's letter.
  virtual void UpdatePositionWindow(int32_t axis, int32_t value) = 0;
};
// Installs the UI's windows (not owned); nullptr: no window is ever open.
void SetUiWindows(TUiWindows* windows);

void HighlightFileListLine(int32_t element);
void UpdatePositionWindow(int32_t axis, int32_t value);
