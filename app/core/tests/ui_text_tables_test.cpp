// The text tables: the built-in texts with their exact blanks and
// placeholders, the signal names of table 9, the product-name substitution
// by parameter OEM, and the program title that refers to its entry.
#include <gtest/gtest.h>

#include <string>

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/texts/language_files.h"
#include "core/base/texts/product_name.h"
#include "core/base/texts/ui_text_tables.h"
#include "core/seams/ui_texts.h"
#include "language_file_fixture.h"

namespace {

int32_t FilledEntries(int32_t table) {
  int32_t count = 0;
  for (int32_t entry = 0; entry <= kUiTextMaxIndex[table]; ++entry) count += UiText(table, entry)[0] != '\0';
  return count;
}

TEST(UiTextTablesTest, BuiltInTextsAreTheListedOnesWithTheirBlanksAndPlaceholders) {
  // Table 4 holds two texts beyond the list: the captions "Weitere" and
  // "Externer Editor", so that a language file can replace them.
  const int32_t counts[kUiTextTableCount] = {2, 61, 39, 43, 312, 26, 110, 40, 50, 108};
  for (int32_t table = 0; table < kUiTextTableCount; ++table) EXPECT_EQ(FilledEntries(table), counts[table]) << table;

  struct Case {
    int32_t table;
    int32_t entry;
    const char* utf8;
  };
  const Case cases[] = {
      {0, 2, "2.00/57"},
      {1, 60, "Start &ab..."},
      {1, 61, "&Nullfahren XY"},
      {1, 62, "&Parken"},
      {2, 7, "HPGL-Syntaxfehler : %s"},
      {2, 17, "Fehler %d von Steuerung"},
      {4, 295, "°@"},
      {4, 310, "Weitere"},
      {4, 311, "Externer Editor"},
      {5, 13, "Arbeitsprozeß"},  // the list's caption has a stray "@"
      {6, 17, "Steuerung prüfen..."},
      {6, 24, "Sichern als "},
      {6, 102, "Positionsdifferenzen X=%ld Y=%ld Z=%ld X4=%ld Schritte"},
      {7, 5, "Referenzfahrt| Führt eine Referenzfahrt aus"},
      {7, 7, "Info über Torvik|Zeigt Informationen über das Programm"},
      {1, 53, ""},
      {1, 71, ""},
      {10, 0, ""},
      {-1, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UiTextUtf8(c.table, c.entry), c.utf8) << c.table << ":" << c.entry;
  // What files and the controller get: one byte per umlaut.
  EXPECT_STREQ(UiText(6, 17), "Steuerung pr\xFC" "fen...");
}

// The signal page walks table 9 to its first empty entry: inputs first.
TEST(UiTextTablesTest, Table9HoldsSeventyInputsThenThirtyEightOutputs) {
  int32_t inputs = 0;
  int32_t outputs = 0;
  int32_t entry = 0;
  for (; UiText(9, entry)[0] != '\0'; ++entry) {
    if (UiText(9, entry)[0] == 'I') {
      EXPECT_EQ(outputs, 0) << "input after the outputs at 9:" << entry;
      ++inputs;
    } else {
      EXPECT_EQ(UiText(9, entry)[0], 'Q');
      ++outputs;
    }
  }
  EXPECT_EQ(entry, 108);
  EXPECT_EQ(inputs, 70);
  EXPECT_EQ(outputs, 38);
}

class ProductNameTest : public LanguageFileTest {
 protected:
  void SetOem(int32_t oem) { gParamTable[param::OEM].value = oem; }
};

TEST_F(ProductNameTest, EachVariantReplacesTheProductNameAndTheHintsTwice) {
  struct Case {
    int32_t oem;
    const char* name;
  };
  const Case cases[] = {{0, "Torvik"}, {1, "Torvik"}, {2, "Pemrix"}, {3, "Olvane"},
                        {4, "Tarsel"}, {5, "Brimot"}, {6, "Torvik"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oem);
    ResetLanguageTexts();
    SetOem(c.oem);
    ApplyProductName();
    const std::string name = c.name;
    EXPECT_EQ(UiTextUtf8(7, 0), name + " beenden|Beendet " + name + ", stoppt die Motoren und schließt alle Dateien");
    EXPECT_EQ(UiTextUtf8(5, 2), "Über " + name);
    EXPECT_EQ(UiText(5, 2), "\xDC" "ber " + name);
    EXPECT_EQ(UiTextUtf8(1, 26), "&Über " + name);
    EXPECT_EQ(UiTextUtf8(5, 12), name);
  }
}

TEST_F(ProductNameTest, AReplacedNameStaysWhenTheVariantChangesAndLaterTextsGetTheNewOne) {
  WriteLng({"[x]", "6 23 \"Torvik Torvik\"", "1 70 \"Torvik\"", "9 0 \"I255 Torvik\""});
  SetOem(3);
  ASSERT_TRUE(Load(0));
  EXPECT_EQ(UiTextUtf8(5, 3), "Olvane Editor");
  EXPECT_EQ(UiTextUtf8(6, 23), "Olvane Torvik");  // one occurrence a call outside the hints
  EXPECT_EQ(UiTextUtf8(1, 70), "Olvane");          // the highest entry of a table too
  EXPECT_EQ(UiTextUtf8(9, 0), "I255 Torvik");      // signal names are never searched

  SetOem(4);
  ApplyProductName();
  EXPECT_EQ(UiTextUtf8(5, 3), "Olvane Editor");
  EXPECT_EQ(UiTextUtf8(6, 23), "Olvane Tarsel");
  WriteLng({"[x]", "5 3 \"Torvik Editor\""});
  ASSERT_TRUE(Load(0));
  EXPECT_EQ(UiTextUtf8(5, 3), "Tarsel Editor");
}

TEST_F(ProductNameTest, TheProgramTitleRefersToItsEntry) {
  EXPECT_EQ(gProgramTitle, nullptr);
  WriteLng({"[x]", "5 12 \"Torvik CNC\""});
  ASSERT_TRUE(Load(0));
  ASSERT_NE(gProgramTitle, nullptr);
  EXPECT_EQ(gProgramTitle->utf8, "Torvik CNC");
  SetOem(2);
  ApplyProductName();
  EXPECT_EQ(gProgramTitle->utf8, "Pemrix CNC");
  EXPECT_EQ(gProgramTitle->cp1252, "Pemrix CNC");
}

}  // namespace
