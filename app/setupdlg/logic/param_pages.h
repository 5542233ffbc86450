// The 22 sheets of the parameter dialog: their page numbers, captions and
// groups, the group buttons that switch among a group's sheets, the order in
// which a showing fills them, and the page the dialog reopens on.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The sheets in the order of their tabs.
enum class TParamPage : uint8_t {
  Geschw,
  Koord,
  Koord2,
  Koord3,
  Sonst,
  Sonst2,
  Werk,
  Werk2,
  Werk3,
  Werk4,
  Werk5,
  Format,
  Maschine,
  Maschinenmasse,
  X4Seite,
  MaschFunk,
  EinAus,
  Schnittstelle,
  Signale,
  Makro,
  Meldung,
  System,
};
inline constexpr int32_t kParamPageCount = 22;

// Sheets of one group share one tab position: one of them shows its tab.
enum class TPageGroup : uint8_t { None, Coordinates, Other, Tools, Machine };

struct TParamPageInfo {
  TParamPage page;
  const char* sheet;    // the sheet's component name
  int32_t number;       // recorded in gLastParamPage when the sheet is shown
  const char* caption;  // the tab's text as the form defines it
  int32_t textEntry;    // entry of text table 4 for the tab; -1 none
  TPageGroup group;
  bool tabVisibleAtStart;
};

// Every sheet, in tab order.
std::span<const TParamPageInfo> ParamPages();
const TParamPageInfo& PageInfo(TParamPage page);
// The sheet of a component name; nullptr when the name is no sheet.
const TParamPageInfo* FindPage(std::string_view sheet);

// The sheets of a showing's fill, in their order.
std::span<const TParamPage> FillOrder();

// A group button: the buttons (on the group's sheets) and the sheet they show.
struct TGroupButton {
  std::span<const char* const> buttons;
  TParamPage target;
};
std::span<const TGroupButton> GroupButtons();
// The target of a group button by the button's name; nullptr when none.
const TGroupButton* FindGroupButton(std::string_view button);

// The sheet a showing makes active for the page number last recorded: the
// page's own sheet for a page of a group and for 6, 8, 9, 14 and 21; the
// speeds sheet for 0, 1, 10 and any other value.
TParamPage SheetForLastPage(int32_t page);

// The page number of the sheet shown last; 1 at program start.
extern int32_t gLastParamPage;
inline int32_t GetLastParamPage() { return gLastParamPage; }
