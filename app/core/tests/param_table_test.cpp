// Parameter table: generated rows, sentinel, unique keys, reset and lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/base/ext_messages.h"
#include "core/base/param_table.h"

namespace {

// Taken during static initialisation, before any test changes the table.
struct TTableSnapshot {
  // One entry more than there are parameters, so the sentinel row is compared as well.
  TParamEntry entries[kParamCount + 1];
  // Copies the rows as they are. The names are pointers, so both copies refer to the same strings.
  TTableSnapshot() { std::memcpy(entries, gParamTable, sizeof entries); }
};
// C++ does not fix the order of dynamic initialisation between source files, so this copy depends
// on gParamTable having its rows before such initialisers run.
const TTableSnapshot kStartTable;

// strcmp must not be given a null pointer, and the sentinel has one as its name. If either name is
// null, the entries match only when both are.
bool SameEntry(const TParamEntry& a, const TParamEntry& b) {
  const bool sameName = a.name == nullptr || b.name == nullptr
                            ? a.name == b.name
                            : std::strcmp(a.name, b.name) == 0;
  return sameName && a.sentValue == b.sentValue && a.value == b.value &&
         a.minimum == b.minimum && a.maximum == b.maximum && a.dialogValue == b.dialogValue &&
         a.paramClass == b.paramClass && a.changed == b.changed;
}

// Expected content of one row, written out independently of the table. A selection of rows is
// checked, not the whole table.
struct TRowCase {
  int32_t number;
  const char* key;
  int32_t value;
  int32_t minimum;
  int32_t maximum;
  TParamClass paramClass;
  const char* label;  // Windows-1252
};

// Some literals are split after a hex escape because the escape takes in every hex digit that
// follows: "\xFCckbereich" would be read as \xFCc, which does not fit in a char. Adjacent literals
// are joined only after the escapes are decoded.
const TRowCase kRows[] = {
    {0, "WW", 3, 0, 4, pcJob, "Werkzeugwechsel"},
    {1, "MX", 10000, -19999999, 19999999, pcJob, "Werkst\xFC" "ckbereich MaxX"},
    {3, "MZ", 10000, -19999999, 19999999, pcJob, "Werkst\xFC" "ckbereich MaxZ"},
    {6, "NZ", 0, -19999999, 19999999, pcJob, "Werkst\xFC" "ckbereich MinZ"},
    {11, "CB", 5, 0, 9, pcLocal, ""},
    {15, "CC", 0, 0, 3, pcLocal, "COM Schnittstelle"},
    {23, "AZZ", 1000, 1, 99999, pcMachine, "Aufl\xF6" "sung ZZ"},
    {30, "AC", 1, 0, 1, pcJob, "Werkst\xFC" "ckbereich \xDC" "berw."},
    {58, "RRX", 0, 0, 1, pcMachine, "Referenzrichtung X"},
    {65, "WT1", 1000, 1, 1000000, pcTool, "Wkzg Tiefe 1"},
    {74, "WT10", 1000, 1, 1000000, pcTool, "Wkzg Tiefe 10"},
    {105, "WF1", 1, -134217726, 134217727, pcTool, "Wkzg Farbe 1"},
    {130, "WBD6", 30, 0, 90, pcTool, "Wkzg Breffsdiff 6"},
    {135, "WB1", 0, 0, 0, pcTool, "Wkzg. Bezeichnung 1"},
    {144, "WB10", 0, 0, 0, pcTool, "Wkzg. Bezeichnung 10"},
    {167, "EINH", 0, 0, 2, pcJob, "Geschw.Einheit"},
    {168, "JCX", 0, -999999999, 999999999, pcLocal, "Joystick Center X"},
    {227, "LOG", 0, 0, 1, pcMachine, "Logfile"},
    {231, "ABNX", -19999999, -19999999, 19999999, pcMachine, "Maschinentisch Min.X"},
    {274, "WLEN1", 0, -1000000, 1000000, pcTool, "Wkzg L\xE4" "nge 1"},
    {283, "WLEN10", 0, -1000000, 1000000, pcTool, "Wkzg L\xE4" "nge 10"},
    {288, "WLENR", 0, 0, 100, pcTool, "L\xE4" "ngensensor aktiv"},
    {309, "GUPD2", 3000000, 100000, 100000000, pcMachine, "Grafik \xDC" "berlesen 2"},
    {332, "MBC", 1, 0, 1, pcMachine, "Maschinentisch \xFC" "berwach"},
    {342, "WWU10", 0, -9999999, 9999999, pcMachine, "Wkzg Wechselpos. U 10"},
    {355, "NOAMHP", 0, 0, 1, pcMachine, "Keine Ma\xDF" "einst. bei PLT"},
    {359, "MMELD1", 0, 0, 0, pcJob, "Meldungstext 1"},
    {378, "MBILD10", 0, 0, 0, pcJob, "Meldungsbild 10"},
    {398, "MQUIT10", 0, 0, 1, pcJob, "Meldung Quit 10"},
    {402, "REFPOSZ", 0, -19999999, 19999999, pcMachine, "Referenzpos. Z"},
    {423, "EXTEDIT", 0, 0, 0, pcMachine, "Ext.Editor"},
    {424, "POSANZ", 0, 0, 1, pcMachine, "Positionsanzeige"},
    {425, "POSANZDEL", 10, 10, 250, pcMachine, ""},
    {426, "OLZKORR", 0, 0, 100, pcMachine, ""},
};

class ParamTableTest : public ::testing::Test {
 protected:
  // The table and its texts are global, so each test has to leave them at their defaults for the
  // next one.
  void TearDown() override { ResetParamTable(); }
};

TEST_F(ParamTableTest, RowsHoldTheirDefaultsLimitsClassesAndLabels) {
  for (const TRowCase& row : kRows) {
    SCOPED_TRACE(row.key);
    const TParamEntry& entry = gParamTable[row.number];
    // Stops here on a null name, before EXPECT_STREQ and the lookup work with it.
    ASSERT_NE(entry.name, nullptr);
    EXPECT_STREQ(entry.name, row.key);
    EXPECT_EQ(entry.value, row.value);
    EXPECT_EQ(entry.minimum, row.minimum);
    EXPECT_EQ(entry.maximum, row.maximum);
    EXPECT_EQ(entry.paramClass, row.paramClass);
    // The dialog's copy starts equal to the value, and no row starts out marked as changed.
    EXPECT_EQ(entry.dialogValue, row.value);
    EXPECT_EQ(entry.changed, 0);
    EXPECT_STREQ(ParamLabel(row.number), row.label);
    // The lookup has to lead back from the key to the same row number.
    EXPECT_EQ(FindParam(row.key), row.number);
  }
}

TEST_F(ParamTableTest, NumberConstantsMatchTheTable) {
  EXPECT_EQ(param::WW, 0);
  EXPECT_EQ(param::MA, 27);
  EXPECT_EQ(param::EINH, 167);
  EXPECT_EQ(param::LOG, 227);
  EXPECT_EQ(param::WLEN10, 283);
  EXPECT_EQ(param::X4AN, 296);
  EXPECT_EQ(param::EXTEDIT, 423);
  // OLZKORR has number 426 and is the last row, so the table has 427 parameters and the sentinel
  // sits at index 427. A row added behind it would fail here.
  EXPECT_EQ(param::OLZKORR, kParamCount - 1);
}

// The lookup by name depends on these rules: each row has a name, no name occurs twice, and the
// row at kParamCount has none. The defaults must also lie within their own limits.
TEST_F(ParamTableTest, EveryEntryIsNamedInRangeAndTheSentinelEndsTheTable) {
  std::set<std::string> keys;
  for (int32_t n = 0; n < kParamCount; ++n) {
    const TParamEntry& entry = gParamTable[n];
    ASSERT_NE(entry.name, nullptr) << n;
    // insert reports false in second when the key is already in the set.
    EXPECT_TRUE(keys.insert(entry.name).second) << "duplicate key " << entry.name;
    EXPECT_LE(entry.minimum, entry.value) << entry.name;
    EXPECT_LE(entry.value, entry.maximum) << entry.name;
    // Takes pcLocal as the highest class, so a class added after it would fail here.
    EXPECT_LE(entry.paramClass, pcLocal) << entry.name;
  }
  EXPECT_EQ(gParamTable[kParamCount].name, nullptr);
}

TEST_F(ParamTableTest, SentValueStartsAtTwoOnlyForTheHomingDirections) {
  for (int32_t n = 0; n < kParamCount; ++n) {
    // Rows 58 to 60, as the two checks after the loop confirm. RRX allows only 0 and 1, so a sent
    // value of 2 equals neither of them.
    const bool homingDirection = n >= param::RRX && n <= param::RRZ;
    EXPECT_EQ(gParamTable[n].sentValue, homingDirection ? 2 : 0) << gParamTable[n].name;
  }
  EXPECT_EQ(param::RRX, 58);
  EXPECT_EQ(param::RRZ, 60);
}

TEST_F(ParamTableTest, TextStorageStartsWithItsDefaults) {
  for (const char* name : gToolNames) EXPECT_STREQ(name, "---");
  EXPECT_STREQ(gExternalEditor, "");
  // Messages 1..10, the ones with parameters, are the first ten records.
  for (int32_t index = 0; index < 10; ++index) {
    EXPECT_STREQ(gExtMessages[index].text, "---") << index;
    EXPECT_STREQ(gExtMessages[index].picture, "") << index;
  }
  // The eleventh record belongs to no parameter and starts with an empty text instead of "---".
  EXPECT_STREQ(gExtMessages[10].text, "");
  // Message numbers count from 1 and the records from 0. The parameter MQUIT10 therefore leads to
  // record 9.
  EXPECT_EQ(&ExtMessage(1), &gExtMessages[0]);
  EXPECT_EQ(&ExtMessageOfParam(param::MQUIT10), &gExtMessages[9]);
}

TEST_F(ParamTableTest, ResetBringsBackTheStartTableAndTextDefaults) {
  // Moves the rows away from their defaults, so a field that the reset forgets shows up in the
  // comparison. Rows whose default is already the maximum, such as WB1 with 0, keep their value
  // but still differ in the other fields.
  for (int32_t n = 0; n < kParamCount; ++n) {
    gParamTable[n].value = gParamTable[n].maximum;
    gParamTable[n].dialogValue = -7;
    gParamTable[n].sentValue = -1;
    gParamTable[n].changed = 1;
  }
  // The class can change at run time too, so the reset must restore it along with the numbers.
  gParamTable[param::GEX].paramClass = pcJob;
  std::strcpy(gToolNames[9], "Fraeser 3mm");
  std::strcpy(gExternalEditor, "/usr/bin/editor.exe");
  std::strcpy(ExtMessage(1).text, "Tuer offen");
  std::strcpy(ExtMessage(10).picture, "tuer.bmp");
  ExtMessage(5).stop = 1;
  ExtMessage(5).acknowledge = 1;
  ExtMessage(5).active = 1;
  ExtMessage(5).inputNumber = 185;

  ResetParamTable();

  // Runs up to and including kParamCount, so the sentinel must have come through the reset
  // unchanged as well.
  for (int32_t n = 0; n <= kParamCount; ++n) {
    EXPECT_TRUE(SameEntry(gParamTable[n], kStartTable.entries[n])) << n;
  }
  EXPECT_STREQ(gToolNames[9], "---");
  EXPECT_STREQ(gExternalEditor, "");
  EXPECT_STREQ(ExtMessage(1).text, "---");
  EXPECT_STREQ(ExtMessage(10).picture, "");
  EXPECT_EQ(ExtMessage(5).stop, 0);
  EXPECT_EQ(ExtMessage(5).acknowledge, 0);
  // Active flag and input belong to the message display and the connect sequence.
  EXPECT_EQ(ExtMessage(5).active, 1);
  EXPECT_EQ(ExtMessage(5).inputNumber, 185);
  // Cleared by hand, because the reset leaves these two fields alone and TearDown does nothing but
  // that reset.
  ExtMessage(5).active = 0;
  ExtMessage(5).inputNumber = 0;
}

// No part, extension or other spelling of a key may match: "WLEN" is only a beginning, "WLEN11"
// has no row, "ww" differs in case and "LOG " has a blank at the end. Each gives -1.
TEST_F(ParamTableTest, FindParamMatchesWholeKeysExactly) {
  const struct {
    const char* key;
    int32_t number;
  } cases[] = {
      {"WW", 0},      {"WLEN1", 274}, {"WLEN10", 283}, {"WLEN", -1}, {"WLEN11", -1},
      {"ww", -1},     {"", -1},       {"OLZKORR", 426}, {"LOG ", -1}, {"X4GR1", 302},
  };
  for (const auto& c : cases) EXPECT_EQ(FindParam(c.key), c.number) << '"' << c.key << '"';
  // A null key counts as not found and must not be compared.
  EXPECT_EQ(FindParam(nullptr), -1);
}

// Every name of the table, looked up, is the first entry that bears it.
TEST_F(ParamTableTest, FindParamFindsEveryNameOfTheTable) {
  for (int32_t n = 0; n < kParamCount; ++n) {
    // Searches from the start and stops at row n at the latest, where the name is compared with
    // itself, so it never reaches the null name of the sentinel.
    int32_t first = 0;
    while (std::strcmp(gParamTable[first].name, gParamTable[n].name) != 0) ++first;
    EXPECT_EQ(FindParam(gParamTable[n].name), first) << gParamTable[n].name;
  }
}

// Tests both edges: -1 is just before the table, and kParamCount is the sentinel's index, which
// has no label. The result is an empty text and not null.
TEST_F(ParamTableTest, LabelOutsideTheTableIsEmpty) {
  EXPECT_STREQ(ParamLabel(-1), "");
  EXPECT_STREQ(ParamLabel(kParamCount), "");
}

}  // namespace
