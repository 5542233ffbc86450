// The typed edit field without a window: every field type typed key by key,
// read back, and the focus entering and leaving.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "ui/widgets/var_edit_logic.h"
#include "ui/widgets/windows_keys.h"

void PrintTo(const TDate& date, std::ostream* out) { *out << "day " << date.day; }

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Types the keys of a script: a plain character is its key-press; in braces
// a real key with its key-down and, where Windows gives one, its character:
// {-} the minus key, {pad-} and {pad+} the pad's minus and plus, {BS}
// Backspace, {DEL} Delete, {RET} Return; {bs} and {cr} are the characters 8
// and 13 alone.
void Type(TVarEditLogic& field, const std::string& keys) {
  struct TKey {
    const char* name;
    int32_t virtualKey;
    int character;
  };
  static constexpr TKey kKeys[] = {{"{-}", vk::OemMinus, '-'}, {"{pad-}", vk::Subtract, '-'},
                                   {"{pad+}", vk::Add, '+'},   {"{BS}", vk::Back, 8},
                                   {"{DEL}", vk::Delete, -1},  {"{RET}", vk::Return, -1},
                                   {"{bs}", 0, 8},             {"{cr}", 0, 13}};
  for (size_t at = 0; at < keys.size();) {
    const TKey* named = nullptr;
    for (const TKey& key : kKeys) {
      if (keys.compare(at, std::string(key.name).size(), key.name) == 0) named = &key;
    }
    if (named == nullptr) {
      field.KeyPress(keys[at++]);
      continue;
    }
    at += std::string(named->name).size();
    int32_t virtualKey = named->virtualKey;
    if (virtualKey != 0) field.KeyDown(virtualKey);
    if (named->character >= 0) field.KeyPress(static_cast<char>(named->character));
  }
}

struct TKeyCase {
  const char* name;
  TEditTyp typ;
  uint16_t vor;
  uint16_t nach;
  bool sign;
  TVariant initial;  // std::monostate: none given
  const char* keys;  // typed after the focus entered
  const char* text;
  TVariant result;  // read when the focus leaves
};

const TKeyCase kKeyCases[] = {
    // Numbers: digits shift in from the right, the fraction fills from the left.
    {"IntegerShiftsOutLeftmost", typInteger, 4, 0, false, {}, "12345", "2345", 2345},
    {"RealFractionLastDigitReplaced", typReal, 4, 2, false, {}, "1.579", "___1.59", 1.59},
    {"RealCommaIsThePointToo", typReal, 4, 2, false, {}, "1,5", "___1.50", 1.5},
    {"BackspaceCharacterInFraction", typReal, 4, 2, false, {}, "1.5{bs}", "___1.0_", 1.0},
    {"BackspaceCharacterAtPointLeavesFraction", typReal, 4, 2, false, {}, "1.{bs}2", "__12.00", 12.0},
    {"BackspaceCharacterInInteger", typInteger, 4, 0, false, {}, "123{bs}", "__12", 12},
    {"BackspaceKeyClears", typReal, 4, 2, false, 7.25, "12{BS}", "____.00", 0.0},
    {"DeleteKeyClears", typReal, 6, 2, false, 5.0, "{DEL}", "______.00", 0.0},
    {"PointWithoutFractionIgnored", typInteger, 4, 0, false, {}, "1.2", "__12", 12},
    {"TypingReplacesShownValue", typReal, 4, 2, false, 12.5, "3", "___3.00", 3.0},
    {"ReturnChangesNothing", typReal, 4, 2, false, 12.5, "{RET}", "__12.50", 12.5},
    {"LettersChangeNothing", typInteger, 4, 0, false, {}, "1x2", "__12", 12},
    // Signs: before the first digit for the new entry, later for the entry.
    {"MinusBeforeFirstDigit", typReal, 6, 2, true, {}, "{-}7", "-_____7.00", -7.0},
    {"PadMinusAfterDigits", typReal, 4, 2, true, {}, "5{pad-}", "-___5.00", -5.0},
    {"MinusTwiceAfterDigits", typInteger, 4, 0, true, {}, "5{-}{-}", "+___5", 5},
    {"PadPlusCancelsPendingMinus", typReal, 4, 2, true, {}, "{-}{pad+}{-}{pad+}4", "+___4.00", 4.0},
    {"SignKeysWithoutSignField", typReal, 4, 2, false, {}, "{-}7", "___7.00", 7.0},
    // Values given to the field.
    {"NegativeWithSign", typReal, 4, 2, true, -1.5, "", "-___1.50", -1.5},
    {"NegativeWithoutSignReadsPositive", typReal, 4, 2, false, -1.5, "", "___1.50", 1.5},
    {"RoundedToFractionDigits", typReal, 4, 2, false, 2.346, "", "___2.35", 2.35},
    {"SmallFraction", typReal, 4, 2, false, 0.05, "", "___0.05", 0.05},
    {"ZeroTemplate", typReal, 6, 2, false, 0.0, "", "_____0.00", 0.0},
    {"FixedPointInteger", typInteger, 3, 2, false, 1234, "", "_12.34", 1234},
    {"FixedPointTyped", typInteger, 3, 2, false, {}, "12.3", "_12.30", 1230},
    // More digits than the template: all are shown and read back unchanged.
    {"OverLongReal", typReal, 4, 2, false, 12345.6, "", "12345.60", 12345.6},
    {"OverLongInteger", typInteger, 4, 0, true, -123456, "", "-123456", -123456},
    {"Int32LimitsReadBack", typInteger, 4, 0, true, kMin, "", "-2147483648", kMin},
    // Ten digits read as a 32-bit integer saturate instead of overflowing.
    {"TenDigitsSaturate", typInteger, 10, 0, false, {}, "9999999999", "9999999999", kMax},
    {"TenNegativeDigitsSaturate", typInteger, 10, 0, true, {}, "{-}9999999999", "-9999999999", kMin},
    {"FixedPointOverflowSaturates", typInteger, 10, 2, false, {}, "9999999999.99", "9999999999.99", kMax},
    // Text: characters appended up to the length, Backspace clears.
    {"StringAppends", typString, 20, 2, false, {}, "abc", "abc", std::string("abc")},
    {"StringPushesOutFirst", typString, 3, 2, false, {}, "abcd", "bcd", std::string("bcd")},
    {"StringIgnoresHighCharacters", typString, 20, 2, false, {}, "a\xE4" "b", "ab", std::string("ab")},
    {"StringBackspaceClears", typString, 20, 2, false, {}, "ab{BS}c", "c", std::string("c")},
    {"StringIgnoresReturnCharacter", typString, 20, 2, false, {}, "a{cr}", "a", std::string("a")},
    {"StringTypingReplacesValue", typString, 20, 2, false, std::string("old"), "n", "n", std::string("n")},
    // Flags: J, Y, 1 and N, 0 set them; other keys only redraw.
    {"BooleanYes", typBoolean, 6, 2, false, false, "j", "\xFC", true},
    {"BooleanNo", typBoolean, 6, 2, false, true, "n", " ", false},
    {"BooleanOneThenOther", typBoolean, 6, 2, false, false, "1x", "\xFC", true},
    {"BooleanGiven", typBoolean, 6, 2, false, true, "", "\xFC", true},
    // Dates, from today 05.03.2024: digits overwrite, day and month scroll, "." moves on.
    {"DateTyped", typDate, 6, 2, false, {}, "24.12.2023", "24.12.2023", std::string("24.12.2023")},
    {"DateDayScrolls", typDate, 6, 2, false, {}, "1234", "34.03.2024", std::string("34.03.2024")},
    {"DateYearScrolls", typDate, 6, 2, false, {}, "01.02.20245", "01.02.0245", std::string("01.02.0245")},
    {"DateGiven", typDate, 6, 2, false, TDate{45000}, "", "15.03.2023", std::string("15.03.2023")},
};

class KeyTableTest : public ::testing::TestWithParam<TKeyCase> {
 protected:
  void SetUp() override {
    clock_.SetLocalNow({2024, 3, 5, 12, 0, 0});
    platform::SetClock(&clock_);
  }
  void TearDown() override { platform::SetClock(nullptr); }

  platform::ManualClock clock_;
};

TEST_P(KeyTableTest, KeysGiveTextAndResult) {
  const TKeyCase& c = GetParam();
  TVarEditLogic field;
  field.SetTyp(c.typ);
  field.SetVorKommaStellen(c.vor);
  field.SetNachKommaStellen(c.nach);
  field.SetVorzeichen(c.sign);
  if (!std::holds_alternative<std::monostate>(c.initial)) field.SetInitialWert(c.initial);
  field.DoEnter();
  Type(field, c.keys);
  EXPECT_EQ(field.Text(), c.text);
  field.DoExit();
  EXPECT_EQ(field.Result(), c.result);
}

INSTANTIATE_TEST_SUITE_P(EveryType, KeyTableTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(VarEditLogicTest, IntegerDigitsShiftInStepByStep) {
  TVarEditLogic field;
  field.SetTyp(typInteger);
  field.SetVorKommaStellen(4);
  field.SetNachKommaStellen(0);
  std::vector<std::string> shown;
  for (const char key : std::string("12345")) {
    field.KeyPress(key);
    shown.push_back(field.Text());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"___1", "__12", "_123", "1234", "2345"}));
}

TEST(VarEditLogicTest, FocusEnterAndExit) {
  TVarEditLogic field;
  field.SetColor(0xFFFFFF);
  field.SetSelColor(0xFFFF00);
  field.SetInitialWert(12.5);
  field.KeyPress('3');  // fresh since construction: a new entry
  EXPECT_FALSE(field.Fresh());

  field.DoEnter();
  EXPECT_EQ(field.Color(), 0xFFFF00u);
  EXPECT_TRUE(field.Fresh());
  field.KeyPress('4');
  EXPECT_EQ(field.Text(), "_____4.00");
  EXPECT_EQ(field.Result(), TVariant{});  // nothing read before the exit
  field.DoExit();
  EXPECT_EQ(field.Color(), 0xFFFFFFu);
  EXPECT_EQ(field.Result(), TVariant{4.0});

  // The next entry starts afresh, its pending sign positive again.
  field.SetVorzeichen(true);
  field.DoEnter();
  int32_t minus = vk::OemMinus;
  field.KeyDown(minus);
  EXPECT_EQ(minus, 0);
  field.DoExit();
  field.DoEnter();
  field.KeyPress('2');
  EXPECT_EQ(field.GetErgebnis(), TVariant{2.0});
}

TEST(VarEditLogicTest, SettingsResetTheField) {
  TVarEditLogic field;
  field.SetTyp(typReal);
  field.SetVorzeichen(true);
  field.SetInitialWert(3.5);
  field.SetVorKommaStellen(4);  // the shown value is lost
  EXPECT_EQ(field.Text(), "+___0.00");
  field.SetTyp(typInteger);  // the sign is switched off
  EXPECT_FALSE(field.Vorzeichen());
  EXPECT_EQ(field.InitialWert(), TVariant{4});  // kept, in the integer kind
  field.SetTyp(typString);
  EXPECT_EQ(field.Eingabe().width, 750);
  field.SetTyp(typBoolean);
  EXPECT_EQ(field.FontName(), "Wingdings");
}

TEST(VarEditLogicTest, CharCaseOfTypedText) {
  TVarEditLogic field;
  field.SetTyp(typString);
  field.SetCharCase(TCharCase::Upper);
  for (const char key : std::string("ab1")) field.KeyPress(key);
  EXPECT_EQ(field.Text(), "AB1");
}

TEST(VarEditLogicTest, AutoWidthFromFontSize) {
  TVarEditLogic field;
  field.SetTyp(typInteger);
  field.SetVorKommaStellen(3);
  field.SetNachKommaStellen(0);
  EXPECT_EQ(field.Text(), "__0");
  EXPECT_EQ(field.AutoWidth(10, 21), 32);
  EXPECT_EQ(field.AutoWidth(30, 21), 100);  // 25 a character above the table
  field.SetTyp(typString);
  field.SetVorKommaStellen(20);
  EXPECT_EQ(field.AutoWidth(8, 21), 21 * 7);
  field.SetTyp(typBoolean);
  EXPECT_EQ(field.AutoWidth(8, 21), 21);
}

}  // namespace
