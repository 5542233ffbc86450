// The parameter dialog headless against the simulated controller: its
// control names, the field checks and their ranges, OK with what it commits,
// traces and sends, the store and load commands, and the take-back rules
// that keep values the operator could not see or change.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/ext_messages.h"
#include "core/base/param_kinds.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_stack.h"
#include "core/base/texts/language_files.h"
#include "core/commands/command_sequencer.h"
#include "core/link/controller_caps.h"
#include "core/params/param_files.h"
#include "core/params/units.h"
#include "core/program/program_flags.h"
#include "core/seams/ui_texts.h"
#include "platform/cp1252.h"
#include "setupdlg/logic/param_controls.h"
#include "setupdlg/logic/param_pages.h"
#include "setupdlg/logic/shown_values.h"
#include "setupdlg/pages_dlg.h"
#include "support/test_data.h"
#include "ui/tests/ui_fixture.h"
#include "ui/widgets/var_edit.h"

namespace {

// Lines of a fixture below tests/fixtures, without comments.
std::vector<std::string> FixtureLines(const char* name) {
  std::ifstream file(torvik_test::TestData(std::string("fixtures/") + name));
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// The controller counts the parameters from 1.
constexpr int32_t ControllerNumber(int32_t param) { return param + 1; }

int32_t ParamNumber(const std::string& key) {
  for (int32_t n = 0; gParamTable[n].name != nullptr; ++n) {
    if (key == gParamTable[n].name) return n;
  }
  return -1;
}

class PagesDlgTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    StartProtocolTrace(programDir_ + "TORVIK.PRO", "test");
    dialog_ = std::make_unique<TPagesDlg>();
  }
  void TearDown() override {
    dialog_.reset();
    StopProtocolTrace();
    UiTest::TearDown();
  }

  // Shows the dialog on the sheet (nullptr: as it was) and runs the action
  // while it is open, the dialog visible so that fields take the focus.
  void WhileOpen(const char* sheet, const std::function<void()>& action) {
    dialogs_.whileOpen = [&action](QDialog& dialog) {
      dialog.show();
      dialog.activateWindow();
      QApplication::processEvents();
      action();
    };
    dialog_->ShowModal(sheet);
    dialogs_.whileOpen = nullptr;
    dialog_->hide();
  }
  TVarEdit& Field(const char* name) {
    auto* edit = dynamic_cast<TVarEdit*>(dialog_->Control(name));
    EXPECT_NE(edit, nullptr) << name;
    return *edit;
  }
  // Types the text into a value field and leaves it with the tab key.
  void TypeAndLeave(const char* name, const std::string& text) {
    TVarEdit& edit = Field(name);
    edit.SetText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
  }
  void Click(const char* name) {
    auto* button = qobject_cast<QAbstractButton*>(dialog_->Control(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
  }
  // The language files the build lays beside the program, listed.
  void PutShippedLanguagesBeside() const {
    for (const char* name : {"TORVIK.LNG", "TORVIK.LNG2"}) {
      std::filesystem::copy_file(std::string(TORVIK_LANGUAGE_DIR) + "/" + name, programDir_ + name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    ListLanguages();
  }
  bool Checked(const char* name) { return qobject_cast<QAbstractButton*>(dialog_->Control(name))->isChecked(); }

  std::unique_ptr<TPagesDlg> dialog_;
};

TEST_F(PagesDlgTest, EveryControlNameTheProgramUsesExistsExactlyOnce) {
  const std::vector<std::string> names = FixtureLines("dialog_control_names.txt");
  ASSERT_GT(names.size(), 600u);
  for (const std::string& name : names) {
    const auto found = dialog_->findChildren<QObject*>(QString::fromStdString(name));
    EXPECT_EQ(found.size(), 1) << name;
  }
}

// Filled from a parameter file, the controls show its values, and OK
// without a change writes back exactly what was there: nothing is marked,
// traced or changed.
TEST_F(PagesDlgTest, FilledFromAParameterFileOkWithoutAChangeCommitsNothing) {
  std::FILE* file = std::fopen(torvik_test::TestData("fixtures/dialog.TPI").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  ReadParamFile(file);
  std::fclose(file);
  gMachineReferenced = 1;
  gTangentialKnife = 1;
  for (TParamEntry* entry = gParamTable; entry->name != nullptr; ++entry) entry->changed = 0;
  gParamsChanged = 0;
  const std::string traceBefore = ReadProgramFile("TORVIK.PRO");
  const auto number = [this](const char* name) { return VariantToDouble(Field(name).GetErgebnis()); };
  const auto item = [this](const char* name) { return qobject_cast<QComboBox*>(dialog_->Control(name))->currentIndex(); };
  const auto text = [this](const char* name) {
    return qobject_cast<QLineEdit*>(dialog_->Control(name))->text().toStdString();
  };
  WhileOpen("TSKoord", [&] {
    EXPECT_DOUBLE_EQ(number("maxx"), 250.0);
    EXPECT_DOUBLE_EQ(number("minx"), -5.0);
    EXPECT_DOUBLE_EQ(number("wlenx"), 12.34);
    EXPECT_DOUBLE_EQ(number("wdreh3"), 1500.0);
    EXPECT_EQ(item("nullpunkt"), 1);
    EXPECT_EQ(item("richtx"), 1);
    EXPECT_EQ(item("drehen"), 2);  // 180 degrees
    EXPECT_TRUE(Checked("wlenanaus"));
    EXPECT_TRUE(Checked("MStop2"));
    EXPECT_EQ(text("wbez1"), "Fr\u00e4ser 3mm");
    EXPECT_EQ(text("MEdit2"), "Spindel \u00fcberhitzt");
    Click("BitBtn1");
  });
  for (TParamEntry* entry = gParamTable; entry->name != nullptr; ++entry) EXPECT_FALSE(entry->changed) << entry->name;
  EXPECT_FALSE(gParamsChanged);
  EXPECT_EQ(ReadProgramFile("TORVIK.PRO").find("Param ", traceBefore.size()), std::string::npos);
  EXPECT_EQ(gParamTable[param::NCDREHEN].value, 180);
  EXPECT_EQ(gParamTable[param::MX].value, 250000);
  EXPECT_STREQ(gToolNames[0], "Fr\xe4ser 3mm");
  gTangentialKnife = 0;
}

// A message typed into the dialog is the one the parameter file then holds
// under its number.
TEST_F(PagesDlgTest, AMessageTypedIntoTheDialogIsSavedUnderItsNumber) {
  WhileOpen("TSMeldung", [this] {
    qobject_cast<QLineEdit*>(dialog_->Control("MEdit2"))->setText("T\u00fcr offen");
    qobject_cast<QAbstractButton*>(dialog_->Control("MStop2"))->setChecked(true);
    Click("BitBtn1");
  });
  ASSERT_TRUE(WriteParamFiles());
  const std::string saved = ReadProgramFile("TORVIK.TPI");
  EXPECT_NE(saved.find("MMELD2=T\xfcr offen\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("MSTOP2=1\r\n"), std::string::npos) << saved;
}

// The connect sequence disables the row of a message whose input is
// unassigned: the row that shows that message's own text.
TEST_F(PagesDlgTest, AMessageWithoutInputHasItsOwnRowDisabled) {
  std::strcpy(ExtMessage(2).text, "T\xfcr offen");
  WhileOpen("TSMeldung", [this] {
    dialog_->DisableExtMessageControls(2);
    EXPECT_EQ(qobject_cast<QLineEdit*>(dialog_->Control("MEdit2"))->text(), "T\u00fcr offen");
    for (const char* name : {"MEdit2", "MStop2", "MQuit2", "Image2", "Button28"}) {
      EXPECT_FALSE(dialog_->Control(name)->isEnabled()) << name;
    }
    for (const char* name : {"MEdit1", "MEdit3", "Button26", "Button37"}) {
      EXPECT_TRUE(dialog_->Control(name)->isEnabled()) << name;
    }
  });
}

// Every value field and combo box: the parameter, the check and the range
// the table gives; a value typed beyond either end is limited to it.
TEST_F(PagesDlgTest, EveryFieldChecksItsParameterWithinTheTableRange) {
  struct TReaderCheck {
    const char* reader;
    TFieldCheck check;
  };
  static constexpr TReaderCheck kReaders[] = {
      {"TakeIntField", TFieldCheck::Int},           {"TakeLimitedIntField", TFieldCheck::LimitedInt},
      {"TakeLengthField", TFieldCheck::Length},     {"TakeWorkAreaField", TFieldCheck::WorkArea},
      {"TakeSoftLimitField", TFieldCheck::SoftLimit}, {"TakeThousandthsField", TFieldCheck::Thousandths},
      {"TakeSpeedFieldX", TFieldCheck::SpeedX},     {"TakeSpeedFieldY", TFieldCheck::SpeedY},
      {"TakeSpeedFieldZ", TFieldCheck::SpeedZ},     {"TakeSpeedFieldXY", TFieldCheck::SpeedXY},
      {"TakeStepRateField", TFieldCheck::StepRate},
  };
  const std::vector<std::string> rows = FixtureLines("dialog_field_checks.txt");
  ASSERT_GT(rows.size(), 250u);
  int32_t clampedFields = 0;
  for (const std::string& row : rows) {
    std::istringstream fields(row);
    std::string reader, name, key, low, high;
    fields >> reader >> name >> key >> low >> high;
    SCOPED_TRACE(row);
    const TParamControl* control = FindControl(name);
    ASSERT_NE(control, nullptr);
    const int32_t param = ParamNumber(key);
    EXPECT_TRUE(control->param == param || control->secondParam == param);
    if (reader == "combo") {
      EXPECT_EQ(control->kind, TControlKind::ComboBox);
      continue;
    }
    const TReaderCheck* expected = nullptr;
    for (const TReaderCheck& r : kReaders) {
      if (reader == r.reader) expected = &r;
    }
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(control->check, expected->check);
    if (low == "-") continue;
    EXPECT_EQ(gParamTable[param].minimum, std::stoll(low));
    EXPECT_EQ(gParamTable[param].maximum, std::stoll(high));
    // The plain checks limit to the range alone; the others add limits of
    // their own (machine table, speed limits), pinned in the core's tests.
    const bool plain = expected->check == TFieldCheck::Int ||
                       expected->check == TFieldCheck::Length || expected->check == TFieldCheck::Thousandths;
    if (!plain || control->param != param) continue;
    ++clampedFields;
    // Five display units beyond each end; a field without a sign cannot go below 0.
    const TParamEntry& entry = gParamTable[param];
    const double above = ShownNumber(control->shown, entry.maximum) + 5;
    const double below = control->format.sign ? ShownNumber(control->shown, entry.minimum) - 5 : 0.0;
    const struct {
      double typed;
      int32_t limit;
    } cases[] = {{above, entry.maximum}, {below, entry.minimum}};
    for (const auto& c : cases) {
      if (c.limit == entry.minimum && !control->format.sign && entry.minimum <= 0) continue;
      TVarEdit& edit = Field(name.c_str());
      edit.SetInitialWert(TVariant{c.typed});
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(&edit, &out);
      EXPECT_EQ(entry.dialogValue, c.limit) << c.typed;
    }
  }
  EXPECT_GT(clampedFields, 100);
}

// Page 15 reached by its group button, a length typed and confirmed by OK
// while the field still has the focus: committed, traced, marked, sent.
TEST_F(PagesDlgTest, OkOnTheToolLengthPageCommitsTracesAndSendsATypedValue) {
  gParamTable[param::PCC].value = 1;
  sim_->keepsParameters = true;
  gParamTable[param::WLENX].value = 1000;
  gParamsChanged = 0;
  const std::size_t sentBefore = sim_->Lines().size();
  WhileOpen("TSWerk", [this] {
    Click("Button25");
    EXPECT_EQ(dialog_->ParamFenster->currentWidget(), dialog_->Sheet(TParamPage::Werk5));
    EXPECT_EQ(gLastParamPage, 15);
    TVarEdit& edit = Field("wlenx");
    edit.setFocus();
    QApplication::processEvents();
    edit.SetText("123.45");
    Click("BitBtn1");
  });
  EXPECT_EQ(gParamTable[param::WLENX].value, 123450);
  EXPECT_TRUE(gParamTable[param::WLENX].changed);
  EXPECT_TRUE(gParamsChanged);
  EXPECT_TRUE(TraceHas("Param 284 "));
  EXPECT_TRUE(TraceHas("123450 (1000)"));
  EXPECT_EQ(gCommandNumber, cmdSyncParams);
  EXPECT_EQ(gProgramState, psCommand);
  ASSERT_TRUE(RunUntilCommandEnds());
  const std::vector<std::string> lines(sim_->Lines().begin() + static_cast<std::ptrdiff_t>(sentBefore), sim_->Lines().end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "#V285,123450"), lines.end()) << ::testing::PrintToString(lines);
  EXPECT_EQ(sim_->parameters[ControllerNumber(param::WLENX)], 123450);
  // The next opening without a sheet chosen shows page 15 again, its tab alone of its group.
  WhileOpen(nullptr, [] {});
  EXPECT_EQ(dialog_->ParamFenster->currentWidget(), dialog_->Sheet(TParamPage::Werk5));
  EXPECT_FALSE(dialog_->ParamFenster->isTabVisible(dialog_->ParamFenster->indexOf(dialog_->Sheet(TParamPage::Werk))));
}

// Inch display: the largest typed value is limited in floating point, before
// it becomes 32 bits.
TEST_F(PagesDlgTest, InchValuesBeyondThe32BitRangeAreLimitedNotWrapped) {
  gParamTable[param::EINH].value = 2;
  WhileOpen("TSWerk5", [this] {
    TypeAndLeave("wlenx", "99999.99");
    EXPECT_EQ(gParamTable[param::WLENX].dialogValue, gParamTable[param::WLENX].maximum);
    TypeAndLeave("wlenx", "-99999.99");
    EXPECT_EQ(gParamTable[param::WLENX].dialogValue, gParamTable[param::WLENX].minimum);
    TypeAndLeave("wlenx", "1");
    EXPECT_EQ(gParamTable[param::WLENX].dialogValue, 25400);
  });
}

TEST_F(PagesDlgTest, StoreAndLoadAllParametersRunAgainstTheController) {
  gParamTable[param::PCC].value = 1;
  sim_->keepsParameters = true;
  gParamTable[param::UX].value = 4321;
  WhileOpen("TSSystem", [this] {
    Click("storenow");
    EXPECT_EQ(gCommandNumber, cmdStoreParams);
    ASSERT_TRUE(RunUntilCommandEnds());
  });
  EXPECT_EQ(sim_->parameters[ControllerNumber(param::UX)], 4321);
  EXPECT_TRUE(TraceHas("Store parameters at controller"));
  sim_->parameters[ControllerNumber(param::UX)] = 9876;
  WhileOpen("TSSystem", [this] {
    Click("loadnow");
    EXPECT_EQ(gCommandNumber, cmdReadParams);
    ASSERT_TRUE(RunUntilCommandEnds());
  });
  EXPECT_EQ(gParamTable[param::UX].value, 9876);
  EXPECT_TRUE(TraceHas("Load parameters from controller"));
}

// The ".." button beside the external editor: a host program keeps the case
// of its path, a Windows-style name is taken in lower case when it ends in
// "exe", and anything else (a file that is no program, a cancelled choice)
// clears the editor.
TEST_F(PagesDlgTest, ExternalEditorKeepsTheCaseOfAnyProgram) {
  const std::string program = programDir_ + "MyEditor";
  const std::string text = programDir_ + "Notes.txt";
  for (const std::string& path : {program, text}) {
    std::ofstream(path) << "#!/bin/sh\n";
  }
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  struct {
    std::optional<TFileChoice> choice;
    std::string taken;
  } const cases[] = {
      {TFileChoice{program, 2}, program},
      {TFileChoice{"C:\\Programme\\Edit\\NotePad.EXE", 1}, "c:\\programme\\edit\\notepad.exe"},
      {TFileChoice{"/opt/Editor/bin/write.exe", 1}, "/opt/editor/bin/write.exe"},
      {TFileChoice{text, 2}, ""},
      {std::nullopt, ""},
  };
  for (const auto& c : cases) {
    std::strcpy(gExternalEditor, "old");
    dialogs_.QueueFile(c.choice);
    WhileOpen("TSSonst2", [this] { Click("Button49"); });
    EXPECT_EQ(std::string(gExternalEditor), c.taken) << (c.choice ? c.choice->path : "cancelled");
    auto* edit = qobject_cast<QLineEdit*>(dialog_->Control("ExtEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text().toStdString(), c.taken);
  }
  // A host program can be chosen at all: the dialog offers every file too.
  ASSERT_FALSE(dialogs_.FileRequests().empty());
  EXPECT_TRUE(dialogs_.FileRequests().back().filter.endsWith("|*"));
}

// What the operator could not change stays as it is: disabled signal boxes,
// the tool choice under a checked tangential box, and the axis boxes of a
// machine without those axes, which the fill leaves empty.
TEST_F(PagesDlgTest, OkKeepsValuesOfDisabledOrUnfilledControls) {
  for (const int32_t p : {param::WZ, param::WZO, param::WSP, param::WAS, param::SENSAUTO}) gParamTable[p].value = 1;
  gParamTable[param::SCHNENA].value = 1;
  gParamTable[param::SCHNENA2].value = 1;
  gParamTable[param::RAENA].value = 1;
  gRotaryEngraving = 0;
  gTangentialKnife = 0;
  WhileOpen("TSSignale", [this] {
    EXPECT_FALSE(dialog_->Control("wartenaufz")->isEnabled());
    Click("BitBtn1");
  });
  for (const int32_t p : {param::WZ, param::WZO, param::WSP, param::WAS, param::SENSAUTO}) {
    EXPECT_EQ(gParamTable[p].value, 1) << gParamTable[p].name;
  }
  EXPECT_EQ(gParamTable[param::SCHNENA].value, 1);
  EXPECT_EQ(gParamTable[param::RAENA].value, 1);
  gTangentialKnife = 1;
  WhileOpen("TSKoord2", [this] {
    EXPECT_TRUE(Checked("CBTangens"));
    EXPECT_TRUE(Checked("CBT2ungerade"));
    Click("BitBtn1");
  });
  EXPECT_EQ(gParamTable[param::SCHNENA2].value, 1);
  EXPECT_EQ(gParamTable[param::SCHNENA].value, 1);
}

TEST_F(PagesDlgTest, ToolChoiceCaptionsMatchTheirValues) {
  const auto caption = [this](const char* name) {
    return qobject_cast<QAbstractButton*>(dialog_->Control(name))->text().toStdString();
  };
  WhileOpen("TSKoord2", [] {});
  EXPECT_EQ(caption("CBT2ungerade"), "ungerade Werkzeuge");  // SCHNENA2 1: odd tools
  EXPECT_EQ(caption("CBT2gerade"), "gerade Werkzeuge");
}

// TX holds languages 0..14: more languages found are not offered, so no
// choice can store a value the next start would refuse.
TEST_F(PagesDlgTest, TheLanguageBoxOffersOnlyLanguagesTheParameterCanHold) {
  const int32_t saved = gLanguageCount;
  gLanguageCount = 20;
  gLanguageLoaded = 1;
  for (int32_t i = 0; i < 20; ++i) gLanguageNames[i] = "Sprache " + std::to_string(i);
  auto* texts = qobject_cast<QComboBox*>(dialog_->Control("texte"));
  WhileOpen("TSSonst", [] {});
  EXPECT_EQ(texts->count(), gParamTable[param::TX].maximum + 1);
  gLanguageCount = saved;
  gLanguageLoaded = 0;
}

// With the language files the build lays beside the program, Sonstige >
// Sprache offers German and English, and OK on English relabels at once.
TEST_F(PagesDlgTest, TheShippedLanguageFilesOfferGermanAndEnglish) {
  PutShippedLanguagesBeside();
  gLanguageIndex = 0;
  ASSERT_TRUE(LoadLanguage());
  auto* texts = qobject_cast<QComboBox*>(dialog_->Control("texte"));
  ASSERT_NE(texts, nullptr);
  WhileOpen("TSSonst", [&] {
    ASSERT_EQ(texts->count(), 2);
    EXPECT_EQ(texts->itemText(0).toStdString(), "deutsch");
    EXPECT_EQ(texts->itemText(1).toStdString(), "english");
    texts->setCurrentIndex(1);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(texts, &out);
    Click("BitBtn1");
  });
  EXPECT_EQ(gParamTable[param::TX].value, 1);
  EXPECT_STREQ(UiText(1, 15), "&Other...");
  ResetLanguageTexts();
}

// In English the second page of other settings is English too: its tab, the
// "Weitere" buttons between the two pages and the external editor's label.
TEST_F(PagesDlgTest, TheSecondPageOfOtherSettingsIsLabelledInTheLoadedLanguage) {
  PutShippedLanguagesBeside();
  gLanguageIndex = 1;
  ASSERT_TRUE(LoadLanguage());
  QString tab;
  WhileOpen("TSSonst2", [&] {
    auto* tabs = dialog_->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    tab = tabs->tabText(tabs->indexOf(qobject_cast<QWidget*>(dialog_->Control("TSSonst2"))));
  });
  EXPECT_EQ(tab, "Other");
  EXPECT_EQ(qobject_cast<QAbstractButton*>(dialog_->Control("Button46"))->text(), "More");
  EXPECT_EQ(qobject_cast<QAbstractButton*>(dialog_->Control("Button48"))->text(), "More");
  EXPECT_EQ(qobject_cast<QLabel*>(dialog_->Control("ExtEditLabel"))->text(), "External editor");
  // The job progress dialog's caption, without the stray "@" of old.
  EXPECT_STREQ(UiText(5, 13), "Job");
  ResetLanguageTexts();
  EXPECT_EQ(std::string(UiText(5, 13)), platform::Utf8ToCp1252("Arbeitsprozeß"));
}

// A combo box left without a chosen item keeps the value instead of storing -1.
TEST_F(PagesDlgTest, AComboWithoutAChosenItemKeepsTheValue) {
  gParamTable[param::FX].value = 1;
  WhileOpen("TSMaschine", [this] {
    auto* combo = qobject_cast<QComboBox*>(dialog_->Control("richtx"));
    EXPECT_FALSE(combo->isEditable());
    combo->setCurrentIndex(-1);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(combo, &out);
    Click("BitBtn1");
  });
  EXPECT_EQ(gParamTable[param::FX].value, 1);
}

// Switching the tangential knife on changes the machine's axes: it must be
// homed again. Switching it off or leaving it keeps the reference.
TEST_F(PagesDlgTest, SwitchingTheKnifeOnAsksForHomingAgain) {
  struct Case {
    int32_t before;
    bool checked;
    int32_t referenced;
  };
  for (const Case& c : {Case{0, true, 0}, Case{1, false, 1}, Case{0, false, 1}, Case{1, true, 1}}) {
    SCOPED_TRACE(testing::Message() << c.before << " -> " << c.checked);
    gParamTable[param::SCHNENA].value = c.before;
    gTangentialKnife = 1;  // a machine that has the knife
    gMachineReferenced = 1;
    WhileOpen("TSKoord2", [this, &c] {
      auto* box = qobject_cast<QAbstractButton*>(dialog_->Control("CBTangens"));
      ASSERT_NE(box, nullptr);
      ASSERT_TRUE(box->isEnabled());
      box->setChecked(c.checked);
      Click("BitBtn1");
    });
    EXPECT_EQ(gParamTable[param::SCHNENA].value, c.checked ? 1 : 0);
    EXPECT_EQ(gMachineReferenced, c.referenced);
  }
}

// The job rotation is chosen by item and kept in degrees.
TEST_F(PagesDlgTest, TheJobRotationItemIsKeptInDegrees) {
  for (const int32_t item : {3, 1, 0}) {
    SCOPED_TRACE(item);
    WhileOpen("TSFormat", [this, item] {
      auto* combo = qobject_cast<QComboBox*>(dialog_->Control("drehen"));
      ASSERT_NE(combo, nullptr);
      combo->setCurrentIndex(item);
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(combo, &out);
      Click("BitBtn1");
    });
    EXPECT_EQ(gParamTable[param::NCDREHEN].value, item * 90);
  }
  // Shown again as its item.
  gParamTable[param::NCDREHEN].value = 180;
  WhileOpen("TSFormat", [this] {
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog_->Control("drehen"))->currentIndex(), 2);
    Click("BitBtn2");
  });
}

TEST_F(PagesDlgTest, CancelTakesNothingBack) {
  gParamTable[param::WLENX].value = 1000;
  WhileOpen("TSWerk5", [this] {
    TypeAndLeave("wlenx", "7");
    Click("BitBtn2");
  });
  EXPECT_EQ(gParamTable[param::WLENX].value, 1000);
  EXPECT_NE(gProgramState, psCommand);
}

}  // namespace
