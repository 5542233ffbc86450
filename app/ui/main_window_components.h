// The components of the main window as designed: menus and their items, the
// tool bar, the preview tool bar with the tool panels, and the status-bar
// panels, each with its name and the text-table entry of its caption or hint.
#pragma once

#include <QStyle>

#include <cstdint>
#include <span>

// Captions of the menus come from text table 1, hints of the buttons from 7.
inline constexpr int32_t kMenuTextTable = 1;
inline constexpr int32_t kHintTextTable = 7;

struct TMenuSpec {
  const char* name;
  int32_t captionEntry;
};

struct TMenuItemSpec {
  const char* name;
  const char* menu;
  int32_t captionEntry;
  const char* shortcut;  // "" when none
  bool enabled;
  bool visible;
  bool separatorBefore;
};

// Which bar a button sits on: the tool bar, the preview tool bar or the row of tool panels.
enum class TButtonBar { Main, Preview, ToolPanels };

struct TButtonSpec {
  const char* name;
  TButtonBar bar;
  int32_t hintEntry;
  QStyle::StandardPixmap icon;
  bool enabled;
  bool checkable;
};

// Containers the job code shows and hides by name.
inline constexpr const char* kPreviewName = "Koordinaten";
inline constexpr const char* kMainBarName = "Panel1";
inline constexpr const char* kPreviewBarName = "Panel2";
inline constexpr const char* kToolPanelBarName = "Panel3";
inline constexpr const char* kStatusBarName = "StatusBar1";

inline constexpr int32_t kStatusPanelCount = 7;
inline constexpr int32_t kHintPanel = 6;
// Object name of status panel 0..6: "StatusPanel0" .. "StatusPanel6".
inline constexpr const char* kStatusPanelPrefix = "StatusPanel";

std::span<const TMenuSpec> MainMenus();
std::span<const TMenuItemSpec> MainMenuItems();
std::span<const TButtonSpec> MainButtons();
