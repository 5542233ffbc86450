// The macro editor page: the command lines it lists, the commands it builds
// and clamps, and an edit sequence on the dialog whose macro file is then
// compared with its golden file.
#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/params/macro_file.h"
#include "setupdlg/logic/macro_editor.h"
#include "setupdlg/pages_dlg.h"
#include "support/golden_file.h"
#include "support/test_data.h"
#include "ui/tests/ui_fixture.h"
#include "ui/widgets/var_edit.h"
#include "ui/widgets/var_value.h"

namespace {

// Checks the macro editor at two levels. The table-driven tests call the conversions directly: a
// node to its listed line, a node to the editor's kind and values, and edited values back to a
// node. The fixture then runs the same conversions through the dialog, finding widgets by name and
// clicking them. Both levels depend on the global gParamTable, where EINH chooses the display unit
// and GMX limits the speed, so both must be set before anything is converted or shown.
struct TLineCase {
  int32_t unit;  // EINH
  TMacroNode node;
  const char* line;
};

TEST(MacroEditor, CommandLines) {
  // Lengths are kept in thousandths: 25400 reads 25.400 under unit 1 but 1.000 under unit 2, which
  // divides by 25400. Operands fill a, b, c in the order of the axes named, so for FahreXZ the
  // 2000 in b belongs to Z. Some numbers have a line of their own for one opcode (31 with 219),
  // while others print the plain number (31 with 17). An unknown opcode still gives a line,
  // "dummy".
  const TLineCase cases[] = {
      {0, {1, 1500, 0, 0, nullptr}, "FahreX  1.500"},
      {0, {1, 21500, 0, 0, nullptr}, "FahreX 21.500"},
      {2, {1, 25400, 0, 0, nullptr}, "FahreX  1.000"},
      {1, {1, 25400, 0, 0, nullptr}, "FahreX 25.400"},
      {0, {7, 1500, -2250, 3000, nullptr}, "FahreXYZ  1.500 -2.250  3.000"},
      {0, {5, 1000, 2000, 0, nullptr}, "FahreXZ  1.000  2.000"},
      {0, {19, -90000, 0, 0, nullptr}, "FahreAbs4 -90.000"},
      {0, {20, 10000, 0, 0, nullptr}, "Geschwindigkeit 10.000"},
      {0, {44, 500, 0, 0, nullptr}, "Offset4  0.500"},
      {0, {30, 250, 0, 0, nullptr}, "Warten 250"},
      {0, {31, 219, 0, 0, nullptr}, "WarteSpindelStop"},
      {0, {31, 255, 0, 0, nullptr}, "WarteStart"},
      {0, {31, 17, 0, 0, nullptr}, "WartenEingangHigh 17"},
      {0, {32, 17, 0, 0, nullptr}, "WartenEingangLow 17"},
      {0, {35, 246, 0, 0, nullptr}, "JobL\u00e4uftAn"},
      {0, {36, 243, 0, 0, nullptr}, "K\u00fchlungAus"},
      {0, {35, 100, 0, 0, nullptr}, "SetzeAusgangHigh 100"},
      {0, {36, 250, 0, 0, nullptr}, "SetzeAusgangLow 250"},
      {0, {40, 0, 0, 0, nullptr}, "Referenz4"},
      {0, {45, 0, 0, 0, nullptr}, "Taster Null-Z"},
      {0, {99, 1, 0, 0, nullptr}, "dummy"},
  };
  for (const TLineCase& c : cases) {
    gParamTable[param::EINH].value = c.unit;
    EXPECT_EQ(MacroCommandLine(c.node), c.line) << c.node.opcode << "," << c.node.a;
  }
  gParamTable[param::EINH].value = 0;
}

TEST(MacroEditor, LoadingACommandChoosesItsKindAndValues) {
  gParamTable[param::EINH].value = 2;
  TLoadedCommand loaded = LoadMacroCommand({1, 25400, 0, 0, nullptr});
  EXPECT_EQ(loaded.word, 146);
  EXPECT_DOUBLE_EQ(loaded.values[0], 1.0);
  gParamTable[param::EINH].value = 0;
  loaded = LoadMacroCommand({7, 1500, -2250, 3000, nullptr});
  EXPECT_EQ(loaded.word, 152);
  // 1.5, -2.25 and 3.0 are exact in binary, so the whole array can be compared without a
  // tolerance.
  EXPECT_EQ(loaded.values, (std::array<double, 3>{1.5, -2.25, 3.0}));
  // The same opcode loads as different kinds: 219 has its own word, while 17 falls to the general
  // one and appears as the first value.
  EXPECT_EQ(LoadMacroCommand({31, 219, 0, 0, nullptr}).word, 169);
  loaded = LoadMacroCommand({31, 17, 0, 0, nullptr});
  EXPECT_EQ(loaded.word, 141);
  EXPECT_DOUBLE_EQ(loaded.values[0], 17.0);
  EXPECT_EQ(LoadMacroCommand({36, 249, 0, 0, nullptr}).word, 168);
  EXPECT_EQ(LoadMacroCommand({99, 1, 0, 0, nullptr}).word, 0);
}

struct TBuildCase {
  TMacroEditCommand command;
  std::array<double, 3> values;
  TMacroNode built;
  double shownAfter;  // Wert1 after the build
};

TEST(MacroEditor, BuildingRoundsAndClamps) {
  gParamTable[param::EINH].value = 0;
  gParamTable[param::GMX].value = 10000;
  // A clamp is written back to the typed value, rounding is not: 50.0 becomes 10.0 in both places,
  // but 9.9994 stays as typed while the node gets 9999. A nonzero second number in the command, as
  // in 36 with 244, goes into the node and the typed 7 is ignored.
  const TBuildCase cases[] = {
      {{1, 0}, {1.234, 0, 0}, {1, 1234, 0, 0, nullptr}, 1.234},
      {{1, 0}, {-0.0016, 0, 0}, {1, -2, 0, 0, nullptr}, -0.0016},  // rounded, not truncated
      {{7, 0}, {1.5, -2.25, 3.0}, {7, 1500, -2250, 3000, nullptr}, 1.5},
      {{20, 0}, {50.0, 0, 0}, {20, 10000, 0, 0, nullptr}, 10.0},  // speed clamped to GMX
      {{20, 0}, {9.9994, 0, 0}, {20, 9999, 0, 0, nullptr}, 9.9994},
      {{35, 0}, {300, 0, 0}, {35, 255, 0, 0, nullptr}, 255},  // numbers stop at 255
      {{31, 0}, {17, 0, 0}, {31, 17, 0, 0, nullptr}, 17},
      {{30, 0}, {99999, 0, 0}, {30, 99999, 0, 0, nullptr}, 99999},  // a dwell is no number
      {{36, 244}, {7, 0, 0}, {36, 244, 0, 0, nullptr}, 7},          // the named output's number
      {{37, 0}, {5, 6, 7}, {37, 0, 0, 0, nullptr}, 5},
  };
  // Taken by copy because the build may change the values and the table is const.
  for (TBuildCase c : cases) {
    const TMacroNode node = BuildMacroCommand(c.command, c.values);
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::array{node.opcode, node.a, node.b, node.c}),
              (std::array{c.built.opcode, c.built.a, c.built.b, c.built.c}))
        << c.command.opcode << " " << c.values[0];
    EXPECT_DOUBLE_EQ(c.values[0], c.shownAfter);
  }
  gParamTable[param::EINH].value = 2;
  std::array<double, 3> inches{1.0, 0, 0};
  EXPECT_EQ(BuildMacroCommand({1, 0}, inches).a, 25400);
  gParamTable[param::EINH].value = 0;
}

class MacroPageTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Works on a copy, since the test later overwrites TORVIK.MAC and the shared fixture must stay
    // as it is.
    std::filesystem::copy_file(torvik_test::TestData("fixtures/macros.MAC"), programDir_ + "TORVIK.MAC");
    ReadMacroFile();
    gParamTable[param::EINH].value = 0;
    gParamTable[param::GMX].value = 10000;
    dialog_ = std::make_unique<TPagesDlg>();
    dialog_->TabShow();
  }
  void TearDown() override {
    // The dialog goes first, while the macro lists and the base fixture still exist.
    dialog_.reset();
    ClearMacroLists();
    UiTest::TearDown();
  }
  QListWidget& List(const char* name) { return *dialog_->findChild<QListWidget*>(name); }
  TVarEdit& Value(const char* name) { return *dialog_->findChild<TVarEdit*>(name); }
  void Click(const char* name) { dialog_->findChild<QAbstractButton*>(name)->click(); }
  void ClickRow(const char* name, int row, bool twice = false) {
    QListWidget& list = List(name);
    // Setting the row from code emits no click signal, so the one the page listens for is emitted
    // by hand below.
    list.setCurrentRow(row);
    if (twice) {
      emit list.itemDoubleClicked(list.item(row));
    } else {
      emit list.itemClicked(list.item(row));
    }
  }
  // Chooses the kind of the list entry and types the value into Wert1.
  void Prepare(int kindRow, const std::string& value) {
    ClickRow("ListBox3", kindRow);
    Value("Wert1").SetText(value);
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int row = 0; row < List("ListBox2").count(); ++row) lines.push_back(List("ListBox2").item(row)->text().toStdString());
    return lines;
  }
  int Selected() { return List("ListBox2").currentRow(); }

  std::unique_ptr<TPagesDlg> dialog_;
};

// Rows of the kind list ListBox3, not opcodes.
constexpr int kFahreY = 7;
constexpr int kSetOutputHigh = 3;
constexpr int kSpeed = 5;

TEST_F(MacroPageTest, EditSequenceAndTheMacroFileWrittenAfterwards) {
  EXPECT_FALSE(dialog_->findChild<QAbstractButton*>("EinfuegBtn")->isEnabled());
  ClickRow("ListBox1", 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"kein Makro definiert"}));
  ClickRow("ListBox1", 4);  // "vor Referenzfahrt"
  EXPECT_EQ(Lines(), (std::vector<std::string>{"FahreX  1.000", "Warten 250", "JobL\u00e4uftAus"}));

  // Insertion goes before the chosen line, and the selection moves from 1 to 2 so that it stays on
  // "Warten 250".
  ClickRow("ListBox2", 1);
  Prepare(kFahreY, "1.234");
  Click("EinfuegBtn");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"FahreX  1.000", "FahreY  1.234", "Warten 250", "JobL\u00e4uftAus"}));
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(gMacrosChanged, 1);

  // Deleting the last line leaves nothing selected, which sets up the replace without a chosen
  // line.
  ClickRow("ListBox2", 3);
  Click("LoeschBtn");
  EXPECT_EQ(Lines().size(), 3u);
  EXPECT_EQ(Selected(), -1);
  Prepare(kSetOutputHigh, "300");
  Click("ErsetzBtn");  // no line chosen: the first command
  EXPECT_EQ(Lines()[0], "SetzeAusgangHigh 255");
  EXPECT_DOUBLE_EQ(VariantToDouble(Value("Wert1").GetErgebnis()), 255.0);

  Click("NeuladenBtn");  // every unsaved edit is gone
  EXPECT_EQ(Lines(), (std::vector<std::string>{"FahreX  1.000", "Warten 250", "JobL\u00e4uftAus"}));
  EXPECT_EQ(gMacrosChanged, 0);

  ClickRow("ListBox2", 0, true);  // loads FahreX 1.000
  EXPECT_EQ(dialog_->findChild<QLineEdit*>("BefehlPanel")->text().toStdString(), "FahreX");
  EXPECT_DOUBLE_EQ(VariantToDouble(Value("Wert1").GetErgebnis()), 1.0);
  Value("Wert1").SetText("-2.5");
  ClickRow("ListBox2", 2);
  Click("ErsetzBtn");
  EXPECT_EQ(Selected(), 2);
  ClickRow("ListBox2", 0);
  Prepare(kSpeed, "50");
  Click("EinfuegBtn");
  EXPECT_DOUBLE_EQ(VariantToDouble(Value("Wert1").GetErgebnis()), 10.0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Geschwindigkeit 10.000", "FahreX  1.000", "Warten 250", "FahreX -2.500"}));

  // Nothing is worth comparing if the write fails, so this stops the test.
  ASSERT_TRUE(WriteMacroFile());
  // Binary mode keeps line ends and bytes exactly as written for the comparison.
  std::ifstream file(programDir_ + "TORVIK.MAC", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_GOLDEN(torvik_test::TestData("golden/macros_edited.MAC"), written);
}

}  // namespace
