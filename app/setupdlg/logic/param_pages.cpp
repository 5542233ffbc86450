// The parameter dialog's sheets, groups and group buttons.
#include "setupdlg/logic/param_pages.h"

#include <algorithm>
#include <array>

// Static tables describe the parameter dialog's sheets, and small lookups turn a sheet name, a
// page number or a button name into a table entry. A sheet carries two numbers that differ: its
// place in the enum, which selects its row, and the page number in that row, which
// SheetForLastPage turns back into a sheet. The fill order is a separate list that
// TParamDialogLogic::FillAll walks. The page variable starts at 1, the number that leads to the
// speeds sheet. Lookups that return pointers or spans refer to constant tables that live as long
// as the program, so callers may keep the results.
int32_t gLastParamPage = 1;

namespace {

using enum TParamPage;
using G = TPageGroup;

// Rows must stand in the order of the TParamPage values, because PageInfo uses the enum value as
// the index; a row put in elsewhere shifts every later sheet. The page number is independent of
// that place: Sonst is at index 4 but has number 3. In each group other than None, exactly one row
// ends in true.
constexpr std::array<TParamPageInfo, kParamPageCount> kPages = {{
    {Geschw, "TSGeschw", 1, "Geschwindigkeit", 3, G::None, true},
    {Koord, "TSKoord", 2, "Koord", 4, G::Coordinates, true},
    {Koord2, "TSKoord2", 17, "Koord", 4, G::Coordinates, false},
    {Koord3, "TSKoord3", 18, "Koord", 4, G::Coordinates, false},
    {Sonst, "TSSonst", 3, "Sonstige", 7, G::Other, true},
    {Sonst2, "TSSonst2", 22, "Sonstige", 7, G::Other, false},
    {Werk, "TSWerk", 4, "Werkzeuge", 1, G::Tools, true},
    {Werk2, "TSWerk2", 5, "Werk2", 1, G::Tools, false},
    {Werk3, "TSWerk3", 11, "Werk", 1, G::Tools, false},
    {Werk4, "TSWerk4", 13, "Werk", 1, G::Tools, false},
    {Werk5, "TSWerk5", 15, "Werk", 1, G::Tools, false},
    {Format, "TSFormat", 6, "Format", 5, G::None, true},
    {Maschine, "TSMaschine", 7, "Maschine", 6, G::Machine, true},
    {Maschinenmasse, "TSMaschinenmasse", 12, "Masch", 6, G::Machine, false},
    {X4Seite, "TSx4seite", 16, "Masch", 6, G::Machine, false},
    {MaschFunk, "TSMaschFunk", 19, "Masch", 6, G::Machine, false},
    {EinAus, "TSEinAus", 20, "Masch", 6, G::Machine, false},
    {Schnittstelle, "TSSchnittstelle", 8, "Schnitt", 8, G::None, true},
    {Signale, "TSSignale", 9, "Sig/Zeit", 65, G::None, true},
    {Makro, "TSMakro", 14, "Makro", 116, G::None, true},
    {Meldung, "TSMeldung", 21, "Meldungen", 267, G::None, true},
    // The service page shares the speeds page's number, so the dialog
    // reopens on the speeds after it; its captions stand in every language.
    {System, "TSSystem", 1, "System", -1, G::None, false},
}};

// Each sheet stands here once. The order is not that of kPages: Werk, for example, comes after
// Werk2 to Werk5. A new sheet needs an entry here too, or FillAll never fills it.
constexpr std::array<TParamPage, kParamPageCount> kFillOrder = {
    Geschw, Koord, Koord2, Koord3, Schnittstelle, Maschine, Werk2, Werk3, Werk4, Werk5, Werk,
    Sonst,  Sonst2, Signale, Format, System, Maschinenmasse, X4Seite, EinAus, MaschFunk, Makro, Meldung,
};

constexpr const char* kColourButtons[] = {"Button14", "Button3", "Button5", "Button7", "Button21"};
constexpr const char* kSpeedButtons[] = {"Button1", "Button15", "Button6", "Button8", "Button22"};
constexpr const char* kToolSizeButtons[] = {"Button2", "Button4", "Button13", "Button9", "Button23"};
constexpr const char* kChangerButtons[] = {"Button12", "Button11", "Button10", "Button16", "Button24"};
constexpr const char* kLengthButtons[] = {"Button17", "Button18", "Button19", "Button20", "Button25"};
constexpr const char* kCoordinateButtons[] = {"Button30", "Button31", "Button34"};
// The fill code keeps its own list of these three names and enables them only with rotary
// engraving or a tangential knife, so a button added here must be added there as well.
constexpr const char* kRotaryButtons[] = {"Button27", "Button33", "Button36"};
constexpr const char* kCopiesButtons[] = {"Button29", "Button32", "Button35"};
constexpr const char* kMoreButtons[] = {"Button46"};
constexpr const char* kBackButtons[] = {"Button48"};
// Each of the five machine sheets is the target of four buttons, one fewer than the group has
// sheets.
constexpr const char* kAxesButtons[] = {"XYZBtn2", "XYZBtn3", "XYZBtn4", "XYZBtn5"};
constexpr const char* kDimensionButtons[] = {"MassBtn", "MassBtn3", "MassBtn4", "MassBtn5"};
constexpr const char* kFourthAxisButtons[] = {"X4Btn", "X4Btn2", "X4Btn4", "X4Btn5"};
constexpr const char* kFunctionButtons[] = {"FunkBtn", "FunkBtn2", "FunkBtn3", "FunkBtn5"};
constexpr const char* kSignalButtons[] = {"SignalBtn", "SignalBtn2", "SignalBtn3", "SignalBtn4"};

// Pairs each list of buttons with the one sheet they all stand for. A button name should occur in
// one list only, since the search stops at the first match.
const TGroupButton kGroupButtons[] = {
    {kColourButtons, Werk},        {kSpeedButtons, Werk2},       {kToolSizeButtons, Werk3},
    {kChangerButtons, Werk4},      {kLengthButtons, Werk5},      {kCoordinateButtons, Koord},
    {kRotaryButtons, Koord2},      {kCopiesButtons, Koord3},     {kMoreButtons, Sonst2},
    {kBackButtons, Sonst},         {kAxesButtons, Maschine},     {kDimensionButtons, Maschinenmasse},
    {kFourthAxisButtons, X4Seite}, {kFunctionButtons, MaschFunk}, {kSignalButtons, EinAus},
};

}  // namespace

std::span<const TParamPageInfo> ParamPages() { return kPages; }

// The page must be an enum value with a row in kPages; it is used directly as the index.
const TParamPageInfo& PageInfo(TParamPage page) { return kPages[static_cast<std::size_t>(page)]; }

// Compares the characters of the sheet name, case included: "TSWerk2" gives the row of Werk2,
// "tswerk2" gives nullptr.
const TParamPageInfo* FindPage(std::string_view sheet) {
  const auto found = std::ranges::find(kPages, sheet, [](const TParamPageInfo& info) { return std::string_view(info.sheet); });
  return found == kPages.end() ? nullptr : &*found;
}

std::span<const TParamPage> FillOrder() { return kFillOrder; }

std::span<const TGroupButton> GroupButtons() { return kGroupButtons; }

// Searches list by list, so "Button36" is found in the third place of kRotaryButtons and yields
// the entry for Koord2. A name in none of the lists gives nullptr.
const TGroupButton* FindGroupButton(std::string_view button) {
  for (const TGroupButton& group : kGroupButtons) {
    const auto name = [](const char* b) { return std::string_view(b); };
    if (std::ranges::find(group.buttons, button, name) != group.buttons.end()) return &group;
  }
  return nullptr;
}

// Turns a page number into a sheet to show: 17 gives Koord2 and 12 gives Maschinenmasse. No row
// has number 10, so it is mapped by hand to the speeds sheet.
TParamPage SheetForLastPage(int32_t page) {
  if (page == 1 || page == 10) return Geschw;
  for (const TParamPageInfo& info : kPages) {
    // System is passed over because its number is not its own; it can never be the result.
    if (info.number == page && info.page != System) return info.page;
  }
  // A number without a row, such as 0 or 99, still gives a valid sheet.
  return Geschw;
}
