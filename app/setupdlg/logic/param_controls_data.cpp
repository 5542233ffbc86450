// The parameter dialog's control table, sheet by sheet. Within a sheet the
// rows are in the order OK commits them; a row's grid place is its row and
// column in its group box (or the sheet), and text entries are "table:entry"
// of the UI text tables (captions without Cap are the entry's built-in text).
#include "core/base/param_numbers.h"
#include "setupdlg/logic/change_flags.h"
#include "setupdlg/logic/param_control_entry.h"

namespace {

using namespace param;
using enum TShownAs;
using C = TFieldCheck;
using T = TTakeBack;

// Short form for the rows below, where it stands alone in On() or is joined to other change flags
// with |.
constexpr TChangeFlags R = kResumePoint;

// Combo box items: the form's texts and their entries of text table 4.
constexpr TComboItem kEinheitItems[] = {{"mm + mm/s"}, {"mm + mm/min"}, {"inch + inch/min"}};
// MA holds the index of the chosen item, 0 for 1/10 mm up to 6 for 1/72 mil. The order is
// therefore part of the stored parameter: a new unit belongs at the end, or existing values would
// mean another unit. No item names an entry of text table 4, so these captions are the same in
// every language.
constexpr TComboItem kMasseinheitItems[] = {{"1/10 mm"},  {"1/40 mm"},    {"1/100 mm"}, {"1/1000 mm"},
                                            {"1 mil"},    {"1/10 mil"},   {"1/72 mil"}};
// Each caption is its index times 90, as TShownAs::Item90 needs: item 3 stands for 3 x 90 = 270
// degrees. Another angle in between would break that relation for the items after it.
constexpr TComboItem kDrehenItems[] = {{"0"}, {"90"}, {"180"}, {"270"}};
// SEP stores the position in this list, not the text entry. The entries may therefore jump, as
// from 53 to 265, but the items may not change places: item 2 has to stay the park position.
constexpr TComboItem kStartendItems[] = {
    {"stehen bleiben", 51}, {"Nullpunkt", 52}, {"Parkposition", 53}, {"Nullpinkt+Sicherheit", 265}};
// Item 4 takes its entry 4:99 only while a tool changer is present (form 2's rule).
constexpr TComboItem kWerkwechItems[] = {
    {"Nein", 55}, {"Ja", 56}, {"Ja, an Parkposition", 57}, {"Nein, aber neue Werte", 58}, {"Ja, mit Wechsler"}};
// NP stores the index, 0 to 5. The last item has no entry in text table 4, so its caption stays as
// written here while the other five are replaced by their entries.
constexpr TComboItem kNullpunktItems[] = {{"Links unten", 62},  {"Koordinatenursprung", 63}, {"Zentrum", 64},
                                          {"Rechts unten", 302}, {"Rechts mitte", 303},       {"Links oben"}};
// CC holds the index and is one less than the number in the caption: COM1 is 0 and COM4 is 3.
constexpr TComboItem kComItems[] = {{"COM1"}, {"COM2"}, {"COM3"}, {"COM4"}};
// After "kein" at index 0 come two keypads with four directions each, both in the order right, up,
// left, down. For index 6, (6 - 1) / 4 = 1 gives the second keypad and (6 - 1) % 4 = 1 gives
// "hoch". The entries run alongside as 227 + index, so index 6 is entry 233. Keep both blocks in
// the same order when changing the list.
constexpr TComboItem kKeypadItems[] = {
    {"kein", 227},
    {"LC-Keypad X+ rechts", 228},    {"LC-Keypad X+ hoch", 229},    {"LC-Keypad X+ links", 230},
    {"LC-Keypad X+ runter", 231},    {"Profi-Keypad X+ rechts", 232}, {"Profi-Keypad X+ hoch", 233},
    {"Profi-Keypad X+ links", 234},  {"Profi-Keypad X+ runter", 235},
};
// JSTCK holds the index, with 0 for no joystick. The device names carry no text entry and so read
// the same in every language.
constexpr TComboItem kGameportItems[] = {{"Keiner", 88}, {"Gameport1"}, {"Gameport2"}, {"USB"}};
// OVRRESET holds the index, 0 to 3; the text entries follow it as 202 + index.
constexpr TComboItem kOvrResetItems[] = {
    {"Maschinen Reset", 202}, {"Programm Reset", 203}, {"Neue Datei", 204}, {"Jobstart", 205}};
// Shared by the three direction combos of the machine sheet and by x4richt on the X4 sheet, so a
// change here reaches all four. The index is the flag itself: 0 no, 1 yes. The text entries are
// the ones that kWerkwechItems uses for its first two items.
constexpr TComboItem kDirectionItems[] = {{"nein", 55}, {"ja", 56}};
// Index 0 is the negative and 1 the positive direction. Shared by refrichtx, refrichty, refrichtz
// and x4refricht, so all four parameters read the index the same way.
constexpr TComboItem kRefDirectionItems[] = {{"neg.", 45}, {"pos.", 46}};
// RR holds the index. Items 0 to 5 are the six orders of three axes; items 6 and 7 leave z out.
// Axis letters need no translation, hence no text entries.
constexpr TComboItem kRefOrderItems[] = {{"z-x-y"}, {"z-y-x"}, {"x-y-z"}, {"x-z-y"},
                                         {"y-x-z"}, {"y-z-x"}, {"x-y"},   {"y-x"}};
// Has the same captions as kX4ZeroOrderItems but another text entry for the third item, 206
// against 227. The two lists can't be merged without changing a translated text.
constexpr TComboItem kX4RefOrderItems[] = {{"zuerst", 186}, {"zuletzt", 187}, {"keine", 206}};
// For x4nullreihe. The third item shares entry 227 with the "kein" of the keypad list, so a new
// wording of that entry shows in both combos.
constexpr TComboItem kX4ZeroOrderItems[] = {{"zuerst", 186}, {"zuletzt", 187}, {"keine", 227}};
// X4PROG stores the index, not the letter: U is 0 and A is 3. Code that needs the letter has to
// map it back in this order.
constexpr TComboItem kX4LetterItems[] = {{"U"}, {"V"}, {"W"}, {"A"}, {"B"}, {"C"}};
// CB stores the index, not the rate: 9600 is 1 and 115200 is 5. A new rate goes at the end so that
// stored values keep their meaning.
constexpr TComboItem kBaudItems[] = {{"4800"}, {"9600"}, {"19200"}, {"38400"}, {"57600"}, {"115200"}};

// The column heads of the axis fields.
#define AXIS_HEADS(group)                                                                           \
  Lbl("").Cap("X").At(group, 0, 1), Lbl("").Cap("Y").At(group, 0, 2), Lbl("").Cap("Z").At(group, 0, 3)

// In a Value row the bare word, here Speed, is how the value is shown, and C:: names the check run
// on leaving the field. Each speed has its label in column 0, X, Y and Z in columns 1 to 3 under
// the heads, and its unit in column 4. The check follows the axis, so a row copied to another axis
// needs its C::Speed changed too. The flags separate what is sent again: working speeds, jog
// speeds or homing. FindControl can reach the named unit labels, but not the unnamed "ms".
constexpr TControlEntry kGeschw[] = {
    Group("GroupBox3").Text(4, 3).At("", 0, 0, 3),
    AXIS_HEADS("GroupBox3"),
    Lbl("Label15").Text(4, 17).At("GroupBox3", 1, 0),
    Value("geilx", GEX, Real(5, 2), Speed, C::SpeedX).On(kResendSpeeds).At("GroupBox3", 1, 1),
    Value("geily", GEY, Real(5, 2), Speed, C::SpeedY).On(kResendSpeeds).At("GroupBox3", 1, 2),
    Value("geilz", GEZ, Real(5, 2), Speed, C::SpeedZ).On(kResendSpeeds).At("GroupBox3", 1, 3),
    Lbl("Label7").Cap("mm/s").At("GroupBox3", 1, 4),
    Lbl("Label11").Text(4, 18).At("GroupBox3", 2, 0),
    Value("man1x", GM1X, Real(5, 2), Speed, C::SpeedX).On(kResendJogSpeeds).At("GroupBox3", 2, 1),
    Value("man1y", GM1Y, Real(5, 2), Speed, C::SpeedY).On(kResendJogSpeeds).At("GroupBox3", 2, 2),
    Value("man1z", GM1Z, Real(5, 2), Speed, C::SpeedZ).On(kResendJogSpeeds).At("GroupBox3", 2, 3),
    Lbl("Label8").Cap("mm/s").At("GroupBox3", 2, 4),
    Lbl("Label12").Text(4, 19).At("GroupBox3", 3, 0),
    Value("man2x", GM2X, Real(5, 2), Speed, C::SpeedX).On(kResendJogSpeeds).At("GroupBox3", 3, 1),
    Value("man2y", GM2Y, Real(5, 2), Speed, C::SpeedY).On(kResendJogSpeeds).At("GroupBox3", 3, 2),
    Value("man2z", GM2Z, Real(5, 2), Speed, C::SpeedZ).On(kResendJogSpeeds).At("GroupBox3", 3, 3),
    Lbl("Label9").Cap("mm/s").At("GroupBox3", 3, 4),
    Lbl("Label13").Text(4, 20).At("GroupBox3", 4, 0),
    Value("ref1x", GR1X, Real(5, 2), Speed, C::SpeedX).On(kResendHoming).At("GroupBox3", 4, 1),
    Value("ref1y", GR1Y, Real(5, 2), Speed, C::SpeedY).On(kResendHoming).At("GroupBox3", 4, 2),
    Value("ref1z", GR1Z, Real(5, 2), Speed, C::SpeedZ).On(kResendHoming).At("GroupBox3", 4, 3),
    Lbl("Label10").Cap("mm/s").At("GroupBox3", 4, 4),
    Lbl("Label14").Text(4, 21).At("GroupBox3", 5, 0),
    Value("ref2x", GR2X, Real(5, 2), Speed, C::SpeedX).On(kResendHoming).At("GroupBox3", 5, 1),
    Value("ref2y", GR2Y, Real(5, 2), Speed, C::SpeedY).On(kResendHoming).At("GroupBox3", 5, 2),
    Value("ref2z", GR2Z, Real(5, 2), Speed, C::SpeedZ).On(kResendHoming).At("GroupBox3", 5, 3),
    Lbl("Label16").Cap("mm/s").At("GroupBox3", 5, 4),
    Lbl("Label6").Text(4, 22).At("GroupBox3", 6, 0),
    Value("uzeit", EZ, Int(4), Number, C::Int).At("GroupBox3", 6, 1),
    Lbl("").Cap("ms").At("GroupBox3", 6, 2),
    Lbl("Label96").Text(4, 102).At("", 1, 0),
    Value("stddrehzahl", SDREH, Real(5, 0), Number, C::Int).At("", 1, 1),
    Lbl("Label198").Text(4, 201).At("", 2, 0),
    Combo("OvrReset", OVRRESET, kOvrResetItems).At("", 2, 1),
};

// The work area and the zero point run C::WorkArea, while the park position runs the plain
// C::Length. The zero point also has the step T::ZeroPoint, as a new value must mark the zero
// point changed on a referenced machine. The scale fields are Thousandths and ignore the unit
// system: a stored 1000 shows as 1.000. tlift and surfaceblock sit in column 3, below the Z
// values. A new masseinheit converts the job again, while a new einheit needs just a redraw.
constexpr TControlEntry kKoord[] = {
    Group("GroupBox4").Text(4, 23).At("", 0, 0, 3),
    AXIS_HEADS("GroupBox4"),
    Lbl("Label24").Text(4, 24).At("GroupBox4", 1, 0),
    Value("minx", NX, RealSigned(5, 2), Length, C::WorkArea).At("GroupBox4", 1, 1),
    Value("miny", NY, RealSigned(5, 2), Length, C::WorkArea).At("GroupBox4", 1, 2),
    Value("minz", NZ, RealSigned(4, 2), Length, C::WorkArea).At("GroupBox4", 1, 3),
    Lbl("Label25").Cap("mm").At("GroupBox4", 1, 4),
    Lbl("Label20").Text(4, 25).At("GroupBox4", 2, 0),
    Value("maxx", MX, RealSigned(5, 2), Length, C::WorkArea).At("GroupBox4", 2, 1),
    Value("maxy", MY, RealSigned(5, 2), Length, C::WorkArea).At("GroupBox4", 2, 2),
    Value("maxz", MZ, RealSigned(4, 2), Length, C::WorkArea).At("GroupBox4", 2, 3),
    Lbl("Label26").Cap("mm").At("GroupBox4", 2, 4),
    Lbl("Label21").Text(4, 26).At("GroupBox4", 3, 0),
    Value("nullx", UX, RealSigned(5, 2), Length, C::WorkArea).On(kRedrawJob | R).Step(T::ZeroPoint).At("GroupBox4", 3, 1),
    Value("nully", UY, RealSigned(5, 2), Length, C::WorkArea).On(kRedrawJob | R).Step(T::ZeroPoint).At("GroupBox4", 3, 2),
    Value("nullz", UZ, RealSigned(4, 2), Length, C::WorkArea).On(kRedrawJob | R).Step(T::ZeroPoint).At("GroupBox4", 3, 3),
    Lbl("Label27").Cap("mm").At("GroupBox4", 3, 4),
    Lbl("Label22").Text(4, 27).At("GroupBox4", 4, 0),
    Value("parkx", PX, RealSigned(5, 2), Length, C::Length).At("GroupBox4", 4, 1),
    Value("parky", PY, RealSigned(5, 2), Length, C::Length).At("GroupBox4", 4, 2),
    Value("parkz", PZ, RealSigned(4, 2), Length, C::Length).At("GroupBox4", 4, 3),
    Lbl("Label28").Cap("mm").At("GroupBox4", 4, 4),
    Lbl("Label23").Text(4, 28).At("GroupBox4", 5, 0),
    Value("skalx", SX, Real(3, 3), Thousandths, C::Thousandths).On(kRedrawJob | R).At("GroupBox4", 5, 1),
    Value("skaly", SY, Real(3, 3), Thousandths, C::Thousandths).On(kRedrawJob | R).At("GroupBox4", 5, 2),
    Value("skalz", SZ, Real(3, 3), Thousandths, C::Thousandths).On(kRedrawJob | R).At("GroupBox4", 5, 3),
    Lbl("Label78").Text(4, 91).At("GroupBox4", 6, 0),
    Value("tlift", TLIFT, RealSigned(4, 2), Length, C::Length).At("GroupBox4", 6, 3),
    Lbl("Label76").Cap("mm").At("GroupBox4", 6, 4),
    Lbl("Label128").Text(4, 139).At("GroupBox4", 7, 0),
    Value("surfaceblock", SURBL, RealSigned(3, 2), Length, C::Length).At("GroupBox4", 7, 3),
    Lbl("Label129").Cap("mm").At("GroupBox4", 7, 4),
    Lbl("Label29").Text(4, 29).At("", 1, 0),
    Combo("masseinheit", MA, kMasseinheitItems).On(kReconvertJob | R).At("", 1, 1),
    Lbl("Label80").Text(4, 86).At("", 2, 0),
    Combo("einheit", EINH, kEinheitItems).On(kRedrawJob | R).At("", 2, 1),
    Check("abcheck", AC).Text(4, 239).On(R).At("", 3, 0, 2),
    Btn("Button30").Text(3, 20).InBar(),
    Btn("Button27").Text(3, 21).InBar(),
    Btn("Button29").Text(3, 22).InBar(),
};

// The three radio buttons share SCHNENA2, and their last argument is the value each stands for.
// CBT2alle commits the parameter for all three; the other two are T::NotHere, so that OK takes it
// back once. A further choice needs T::NotHere as well. Children find their box by name, which is
// why rows of GBTangens may follow those of GBTangens2. Switching CBTangens on asks for homing
// again, through its own step. TanH is a length and follows EINH, while TanW1 and TanW2 show the
// stored number.
constexpr TControlEntry kKoord2[] = {
    Group("GBRundachse").Text(4, 173).At("", 0, 0),
    Check("RAEna", RAENA).Text(4, 174).Step(T::RotaryAxis).At("GBRundachse", 0, 0, 3),
    Lbl("Label179").Text(4, 175).At("GBRundachse", 1, 0),
    Value("RADurchmesser", RARAD, RealSigned(5, 2), Length, C::Length).On(R).At("GBRundachse", 1, 1),
    Lbl("Label195").Cap("mm").At("GBRundachse", 1, 2),
    Group("GBTangens").Text(4, 190).At("", 1, 0),
    Check("CBTangens", SCHNENA).Text(4, 191).On(kSyncMachine | R).Step(T::Tangential).At("GBTangens", 0, 0, 3),
    Group("GBTangens2").Text(4, 190).At("", 2, 0),
    Radio("CBT2alle", SCHNENA2, 0).Text(4, 291).On(R).At("GBTangens2", 0, 0),
    Radio("CBT2ungerade", SCHNENA2, 1).Text(4, 292).On(R).Step(T::NotHere).At("GBTangens2", 1, 0),
    Radio("CBT2gerade", SCHNENA2, 2).Text(4, 293).On(R).Step(T::NotHere).At("GBTangens2", 2, 0),
    Lbl("Label182").Text(4, 192).At("GBTangens", 1, 0),
    Value("TanW1", SCHNW1, RealSigned(5, 2), Number, C::Int).At("GBTangens", 1, 1),
    Lbl("Label183").Text(4, 193).At("GBTangens", 2, 0),
    Value("TanW2", SCHNW2, RealSigned(5, 2), Number, C::Int).At("GBTangens", 2, 1),
    Lbl("Label184").Text(4, 194).At("GBTangens", 3, 0),
    Value("TanH", SCHNH, RealSigned(5, 2), Length, C::Length).At("GBTangens", 3, 1),
    Lbl("Label196").Cap("mm").At("GBTangens", 3, 2),
    Check("aushebpupd", AUSHEBPUPD).Text(4, 242).At("GBTangens", 4, 0, 3),
    Check("dreh360", DREH360).Text(4, 243).On(R).At("GBTangens", 5, 0, 3),
    Btn("Button31").Text(3, 20).InBar(),
    Btn("Button33").Text(3, 21).InBar(),
    Btn("Button32").Text(3, 22).InBar(),
};

// The counts are whole numbers of up to three digits. The distances are signed lengths, so a
// negative one can be typed, and they are shown in the unit that EINH selects. All four fields
// carry the same flags: any change redraws the job and touches the resume point.
constexpr TControlEntry kKoord3[] = {
    Group("GBNutzen").Text(4, 195).At("", 0, 0),
    Lbl("Label187").Text(4, 196).At("GBNutzen", 0, 0),
    Value("NutzenAnzX", NUANZX, Int(3), Number, C::Int).On(kRedrawJob | R).At("GBNutzen", 0, 1),
    Lbl("Label193").Text(4, 197).At("GBNutzen", 1, 0),
    Value("NutzenDiffX", NUDIFFX, RealSigned(5, 2), Length, C::Length).On(kRedrawJob | R).At("GBNutzen", 1, 1),
    Lbl("Label188").Cap("mm").At("GBNutzen", 1, 2),
    Lbl("Label191").Text(4, 198).At("GBNutzen", 2, 0),
    Value("NutzenAnzY", NUANZY, Int(3), Number, C::Int).On(kRedrawJob | R).At("GBNutzen", 2, 1),
    Lbl("Label192").Text(4, 199).At("GBNutzen", 3, 0),
    Value("NutzenDiffY", NUDIFFY, RealSigned(5, 2), Length, C::Length).On(kRedrawJob | R).At("GBNutzen", 3, 1),
    Lbl("Label194").Cap("mm").At("GBNutzen", 3, 2),
    Btn("Button34").Text(3, 20).InBar(),
    Btn("Button36").Text(3, 21).InBar(),
    Btn("Button35").Text(3, 22).InBar(),
};

// Check boxes fill the left side, each two columns wide, so the labels and combos on the right
// start at column 2. The label "werkwechsel" and the combo "werkwech" differ by their ending, and
// FindControl needs the exact name to get the combo. The texte combo gets an empty item list, so
// its choices don't come from this table, and its step T::Language loads the chosen language and
// labels the windows again. The two dos fields differ in effect: dosnachlauf also sets
// kOptimizeJob, dosvorlauf does not.
constexpr TControlEntry kSonst[] = {
    Check("posspeich", POSSPEICH).Text(4, 237).At("", 0, 0, 2),
    Check("skipfile", SKLF).Text(4, 188).At("", 1, 0, 2),
    Check("autoload", AL).Text(4, 93).At("", 2, 0, 2),
    Check("drillmarks", DJ).Text(4, 94).On(kRedrawJob).At("", 3, 0, 2),
    Check("zclipping", ZCL).Text(4, 96).On(R).At("", 4, 0, 2),
    Check("pwaktiv", PWAK).Text(4, 97).At("", 5, 0, 2),
    Check("resume", RESUME).Text(4, 241).On(R).At("", 6, 0, 2),
    Check("refjob", REFJOB).Text(4, 305).On(R).At("", 7, 0, 2),
    Check("stopuhr", STOPUHR).Text(4, 306).Step(T::Stopwatch).At("", 8, 0, 2),
    Lbl("Label55").Text(4, 50).At("", 0, 2),
    Combo("startend", SEP, kStartendItems).At("", 0, 3),
    Lbl("werkwechsel").Text(4, 54).At("", 1, 2),
    Combo("werkwech", WW, kWerkwechItems).At("", 1, 3),
    Lbl("Label68").Text(4, 61).At("", 2, 2),
    Combo("nullpunkt", NP, kNullpunktItems).On(kRedrawJob | R).Step(T::ZeroPointMode).At("", 2, 3),
    Lbl("Label70").Text(4, 43).At("", 3, 2),
    Combo("texte", TX, {}).Step(T::Language).At("", 3, 3),
    Group("GroupBox27").Text(4, 106).At("", 4, 2, 2),
    Lbl("Label104").Text(4, 107).At("GroupBox27", 0, 0),
    Value("dosvorlauf", DSEIN, Int(4), Number, C::Int).On(R).At("GroupBox27", 0, 1),
    Lbl("Label105").Text(4, 108).At("GroupBox27", 1, 0),
    Value("dosnachlauf", DSAUS, Int(2), Number, C::Int).On(kOptimizeJob | R).At("GroupBox27", 1, 1),
    Btn("Button46").Text(4, 310).InBar(),
};

// ExtEdit is a read-only text, and T::NotHere keeps OK from committing EXTEDIT through this row.
// ControlOfParam doesn't find it either, since its kind is not among those indexed by parameter;
// use FindControl. The digit counts bound what can be typed: tastenorient takes one digit, pwda
// two, CVmin four. CVmin is the one field here whose change converts the job again. PosAnzeige
// both sets kSyncMachine and, through its step, shows or closes the position window.
constexpr TControlEntry kSonst2[] = {
    Lbl("Label119").Text(4, 2).At("", 0, 0),
    Value("progwied", PRGW, Int(3), Number, C::Int).On(R).At("", 0, 1),
    Lbl("Label197").Text(4, 200).At("", 1, 0),
    Value("CVmin", CVMIN, Int(4), Number, C::Int).On(kReconvertJob | R).At("", 1, 1),
    Lbl("Label84").Text(4, 95).At("", 2, 0),
    Value("tastenorient", TO, Int(1), Number, C::Int).At("", 2, 1),
    Lbl("Label86").Text(4, 98).At("", 3, 0),
    Value("pwda", PWDA, Int(2), Number, C::Int).At("", 3, 1),
    Lbl("Label245").Text(4, 309).At("", 4, 0),
    Value("olzkorr", OLZKORR, Int(3), Number, C::Int).At("", 4, 1),
    Check("PosAnzeige", POSANZ).Text(4, 307).On(kSyncMachine).Step(T::PositionWindow).At("", 5, 0, 2),
    Lbl("ExtEditLabel").Text(4, 311).At("", 6, 0),
    Ctl(TControlKind::ReadOnlyText, "ExtEdit").For(EXTEDIT).Step(T::NotHere).At("", 6, 1),
    Btn("Button49").Cap("..").At("", 6, 2),
    Btn("Button48").Text(4, 310).InBar(),
};

// The tool sheets: a column of tool numbers, then one group box per value.
#define TOOL_NUMBERS(group) Lbl("").Run(10).At(group, 1, 0)

// Each Run(10) row becomes ten controls, one per tool, going down from row 1. The third wdreh
// therefore sits in row 1 + 2 = 3 and shows parameter WD1 + 2, which requires the ten parameters
// of a value to be numbered consecutively. All runs start at row 1, so that a tool's fields line
// up with its number across the boxes; moving one run alone would pair values with the wrong tool.
// wbez and wfarb are T::ToolPage: OK takes them back only after the sheet was filled, or unfilled
// fields would overwrite the stored values.
constexpr TControlEntry kWerk[] = {
    Group("GroupBox5").Text(4, 9).At("", 0, 0),
    TOOL_NUMBERS("GroupBox5"),
    Edit("wbez", WB1).Run(10).Step(T::ToolPage).At("GroupBox5", 1, 1),
    Group("GroupBox6").Text(4, 10).At("", 0, 1),
    Ctl(TControlKind::ColourBox, "wfarb").For(WF1).Run(10).On(kRedrawJob).Step(T::ToolPage).At("GroupBox6", 1, 0),
    Group("GroupBox7").Text(4, 11).At("", 0, 2),
    Check("wakt", WA1).Run(10).On(kRedrawJob | R).At("GroupBox7", 1, 0),
    Group("GroupBox21").Text(4, 92).At("", 0, 3),
    Value("wdreh", WD1, Int(5), Number, C::LimitedInt).Run(10).At("GroupBox21", 1, 0),
    Btn("Button14").Text(3, 9).InBar(),
    Btn("Button1").Text(3, 10).InBar(),
    Btn("Button2").Text(3, 11).InBar(),
    Btn("Button12").Text(3, 12).InBar(),
    Btn("Button17").Text(3, 17).InBar(),
};

// Each of the four values has its own change flag, so a commit tells which property of a tool is
// new. The checks follow the movement: weges and waus go through C::SpeedZ, wvges through
// C::SpeedXY. The column of tool numbers stands in the first box alone, hence weges is in column 1
// and the fields of the other boxes are in column 0. The label on top spans four columns, one for
// each box.
constexpr TControlEntry kWerk2[] = {
    Lbl("Label118").Text(4, 115).At("", 0, 0, 4),
    Group("GroupBox12").Text(4, 13).At("", 1, 0),
    TOOL_NUMBERS("GroupBox12"),
    Value("weges", WE1, Real(4, 2), Speed, C::SpeedZ).Run(10).On(kToolPlunge).At("GroupBox12", 1, 1),
    Group("GroupBox13").Text(4, 14).At("", 1, 1),
    Value("wvges", WV1, Real(4, 2), Speed, C::SpeedXY).Run(10).On(kToolFeed).At("GroupBox13", 1, 0),
    Group("GroupBox14").Text(4, 15).At("", 1, 2),
    Value("waus", WAU1, Real(4, 2), Speed, C::SpeedZ).Run(10).On(kToolRetract).At("GroupBox14", 1, 0),
    Group("GroupBox15").Text(4, 16).At("", 1, 3),
    Value("wbd", WBD1, Int(2), Number, C::Int).Run(10).On(kToolBrake).At("GroupBox15", 1, 0),
    Btn("Button3").Text(3, 9).InBar(),
    Btn("Button15").Text(3, 10).InBar(),
    Btn("Button4").Text(3, 11).InBar(),
    Btn("Button11").Text(3, 12).InBar(),
    Btn("Button18").Text(3, 17).InBar(),
};

// All three values set kToolDepth, since each takes part in how deep a tool works; wied and zust
// also touch the resume point. wied is a count, shown as stored without decimals, while wtief and
// zust are lengths that follow EINH. The formats are unsigned, so no minus sign can be typed in
// any of them.
constexpr TControlEntry kWerk3[] = {
    Lbl("Label117").Text(4, 113).At("", 0, 0, 3),
    Group("GroupBox23").Text(4, 12).At("", 1, 0),
    TOOL_NUMBERS("GroupBox23"),
    Value("wtief", WT1, Real(4, 2), Length, C::Length).Run(10).On(kToolDepth).At("GroupBox23", 1, 1),
    Group("GroupBox11").Text(4, 100).At("", 1, 1),
    Value("wied", WPW1, Real(2, 0), Number, C::Int).Run(10).On(kToolDepth | R).At("GroupBox11", 1, 0),
    Group("GroupBox24").Text(4, 101).At("", 1, 2),
    Value("zust", WZK1, Real(3, 2), Length, C::Length).Run(10).On(kToolDepth | R).At("GroupBox24", 1, 0),
    Btn("Button5").Text(3, 9).InBar(),
    Btn("Button6").Text(3, 10).InBar(),
    Btn("Button13").Text(3, 11).InBar(),
    Btn("Button10").Text(3, 12).InBar(),
    Btn("Button19").Text(3, 17).InBar(),
};

// One box for each of X, Y, Z and U, with ten signed lengths in each. X and Y allow five digits
// before the point, Z and U four. Tool 4 has its values in row 4 of every box, at WWX1 + 3, WWY1 +
// 3, WWZ1 + 3 and WWU1 + 3. Every field touches the resume point.
constexpr TControlEntry kWerk4[] = {
    Lbl("Label116").Text(4, 114).At("", 0, 0, 4),
    Group("GroupBox28").Text(4, 110).At("", 1, 0),
    TOOL_NUMBERS("GroupBox28"),
    Value("wwx", WWX1, RealSigned(5, 2), Length, C::Length).Run(10).On(R).At("GroupBox28", 1, 1),
    Group("GroupBox29").Text(4, 111).At("", 1, 1),
    Value("wwy", WWY1, RealSigned(5, 2), Length, C::Length).Run(10).On(R).At("GroupBox29", 1, 0),
    Group("GroupBox30").Text(4, 112).At("", 1, 2),
    Value("wwz", WWZ1, RealSigned(4, 2), Length, C::Length).Run(10).On(R).At("GroupBox30", 1, 0),
    Group("GroupBox36").Text(4, 240).At("", 1, 3),
    Value("wwu", WWU1, RealSigned(4, 2), Length, C::Length).Run(10).On(R).At("GroupBox36", 1, 0),
    Btn("Button7").Text(3, 9).InBar(),
    Btn("Button8").Text(3, 10).InBar(),
    Btn("Button9").Text(3, 11).InBar(),
    Btn("Button16").Text(3, 12).InBar(),
    Btn("Button20").Text(3, 17).InBar(),
};

// The left box holds one length per tool, the right box a single X, Y, Z position with three
// switches. Run names get a number appended, so the names made from "wlen" can't collide with
// wlenx, wleny or wlenz. EDTL is the check box edittoollen on the System sheet, whose step
// T::ToolLengths switches the length fields over when it is committed. Every value and switch on
// this sheet touches the resume point.
constexpr TControlEntry kWerk5[] = {
    Lbl("Label150").Text(4, 138).At("", 0, 0, 2),
    Group("GroupBox32").Text(4, 177).At("", 1, 0),
    TOOL_NUMBERS("GroupBox32"),
    // Read-only unless EDTL makes them editable.
    Value("wlen", WLEN1, RealSigned(4, 2), Length, C::Length).Run(10).On(R).At("GroupBox32", 1, 1),
    Group("GroupBox33").Text(4, 178).At("", 1, 1),
    Lbl("").Cap("X").At("GroupBox33", 0, 0),
    Value("wlenx", WLENX, RealSigned(5, 2), Length, C::Length).On(R).At("GroupBox33", 0, 1),
    Lbl("").Cap("Y").At("GroupBox33", 1, 0),
    Value("wleny", WLENY, RealSigned(5, 2), Length, C::Length).On(R).At("GroupBox33", 1, 1),
    Lbl("").Cap("Z").At("GroupBox33", 2, 0),
    Value("wlenz", WLENZ, RealSigned(5, 2), Length, C::Length).On(R).At("GroupBox33", 2, 1),
    Check("wlenanaus", WLENA).Text(4, 179).On(R).At("GroupBox33", 3, 0, 2),
    Check("wlautomess", LAUTOMESS).Text(4, 264).On(R).At("GroupBox33", 4, 0, 2),
    Check("wlschnell", LSCHNELL).Text(4, 273).On(R).At("GroupBox33", 5, 0, 2),
    Btn("Button21").Text(3, 9).InBar(),
    Btn("Button22").Text(3, 10).InBar(),
    Btn("Button23").Text(3, 11).InBar(),
    Btn("Button24").Text(3, 12).InBar(),
    Btn("Button25").Text(3, 17).InBar(),
};

// The nine radio buttons stand for SP values 0 to 8, one less than the number in their names:
// RadioButton4 is 3, DIN/ISO. The value is what gets stored, so a format may move to another row
// but must keep its number. RadioButton1 commits SP for the whole group and the others are
// T::NotHere; a tenth button would need that too. Switches that change how the file is read, such
// as zinvert, xspieg or drehen, carry kReconvertJob; the ignore switches touch just the resume
// point.
constexpr TControlEntry kFormat[] = {
    Group("GroupBox1").Text(4, 5).At("", 0, 0),
    Radio("RadioButton1", SP, 0).Cap("HPGL").On(kRedrawJob | R).At("GroupBox1", 0, 0),
    Radio("RadioButton2", SP, 1).Text(4, 30).On(kRedrawJob | R).Step(T::NotHere).At("GroupBox1", 1, 0),
    Radio("RadioButton3", SP, 2).Text(4, 31).On(kRedrawJob | R).Step(T::NotHere).At("GroupBox1", 2, 0),
    Radio("RadioButton4", SP, 3).Cap("DIN/ISO").On(kRedrawJob | R).Step(T::NotHere).At("GroupBox1", 3, 0),
    Radio("RadioButton5", SP, 4).Cap("MultiCAM (3D)").On(kRedrawJob | R).Step(T::NotHere).At("GroupBox1", 4, 0),
    Radio("RadioButton6", SP, 5).Cap("MultiCAM (2D)").On(kRedrawJob | R).Step(T::NotHere).At("GroupBox1", 5, 0),
    Radio("RadioButton7", SP, 6).Cap("ISEL NCP").On(kRedrawJob | R).Step(T::NotHere).At("GroupBox1", 6, 0),
    Radio("RadioButton8", SP, 7).Cap("PostScript (EPS, AI)").On(kRedrawJob | R).Step(T::NotHere).At("GroupBox1", 7, 0),
    Radio("RadioButton9", SP, 8).Cap("DXF").On(kRedrawJob | R).Step(T::NotHere).At("GroupBox1", 8, 0),
    Check("autoident", AI).Text(4, 32).On(R).At("", 0, 1, 2),
    Check("CBNCFile", NCFENSTER).Text(4, 263).On(kReconvertJob).Step(T::FileWindow).At("", 1, 1, 2),
    Check("gesignore", GI).Text(4, 75).On(R).At("", 2, 1, 2),
    Check("drehignore", DI).Text(4, 79).On(R).At("", 3, 1, 2),
    Check("pa00ignore", PA00).Text(4, 104).On(R).At("", 4, 1, 2),
    Check("zinvert", ZINV).Text(4, 90).On(kReconvertJob | R).At("", 5, 1, 2),
    Check("ijabsolut", BOSCH).Text(4, 103).On(kReconvertJob | R).At("", 6, 1, 2),
    Check("noautoout", NOAO).Text(4, 189).On(R).At("", 7, 1, 2),
    Lbl("Label199").Text(4, 73).At("", 8, 1),
    Check("xspieg", SPX).Cap("X").On(kReconvertJob | R).At("", 9, 1),
    Check("yspieg", SPY).Cap("Y").On(kReconvertJob | R).At("", 9, 2),
    Lbl("Label200").Text(4, 74).At("", 10, 1),
    Combo("drehen", NCDREHEN, kDrehenItems, true).On(kReconvertJob | R).At("", 10, 2),
};

// Rows are properties and columns 1 to 3 the axes, so each property needs three entries in step
// with each other. The maximum and start speeds are Thousandths rather than Speed: a stored 50000
// shows as 50.00 whatever EINH says, which is why their unit label can be a fixed, unnamed "mm/s".
// Most values set kSyncMachine, but the homing directions set kResendHoming, and refreihe and
// drehzahl set nothing extra. The buttons in the bar have no parameter, so OK has nothing to take
// back from them.
constexpr TControlEntry kMaschine[] = {
    Group("GroupBox2").Text(4, 33).At("", 0, 0, 3),
    AXIS_HEADS("GroupBox2"),
    Lbl("Label34").Text(4, 34).At("GroupBox2", 1, 0),
    Value("auflx", AZX, Real(5, 0), Number, C::Int).On(kSyncMachine | R).At("GroupBox2", 1, 1),
    Value("aufly", AZY, Real(5, 0), Number, C::Int).On(kSyncMachine | R).At("GroupBox2", 1, 2),
    Value("auflz", AZZ, Real(5, 0), Number, C::Int).On(kSyncMachine | R).At("GroupBox2", 1, 3),
    Lbl("Label35").Text(4, 42).At("GroupBox2", 1, 4),
    Lbl("Label30").Text(4, 35).At("GroupBox2", 2, 0),
    Value("auflwx", ANX, Real(3, 3), Thousandths, C::Thousandths).On(kSyncMachine | R).At("GroupBox2", 2, 1),
    Value("auflwy", ANY, Real(3, 3), Thousandths, C::Thousandths).On(kSyncMachine | R).At("GroupBox2", 2, 2),
    Value("auflwz", ANZ, Real(3, 3), Thousandths, C::Thousandths).On(kSyncMachine | R).At("GroupBox2", 2, 3),
    Lbl("Label36").Text(4, 80).At("GroupBox2", 2, 4),
    Lbl("Label31").Text(4, 36).At("GroupBox2", 3, 0),
    Value("gmaxx", GMX, Real(4, 2), Thousandths, C::Thousandths).On(kSyncMachine).At("GroupBox2", 3, 1),
    Value("gmaxy", GMY, Real(4, 2), Thousandths, C::Thousandths).On(kSyncMachine).At("GroupBox2", 3, 2),
    Value("gmaxz", GMZ, Real(4, 2), Thousandths, C::Thousandths).On(kSyncMachine).At("GroupBox2", 3, 3),
    Lbl("").Cap("mm/s").At("GroupBox2", 3, 4),
    Lbl("Label32").Text(4, 37).At("GroupBox2", 4, 0),
    Value("gssx", GSX, Real(4, 2), Thousandths, C::Thousandths).On(kSyncMachine).At("GroupBox2", 4, 1),
    Value("gssy", GSY, Real(4, 2), Thousandths, C::Thousandths).On(kSyncMachine).At("GroupBox2", 4, 2),
    Value("gssz", GSZ, Real(4, 2), Thousandths, C::Thousandths).On(kSyncMachine).At("GroupBox2", 4, 3),
    Lbl("").Cap("mm/s").At("GroupBox2", 4, 4),
    Lbl("Label33").Text(4, 38).At("GroupBox2", 5, 0),
    Value("rampx", RMPX, Real(4, 0), Number, C::Int).On(kSyncMachine).At("GroupBox2", 5, 1),
    Value("rampy", RMPY, Real(4, 0), Number, C::Int).On(kSyncMachine).At("GroupBox2", 5, 2),
    Value("rampz", RMPZ, Real(4, 0), Number, C::Int).On(kSyncMachine).At("GroupBox2", 5, 3),
    Lbl("").Cap("ms").At("GroupBox2", 5, 4),
    Lbl("Label43").Text(4, 39).At("GroupBox2", 6, 0),
    Combo("richtx", FX, kDirectionItems).On(kSyncMachine | R).At("GroupBox2", 6, 1),
    Combo("richty", FY, kDirectionItems).On(kSyncMachine | R).At("GroupBox2", 6, 2),
    Combo("richtz", FZ, kDirectionItems).On(kSyncMachine | R).At("GroupBox2", 6, 3),
    Lbl("Label44").Text(4, 40).At("GroupBox2", 7, 0),
    Combo("refrichtx", RRX, kRefDirectionItems).On(kResendHoming | R).At("GroupBox2", 7, 1),
    Combo("refrichty", RRY, kRefDirectionItems).On(kResendHoming | R).At("GroupBox2", 7, 2),
    Combo("refrichtz", RRZ, kRefDirectionItems).On(kResendHoming | R).At("GroupBox2", 7, 3),
    Lbl("Label56").Text(4, 44).At("GroupBox2", 7, 4),
    Lbl("Label57").Text(4, 41).At("GroupBox2", 8, 0),
    Combo("refreihe", RR, kRefOrderItems).At("GroupBox2", 8, 1),
    Lbl("Label71").Text(4, 78).At("", 1, 0),
    Value("drehzahl", DREH, Real(5, 0), Number, C::Int).At("", 1, 1),
    Btn("MassBtn").Text(3, 8).InBar(),
    Btn("X4Btn").Text(3, 27).InBar(),
    Btn("FunkBtn").Text(3, 30).InBar(),
    Btn("SignalBtn").Text(3, 29).InBar(),
};

// The lengths here are Thousandths and go through C::SoftLimit, so they stay in millimetres in
// every unit system and the "mm" labels are fixed. The Z fields allow one digit less before the
// point than X and Y. The effects differ by row: the limits touch the resume point, reference
// position and offset also send homing again, and the spiel values also set kSyncMachine. The
// button names end in 2 because names must be unique in the dialog: of two equal ones FindControl
// would return the first.
constexpr TControlEntry kMaschinenmasse[] = {
    Group("GroupBox26").Text(4, 33).At("", 0, 0, 2),
    AXIS_HEADS("GroupBox26"),
    Lbl("Label100").Text(4, 105).At("GroupBox26", 1, 0),
    Value("abminx", ABNX, RealSigned(5, 2), Thousandths, C::SoftLimit).On(R).At("GroupBox26", 1, 1),
    Value("abminy", ABNY, RealSigned(5, 2), Thousandths, C::SoftLimit).On(R).At("GroupBox26", 1, 2),
    Value("abminz", ABNZ, RealSigned(4, 2), Thousandths, C::SoftLimit).On(R).At("GroupBox26", 1, 3),
    Lbl("").Cap("mm").At("GroupBox26", 1, 4),
    Lbl("Label101").Text(4, 25).At("GroupBox26", 2, 0),
    Value("abmaxx", ABMX, RealSigned(5, 2), Thousandths, C::SoftLimit).On(R).At("GroupBox26", 2, 1),
    Value("abmaxy", ABMY, RealSigned(5, 2), Thousandths, C::SoftLimit).On(R).At("GroupBox26", 2, 2),
    Value("abmaxz", ABMZ, RealSigned(4, 2), Thousandths, C::SoftLimit).On(R).At("GroupBox26", 2, 3),
    Lbl("").Cap("mm").At("GroupBox26", 2, 4),
    Lbl("Label228").Text(4, 266).At("GroupBox26", 3, 0),
    Value("refposx", REFPOSX, RealSigned(5, 2), Thousandths, C::SoftLimit).On(kResendHoming | R).At("GroupBox26", 3, 1),
    Value("refposy", REFPOSY, RealSigned(5, 2), Thousandths, C::SoftLimit).On(kResendHoming | R).At("GroupBox26", 3, 2),
    Value("refposz", REFPOSZ, RealSigned(4, 2), Thousandths, C::SoftLimit).On(kResendHoming | R).At("GroupBox26", 3, 3),
    Lbl("").Cap("mm").At("GroupBox26", 3, 4),
    Lbl("Label246").Text(4, 274).At("GroupBox26", 4, 0),
    Value("offsetx", OFFSETX, RealSigned(5, 2), Thousandths, C::SoftLimit).On(kResendHoming | R).At("GroupBox26", 4, 1),
    Value("offsety", OFFSETY, RealSigned(5, 2), Thousandths, C::SoftLimit).On(kResendHoming | R).At("GroupBox26", 4, 2),
    Value("offsetz", OFFSETZ, RealSigned(4, 2), Thousandths, C::SoftLimit).On(kResendHoming | R).At("GroupBox26", 4, 3),
    Lbl("").Cap("mm").At("GroupBox26", 4, 4),
    Lbl("Label234").Text(4, 275).At("GroupBox26", 5, 0),
    Value("spielx", SPIELX, Int(4), Number, C::Int).On(kSyncMachine | R).At("GroupBox26", 5, 1),
    Value("spiely", SPIELY, Int(4), Number, C::Int).On(kSyncMachine | R).At("GroupBox26", 5, 2),
    Value("spielz", SPIELZ, Int(4), Number, C::Int).On(kSyncMachine | R).At("GroupBox26", 5, 3),
    Lbl("Label247").Text(4, 276).At("GroupBox26", 5, 4),
    Check("szangedefzu", SZDZ).Text(4, 180).On(R).At("", 1, 0, 2),
    Check("mbcheck", MBC).Text(4, 238).On(R).At("", 2, 0, 2),
    Check("reffrei", REFFREI).Text(4, 262).At("", 3, 0, 2),
    Lbl("Label242").Text(4, 288).At("", 4, 0),
    Value("bahnfaktor", BAHNFAKTOR, Int(2), Number, C::Int).On(R).At("", 4, 1),
    Btn("XYZBtn2").Text(3, 28).InBar(),
    Btn("X4Btn2").Text(3, 27).InBar(),
    Btn("FunkBtn2").Text(3, 30).InBar(),
    Btn("SignalBtn2").Text(3, 29).InBar(),
};

// x4gmax carries two parameters: its check sets X4GE after X4GM. X4GE has no control of its own,
// so ControlOfParam(X4GE) gives nullptr. Jog and homing speeds put two fields side by side in
// columns 1 and 2, which pushes the units of all rows to column 3. Speeds run C::StepRate, unlike
// the axis speeds of the other sheets. The direction combos reuse the item lists of the machine
// sheet. MassBtn3 has both a text entry and a literal caption; AppendRun keeps the literal when
// the table is built.
constexpr TControlEntry kX4Seite[] = {
    Lbl("Label154").Text(4, 185).At("", 0, 0),
    Group("GroupBox35").Text(4, 181).At("", 1, 0),
    Lbl("Label155").Text(4, 34).At("GroupBox35", 0, 0),
    Value("x4aufl", X4AZ, Real(6, 0), Number, C::Int).On(kSyncMachine | R).At("GroupBox35", 0, 1),
    Lbl("Label156").Text(4, 42).At("GroupBox35", 0, 3),
    Lbl("Label157").Text(4, 35).At("GroupBox35", 1, 0),
    Value("x4auflw", X4AN, Real(3, 3), Thousandths, C::Thousandths).On(kSyncMachine | R).At("GroupBox35", 1, 1),
    Lbl("Label158").Cap("mm/U").At("GroupBox35", 1, 3),
    Lbl("Label161").Text(4, 36).At("GroupBox35", 2, 0),
    Value("x4gmax", X4GM, Real(6, 2), Speed, C::StepRate).Also(X4GE).On(kResendSpeeds | R).At("GroupBox35", 2, 1),
    Lbl("Label163").Cap("mm/s").At("GroupBox35", 2, 3),
    Lbl("Label159").Text(4, 37).At("GroupBox35", 3, 0),
    Value("x4gss", X4GS, Real(5, 2), Speed, C::StepRate).On(kResendSpeeds | R).At("GroupBox35", 3, 1),
    Lbl("Label164").Cap("mm/s").At("GroupBox35", 3, 3),
    Lbl("Label169").Text(4, 38).At("GroupBox35", 4, 0),
    Value("x4ramp", X4RMP, Real(4, 0), Number, C::Int).On(kResendSpeeds | R).At("GroupBox35", 4, 1),
    Lbl("Label160").Text(4, 289).At("GroupBox35", 5, 0),
    Value("x4man1", X4GM1, Real(6, 2), Speed, C::StepRate).On(kResendJogSpeeds | R).At("GroupBox35", 5, 1),
    Value("x4man2", X4GM2, Real(5, 2), Speed, C::StepRate).On(kResendJogSpeeds | R).At("GroupBox35", 5, 2),
    Lbl("Label168").Cap("mm/s").At("GroupBox35", 5, 3),
    Lbl("Label162").Text(4, 290).At("GroupBox35", 6, 0),
    Value("x4ref1", X4GR1, Real(6, 2), Speed, C::StepRate).On(kResendHoming | R).At("GroupBox35", 6, 1),
    Value("x4ref2", X4GR2, Real(5, 2), Speed, C::StepRate).On(kResendHoming | R).At("GroupBox35", 6, 2),
    Lbl("Label170").Cap("mm/s").At("GroupBox35", 6, 3),
    Lbl("Label172").Text(4, 182).At("GroupBox35", 7, 0),
    Value("x4offset", X4OFF, RealSigned(4, 2), Length, C::Length).On(kResendHoming | R).At("GroupBox35", 7, 1),
    Lbl("Label173").Cap("mm").At("GroupBox35", 7, 3),
    Lbl("Label176").Text(4, 26).At("GroupBox35", 8, 0),
    Value("x4null", X4U, RealSigned(4, 2), Length, C::Length).On(R).At("GroupBox35", 8, 1),
    Lbl("Label165").Text(4, 39).At("GroupBox35", 9, 0),
    Combo("x4richt", X4F, kDirectionItems).On(kSyncMachine | R).At("GroupBox35", 9, 1),
    Lbl("Label166").Text(4, 40).At("GroupBox35", 10, 0),
    Combo("x4refricht", X4RR, kRefDirectionItems).On(kResendHoming | R).At("GroupBox35", 10, 1),
    Lbl("Label167").Text(4, 44).At("GroupBox35", 10, 2),
    Lbl("Label174").Text(4, 183).At("GroupBox35", 11, 0),
    Combo("x4prog", X4PROG, kX4LetterItems).On(kReconvertJob | R).At("GroupBox35", 11, 1),
    Lbl("Label175").Text(4, 184).At("GroupBox35", 12, 0),
    Combo("x4refreihe", X4RF, kX4RefOrderItems).On(R).At("GroupBox35", 12, 1),
    Lbl("Label243").Text(4, 299).At("GroupBox35", 13, 0),
    Combo("x4nullreihe", X4NULLREIHE, kX4ZeroOrderItems).On(R).At("GroupBox35", 13, 1),
    Btn("XYZBtn3").Text(3, 28).InBar(),
    Btn("MassBtn3").Text(3, 8).Cap("Maße...").InBar(),
    Btn("FunkBtn3").Text(3, 30).InBar(),
    Btn("SignalBtn3").Text(3, 29).InBar(),
};

// The CBM check boxes name no parameter, so they keep kNoParam: ControlOfParam can't find them and
// the table gives OK nothing to store. Code that uses them has to go through FindControl. They
// fill rows 1 to 11 of column 0, with Label203 below in row 12, so a further box has to move that
// label down. taktlaenge and taktinv are ordinary parameters; taktlaenge also sets kSyncMachine,
// taktinv does not.
constexpr TControlEntry kMaschFunk[] = {
    Lbl("Label201").Text(4, 260).At("", 0, 0),
    Check("CBMMakro").Text(4, 250).At("", 1, 0),
    Check("CBMDigitalisieren").Text(4, 251).At("", 2, 0),
    Check("CBMRundgravur").Text(4, 252).At("", 3, 0),
    Check("CBM4Achse").Text(4, 253).At("", 4, 0),
    Check("CBMTangential").Text(4, 254).At("", 5, 0),
    Check("CBMATC").Text(4, 255).At("", 6, 0),
    Check("CBMATCX4").Text(4, 294).At("", 7, 0),
    Check("CBMLaenge").Text(4, 256).At("", 8, 0),
    Check("CBMTaster").Text(4, 257).At("", 9, 0),
    Check("CBMDoppelkopf").Text(4, 258).At("", 10, 0),
    Check("CBMMeldung").Text(4, 272).At("", 11, 0),
    Lbl("Label203").Text(4, 259).At("", 12, 0),
    Group("GroupBox38").Text(4, 301).At("", 1, 1, 1),
    Lbl("Label248").Text(4, 277).At("GroupBox38", 0, 0),
    Value("taktlaenge", TAKTLAENGE, Int(2), Number, C::Int).On(kSyncMachine | R).At("GroupBox38", 0, 1),
    Check("taktinv", TAKTINV).Text(4, 300).On(R).At("GroupBox38", 1, 0, 2),
    Btn("XYZBtn4").Text(3, 28).InBar(),
    Btn("MassBtn4").Text(3, 8).InBar(),
    Btn("X4Btn4").Text(3, 27).InBar(),
    Btn("SignalBtn4").Text(3, 29).InBar(),
};

// The signal page's assignments are its own unit's (page_contents.h); its
// port addresses are parameters.
constexpr TControlEntry kEinAus[] = {
    Lbl("Label235").Text(4, 282).At("", 0, 0),
    Lbl("").Cap("LPT1").At("", 1, 0),
    Hex("LPT1Edit", LPT1PORT, C::PortAddress).Step(T::NotHere).At("", 1, 1),
    Lbl("").Cap("LPT2").At("", 2, 0),
    Hex("LPT2Edit", LPT2PORT, C::PortAddress).At("", 2, 1),
    Btn("XYZBtn5").Text(3, 28).InBar(),
    Btn("MassBtn5").Text(3, 8).InBar(),
    Btn("X4Btn5").Text(3, 27).InBar(),
    Btn("FunkBtn5").Text(3, 30).InBar(),
};

// stepport and LPT1Edit on the EinAus sheet show the same parameter, LPT1PORT. This row commits
// it, and its step rebuilds the pin lists; LPT1Edit is T::NotHere, so the value isn't taken back
// twice. The check C::StepPort copies the address to the other edit to keep both in agreement. The
// three combos each have a step of their own, because a new port, keypad or joystick takes effect
// only when the link, the key bindings or the joystick is set up again.
constexpr TControlEntry kSchnittstelle[] = {
    Lbl("Label1").Text(4, 59).At("", 0, 0),
    Combo("com", CC, kComItems).On(R).Step(T::ComPort).At("", 0, 1),
    Lbl("Label2").Text(4, 60).At("", 1, 0),
    Combo("keypad", SS, kKeypadItems).On(R).Step(T::Keypad).At("", 1, 1),
    Lbl("Label74").Text(4, 87).At("", 2, 0),
    Combo("gameport", JSTCK, kGameportItems).On(R).Step(T::Joystick).At("", 2, 1),
    Lbl("Label238").Text(4, 287).At("", 3, 0),
    Hex("stepport", LPT1PORT, C::StepPort).Step(T::StepPort).At("", 3, 1),
    Lbl("Label239").Cap("hex").At("", 3, 2),
};

// The order of wartenaufstart and wiederholung matters. OK commits the rows in table order, so WST
// is already taken back when the step T::Repetition runs for AW, which it holds off while WST is
// off. With the rows swapped, AW would be judged by the WST from before. The three waiting times
// are real fields with no digits after the point and are shown as stored.
constexpr TControlEntry kSignale[] = {
    Group("GroupBox16").Text(4, 72).At("", 0, 0),
    Lbl("Label69").Text(4, 66).At("GroupBox16", 0, 0),
    Check("wartenaufstart", WST).Text(4, 67).At("GroupBox16", 1, 0),
    Check("wiederholung", AW).Text(4, 68).On(R).Step(T::Repetition).At("GroupBox16", 2, 0),
    Check("wartenaufz", WZ).Text(4, 69).At("GroupBox16", 3, 0),
    Check("wartenaufzoben", WZO).Text(4, 109).At("GroupBox16", 4, 0),
    Check("wartenaufspindel", WSP).Text(4, 70).At("GroupBox16", 5, 0),
    Check("wartenaufspannung", WAS).Text(4, 71).At("GroupBox16", 6, 0),
    Check("sensorautomatik", SENSAUTO).Text(4, 225).At("GroupBox16", 7, 0),
    Check("sensorreferenzfahrt", SENSREF).Text(4, 226).At("GroupBox16", 8, 0),
    Group("GroupBox18").Text(4, 176).At("", 0, 1),
    Lbl("Label73").Text(4, 77).At("GroupBox18", 0, 0),
    Value("wartsenk", WNS, Real(5, 0), Number, C::Int).At("GroupBox18", 0, 1),
    Lbl("Label72").Text(4, 76).At("GroupBox18", 1, 0),
    Value("wartheb", WNH, Real(5, 0), Number, C::Int).At("GroupBox18", 1, 1),
    Lbl("Label77").Text(4, 89).At("GroupBox18", 2, 0),
    Value("wartspindel", SZEIT, Real(5, 0), Number, C::Int).At("GroupBox18", 2, 1),
};

// The macro editor's own controls are its unit's (page_contents.h).
constexpr TControlEntry kMakro[] = {
    Check("CBIgnoreSignals", IGSIG).Text(4, 137).At("", 0, 0),
    Check("CBMakroInaktiv", MAKIA).Text(4, 249).At("", 1, 0),
};

// One row per message: its number, text, stop and quit flags, picture and
// the button that chooses the picture. The controls of message k are the
// controls of row k.
constexpr TControlEntry kMeldung[] = {
    Lbl("Label227").Text(4, 270).At("", 0, 1),
    Lbl("Label225").Text(4, 268).At("", 0, 2),
    Lbl("Label226").Text(4, 269).At("", 0, 3),
    Lbl("Label224").Text(4, 271).At("", 0, 4),
    Lbl("").Run(10).At("", 1, 0),
    Edit("MEdit", MMELD1).Run(10).Step(T::Message).At("", 1, 1),
    Check("MStop", MSTOP1).Run(10).Step(T::Message).At("", 1, 2),
    Check("MQuit", MQUIT1).Run(10).Step(T::Message).At("", 1, 3),
    // The pictures are chosen by the ".." buttons, which set the message records at once.
    Ctl(TControlKind::Picture, "Image").For(MBILD1).Run(10).Step(T::NotHere).At("", 1, 4),
    Btn("Button26").Cap("..").At("", 1, 5),
    Btn("Button28").Cap("..").At("", 2, 5),
    Btn("Button").Cap("..").Run(8, 37).At("", 3, 5),
};

// The service page: its captions stand in every language.
constexpr TControlEntry kSystem[] = {
    Lbl("").Cap("Kreisauflösung").At("", 0, 0),
    Value("kreis", KR, Int(5), Number, C::Int).On(kRedrawJob).At("", 0, 1),
    Lbl("").Cap("TO-Zeit Parameter").At("", 1, 0),
    Value("toparam", TOP, Int(5), Number, C::Int).On(R).At("", 1, 1),
    Lbl("").Cap("TO-Zeit Fahren").At("", 2, 0),
    Value("tofahren", TOF, Int(5), Number, C::Int).On(R).At("", 2, 1),
    Lbl("").Cap("TO-Zeit Bremsen").At("", 3, 0),
    Value("tobremsen", TOB, Int(5), Number, C::Int).On(R).At("", 3, 1),
    Lbl("").Cap("OEM").At("", 4, 0),
    Value("oemvers", OEM, Int(1), Number, C::Int).On(R).At("", 4, 1),
    Lbl("").Cap("Baudrate").At("", 5, 0),
    Combo("combaud", CB, kBaudItems).Step(T::BaudRate).At("", 5, 1),
    Lbl("").Cap("Grafik Überlesen 1").At("", 6, 0),
    Value("GrafUpd1", GUPD1, Int(8), Number, C::Int).On(R).At("", 6, 1),
    Lbl("").Cap("Grafik Überlesen 2").At("", 7, 0),
    Value("GrafUpd2", GUPD2, Int(8), Number, C::Int).On(R).At("", 7, 1),
    Btn("storenow").Cap("store all params").At("", 8, 0),
    Btn("loadnow").Cap("load all params").At("", 8, 1),
    Btn("logfiledelete").Cap("Clear").At("", 9, 0),
    Check("relkoord", REL).On(R).At("", 0, 2),
    Check("nonumlock", NNL).On(R).At("", 1, 2),
    Check("paramcc", PCC).Cap("store parameters at controller").On(R).Step(T::ControllerStore).At("", 2, 2),
    Check("refremain", RRM).On(R).At("", 3, 2),
    Check("leavez", LVZ).On(R).At("", 4, 2),
    Check("logfile", LOG).On(R).At("", 5, 2),
    Check("ohnemakro", OMAK).On(R).At("", 6, 2),
    Check("makro2prj", MAK2P).On(R).At("", 7, 2),
    Check("toolpar2prj", TP2P).On(R).At("", 8, 2),
    Check("edittoollen", EDTL).On(R).Step(T::ToolLengths).At("", 9, 2),
    Check("dynamicm2", DM2).On(R).At("", 10, 2),
    Check("nomoveback", NOMB).On(R).At("", 0, 3),
    Check("notzdown", NOZD).On(R).At("", 1, 3),
    Check("zaxdis", ZAXDIS).On(R).At("", 2, 3),
    Check("noatcstop", ATCNOSTOP).On(R).At("", 3, 3),
    Check("noautomasshp", NOAMHP).On(R).At("", 4, 3),
    Check("noautomassai", NOAMAI).On(R).At("", 5, 3),
    Check("no3datg0", NO3DATG0).On(R).At("", 6, 3),
    Check("ForceHoming", FORCEHOM).On(R).At("", 7, 3),
    Check("noprojectparams", NOPRJPAR).On(R).At("", 8, 3),
    Check("JogEndless", JOGENDLESS).On(R).At("", 9, 3),
};

#undef AXIS_HEADS
#undef TOOL_NUMBERS

}  // namespace

// Hands out a view of the page's constexpr array, which lives as long as the program, so callers
// may keep the span. Table() calls it once per page while expanding the entries. A new page needs
// its array above and a case here; without the case it would come out as a page with no controls.
std::span<const TControlEntry> PageEntries(TParamPage page) {
  switch (page) {
    case TParamPage::Geschw: return kGeschw;
    case TParamPage::Koord: return kKoord;
    case TParamPage::Koord2: return kKoord2;
    case TParamPage::Koord3: return kKoord3;
    case TParamPage::Sonst: return kSonst;
    case TParamPage::Sonst2: return kSonst2;
    case TParamPage::Werk: return kWerk;
    case TParamPage::Werk2: return kWerk2;
    case TParamPage::Werk3: return kWerk3;
    case TParamPage::Werk4: return kWerk4;
    case TParamPage::Werk5: return kWerk5;
    case TParamPage::Format: return kFormat;
    case TParamPage::Maschine: return kMaschine;
    case TParamPage::Maschinenmasse: return kMaschinenmasse;
    case TParamPage::X4Seite: return kX4Seite;
    case TParamPage::MaschFunk: return kMaschFunk;
    // LPT1Edit shows LPT1PORT but leaves the commit to stepport on the Schnittstelle sheet, while
    // LPT2Edit commits LPT2PORT itself. Both are hex fields, so ControlOfParam finds neither.
    case TParamPage::EinAus: return kEinAus;
    case TParamPage::Schnittstelle: return kSchnittstelle;
    case TParamPage::Signale: return kSignale;
    // Holds just two switches, which commit plainly and set no change flags.
    case TParamPage::Makro: return kMakro;
    // The picture buttons carry irregular names: Button26 and Button28 serve messages 1 and 2, and
    // the run Button37 to Button44 fills rows 3 to 10. So message 5 has Button39, from 37 + 5 - 3.
    // The handler of a button has to go by its row rather than by its number.
    case TParamPage::Meldung: return kMeldung;
    // storenow, loadnow and logfiledelete have no parameter and sit in the grid instead of the
    // button bar. combaud relies on its step to re-create the link and sets no flags. edittoollen
    // and paramcc act beyond this sheet: the first unlocks the tool lengths of Werk5, the second
    // moves the parameters to the controller.
    case TParamPage::System: return kSystem;
  }
  // Reached for a value that matches no case. The empty span makes callers loop zero times.
  return {};
}
