// The windows' texts: the main window started with a language file beside it,
// re-labelled by later loads and by the product name, forms labelled only
// once a language was loaded, and form texts onto components by kind.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/base/file_names.h"
#include "core/base/texts/language_files.h"
#include "core/seams/ui_texts.h"
#include "main_window_fixture.h"
#include "job/load/job_loader.h"
#include "modes/manual/manual.h"
#include "support/test_data.h"
#include "core/base/controller_status.h"
#include "core/link/controller_caps.h"
#include "ui/dialogs/question_window.h"
#include "ui/dialogs/start_from_dialog.h"
#include "ui/modes/qt_digitize_window.h"
#include "ui/modes/qt_joystick_windows.h"
#include "ui/modes/qt_special_windows.h"
#include "ui/modes/qt_teach_in_window.h"
#include "ui/texts/form_text_table.h"
#include "ui/texts/form_text_rules.h"
#include "ui/texts/form_texts.h"
#include "ui/windows/stopwatch_window.h"
#include "ui/texts/language_texts.h"

namespace {

// Follows a text from a language file to the component that shows it. A test writes the file
// beside the program, ListLanguages finds it, and ApplyLanguageTexts with LoadLanguage loads it;
// the same function with a form's name then labels that form. The file must be in place before the
// listing, and for the start-up test before the main window is first asked for. The chosen
// language, the labellers and the parameters are global, so tests that change them share state.
// Entries that a file leaves out fall back to the built-in German text, which several tests use as
// a control.
class TextsTest : public MainWindowTest {
 protected:
  void TearDown() override {
    // A labeller may hold references to a test's locals, as the counting one below does, so none
    // may stay registered after the test.
    ResetFormLabellers();
    MainWindowTest::TearDown();
  }
  // The English language file of the tests beside the program, its name in lower case.
  // A language with the few texts the form tests read, loaded.
  void LoadSmallLanguage(const std::string& captionOfStartFrom) {
    // Holds just the entries that the form tests compare. The caption of the start window is a
    // parameter, so that a second load can be told from the first.
    std::ofstream(programDir_ + "torvik.lng", std::ios::binary)
        << "[english]\r\n5 0 \"Question\"\r\n3 0 \"Yes\"\r\n5 5 \"Manual\"\r\n5 22 \"Teach\"\r\n"
        << "3 31 \"Zero\"\r\n3 34 \"Point\"\r\n5 14 \"Tools\"\r\n6 59 \"Measure\"\r\n4 1 \"Choose\"\r\n"
        << "6 56 \"Change\"\r\n6 57 \"Select\"\r\n5 24 \"Stopwatch\"\r\n3 40 \"&Go\"\r\n"
        << "5 23 \"" << captionOfStartFrom << "\"\r\n6 103 \"Percent %\"\r\n";
    ListLanguages();
    ApplyLanguageTexts(TUiForm::LoadLanguage);
  }
  // A language giving every entry the forms read the text "table:entry", loaded.
  void LoadMarkedLanguage(std::initializer_list<TUiForm> forms) {
    std::ofstream file(programDir_ + "torvik.lng", std::ios::binary);
    file << "[marked]\r\n";
    for (const TFormTextRow& row : FormTextTable()) {
      // Rows of other forms are skipped. For a row with table 5 and entry 7 the file gets the text
      // "5:7"; an entry used by several rows is written again with the same text.
      if (std::find(forms.begin(), forms.end(), row.form) == forms.end()) continue;
      file << row.text.table << ' ' << row.text.entry << " \"" << row.text.table << ':' << row.text.entry << "\"\r\n";
    }
    // The stream is a named object and would stay open to the end of the function, so it is closed
    // here to get the buffered lines onto the disk before they are read.
    file.close();
    ListLanguages();
    ApplyLanguageTexts(TUiForm::LoadLanguage);
  }
  void PutEnglishBeside() const {
    // copy_file throws when the target exists, so this can run once per test and not after a test
    // has written torvik.lng itself.
    std::filesystem::copy_file(torvik_test::TestData("fixtures/english.lng"), programDir_ + "torvik.lng");
  }
};

TEST_F(TextsTest, StartedWithALanguageFileTheMainWindowShowsItsTexts) {
  // Comes before the first Find, so that the main window finds the file when it starts.
  PutEnglishBeside();
  EXPECT_EQ(Find<QMenu>("Datei1")->title(), "&File");
  EXPECT_EQ(Find<QMenu>("Sonderfunktionen1")->title(), "&Special functions");
  EXPECT_EQ(Find<QAction>("Startab1")->text(), "Start &from...");
  EXPECT_EQ(Find<QAction>("UeberTorvik1")->text(), "&About Torvik");
  auto* info = Find<QToolButton>("InfoBtn");
  EXPECT_EQ(info->text(), "About Torvik");
  EXPECT_EQ(info->toolTip(), "About Torvik");
  // A tool button shows its text in three places: caption, tool tip and the longer status line,
  // which are all checked here.
  EXPECT_EQ(info->statusTip(), "Shows information about the program");
  EXPECT_EQ(Find<QToolButton>("RefBtn")->statusTip(), " Runs the axes to their reference switches");
  EXPECT_EQ(Find<QToolButton>("werk7")->toolTip(), "Tool on/off");
  EXPECT_EQ(Window().windowTitle(), "Torvik");
  EXPECT_EQ(gLanguageNames[0], "english");
  EXPECT_EQ(gLanguageLoaded, 1);
}

TEST_F(TextsTest, ALaterLoadShowsAnLng2LanguageAsItIs) {
  std::ofstream(programDir_ + "TORVIK.LNG", std::ios::binary) << "[deutsch]\r\n";
  // The text starts with the byte order mark and is written as raw UTF-16 units. The size is
  // doubled because write counts bytes and each unit has two.
  const std::u16string lng2 = u"\uFEFF[русский]\r\n1 0 \"&Файл\"\r\n5 12 \"Торвик\"\r\n";
  std::ofstream(programDir_ + "TORVIK.LNG2", std::ios::binary)
      .write(reinterpret_cast<const char*>(lng2.data()), static_cast<std::streamsize>(lng2.size() * 2));
  Window();
  // Index 0 is the German file without entries and index 1 the Russian one, so the load below has
  // to switch between two listed languages.
  gLanguageIndex = 1;
  ApplyLanguageTexts(TUiForm::LoadLanguage);
  EXPECT_EQ(Find<QMenu>("Datei1")->title(), QString::fromUtf8("&Файл"));
  // The Russian file has no entry for this menu, so the built-in text remains.
  EXPECT_EQ(Find<QMenu>("Fahren2")->title(), "&Fahren");
  EXPECT_EQ(Window().windowTitle(), QString::fromUtf8("Торвик"));
}

// The caption names the loaded file before and after a language switch.
TEST_F(TextsTest, ALanguageSwitchKeepsTheLoadedFileInTheCaption) {
  Window();
  const std::string job = programDir_ + "DEMO.PLT";
  std::ofstream(job, std::ios::binary) << "IN;PU0,0;PD400,0,400,400;PU;\n";
  gJobFile = job;
  StateStackOp(soSet, psFileLoaded);
  gLoadSubState = 0;
  // Two steps are needed: the first converts the job and the second brings the sub state to 1,
  // after which the caption names the file.
  LoadConvertStep();
  LoadConvertStep();
  ASSERT_EQ(gLoadSubState, 1);
  ASSERT_EQ(Window().windowTitle(), QString::fromStdString("Torvik [" + job + "]"));
  // The new language changes just the program's part of the caption, from "Torvik" to "Torvik EN";
  // the bracketed path must come through the load unchanged.
  std::ofstream(programDir_ + "torvik.lng", std::ios::binary) << "[english]\r\n5 12 \"Torvik EN\"\r\n";
  ListLanguages();
  ApplyLanguageTexts(TUiForm::LoadLanguage);
  EXPECT_EQ(Window().windowTitle(), QString::fromStdString("Torvik EN [" + job + "]"));
}

// The windows that do not read the text tables (the controller library's)
// learn the language from the default locale and a LanguageChange event.
TEST_F(TextsTest, ALanguageLoadIsAnnouncedToEveryWindow) {
  // The listener has no parent and is never shown, so the announcement has to reach hidden
  // top-level windows too. The event is passed on to QWidget after counting.
  class Listener : public QWidget {
   public:
    int changes = 0;

   protected:
    void changeEvent(QEvent* event) override {
      if (event->type() == QEvent::LanguageChange) ++changes;
      QWidget::changeEvent(event);
    }
  } listener;
  ApplyLanguageTexts(TUiForm::LoadLanguage);  // no language file: the built-in German
  EXPECT_EQ(QLocale().language(), QLocale::German);
  PutEnglishBeside();
  ListLanguages();
  // The first load may have been announced as well, so the check compares with this count and asks
  // for exactly one more event.
  const int before = listener.changes;
  ApplyLanguageTexts(TUiForm::LoadLanguage);
  EXPECT_EQ(QLocale().language(), QLocale::English);
  EXPECT_EQ(listener.changes, before + 1);
  // The default locale belongs to the whole process, so it is set back for the tests that run
  // after this one.
  QLocale::setDefault(QLocale::c());
}

TEST_F(TextsTest, TheProductNameReachesTheMenusAndHintsButLeavesTheCaption) {
  // The caption is set by hand to a value with a file name, so that a rewrite of it by
  // ApplyProductName would show.
  Window().setWindowTitle("Torvik [DEMO.PLT]");
  gParamTable[param::OEM].value = 3;
  Window().ApplyProductName();
  EXPECT_EQ(Find<QAction>("UeberTorvik1")->text(), QString::fromUtf8("&Über Olvane"));
  EXPECT_EQ(Find<QToolButton>("ExitBtn")->statusTip(),
            QString::fromUtf8("Beendet Olvane, stoppt die Motoren und schließt alle Dateien"));
  EXPECT_EQ(Window().windowTitle(), "Torvik [DEMO.PLT]");
}

TEST_F(TextsTest, FormsAreLabelledOnlyOnceALanguageWasLoaded) {
  int32_t labelled = 0;
  // The labeller counts its calls. The count stays 0 through a request before the load, a load
  // without a file and a request after it.
  SetFormLabeller(TUiForm::MoveMessage, [&labelled] { ++labelled; });
  ApplyLanguageTexts(TUiForm::MoveMessage);
  ApplyLanguageTexts(TUiForm::LoadLanguage);  // no language file: nothing loaded
  ApplyLanguageTexts(TUiForm::MoveMessage);
  EXPECT_EQ(labelled, 0);

  PutEnglishBeside();
  ListLanguages();
  ApplyLanguageTexts(TUiForm::LoadLanguage);
  ApplyLanguageTexts(TUiForm::MoveMessage);
  // A form without a labeller is passed over quietly. The final count of 1 also shows that loading
  // a language does not call the labeller by itself.
  ApplyLanguageTexts(TUiForm::Question);  // no labeller
  EXPECT_EQ(labelled, 1);
}

TEST_F(TextsTest, FormTextsGoOntoComponentsByKind) {
  QDialog form;
  auto* label = new QLabel("resource", &form);
  label->setObjectName("Label1");
  auto* button = new QPushButton("resource", &form);
  button->setObjectName("BitBtn1");
  auto* group = new QGroupBox("resource", &form);
  group->setObjectName("GroupBox1");
  auto* combo = new QComboBox(&form);
  combo->setObjectName("RasterBox");
  combo->addItems({"a", "b"});
  auto* tabs = new QTabWidget(&form);
  auto* page = new QWidget;
  // The tab's caption belongs to the tab widget, but the row names the page, so the text has to
  // find its tab through this object name.
  page->setObjectName("TSWerk");
  tabs->addTab(page, "resource");

  // An empty component name means the form itself. The last number of an Item row counts from 0,
  // so 1 changes the second entry "b"; index 2 and the unknown component are ignored without
  // adding anything.
  const TFormText texts[] = {
      {"", TTextTarget::Caption, 5, 4},
      {"Label1", TTextTarget::Caption, 6, 0},
      {"BitBtn1", TTextTarget::Caption, 3, 1},
      {"BitBtn1", TTextTarget::Hint, 7, 16},
      {"GroupBox1", TTextTarget::Caption, 4, 9},
      {"RasterBox", TTextTarget::Item, 6, 12, 1},
      {"RasterBox", TTextTarget::Item, 6, 12, 2},  // no such item
      {"TSWerk", TTextTarget::Caption, 4, 1},
      {"NoSuchComponent", TTextTarget::Caption, 4, 1},
  };
  ApplyFormTexts(form, texts);
  EXPECT_EQ(form.windowTitle(), "Meldung");
  EXPECT_EQ(label->text(), QString::fromUtf8("Referenzfahrt läuft..."));
  EXPECT_EQ(button->text(), "Stop");
  // The single Hint row fills two places, a short text for the tool tip and a longer one for the
  // status line.
  EXPECT_EQ(button->toolTip(), "Werkzeug wählen");
  EXPECT_EQ(button->statusTip(), QString::fromUtf8("Wählt aktuelles Werkzeug"));
  EXPECT_EQ(group->title(), "Bezeichnung");
  EXPECT_EQ(combo->itemText(0), "a");
  EXPECT_EQ(combo->itemText(1), "endlos");
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(tabs->tabText(0), "Werkzeuge");
}

// A form's rows reach its open window by component name, again on a later
// load; the start warnings' question (15) takes the question's texts (8).
TEST_F(TextsTest, OpenFormsTakeTheirRowsFromTheTable) {
  Tstartab start;
  // Passing the window makes it known for this form, so that the later calls without a window can
  // label it again.
  ApplyLanguageTexts(TUiForm::StartFrom, start);  // no language yet: as built
  EXPECT_EQ(start.windowTitle(), "Start ab...");
  LoadSmallLanguage("Start from...");
  ApplyLanguageTexts(TUiForm::StartFrom);
  EXPECT_EQ(start.windowTitle(), "Start from...");
  EXPECT_EQ(start.RadioButton1->text(), "Percent %");
  EXPECT_EQ(start.RadioButton2->text(), "Markierte Zeile im Echtzeitfenster");  // built-in text
  // The second load overwrites the same file with another caption, and the open window must take
  // it over.
  LoadSmallLanguage("Begin at...");
  ApplyLanguageTexts(TUiForm::StartFrom);
  EXPECT_EQ(start.windowTitle(), "Begin at...");

  // The stopwatch is made after the load and gets its texts without a separate call for its form.
  ShowStopwatch();
  EXPECT_EQ(StopwatchWindow()->windowTitle(), "Stopwatch");
  EXPECT_EQ(StopwatchWindow()->BitBtn1->text(), "&Go");
  CloseStopwatch();

  TFrage warning;
  ApplyLanguageTexts(TUiForm::StartQuestion, warning);
  EXPECT_EQ(warning.windowTitle(), "Question");
  EXPECT_EQ(warning.findChild<QPushButton*>("BitBtn2")->text(), "Yes");
}

// The caption a component shows, by what the component is.
QString CaptionOf(const QObject& component) {
  // Buttons, labels and group boxes are widgets too, so the general case with the window title has
  // to come last; otherwise it would answer for them.
  if (const auto* button = qobject_cast<const QAbstractButton*>(&component)) return button->text();
  if (const auto* label = qobject_cast<const QLabel*>(&component)) return label->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(&component)) return group->title();
  if (const auto* widget = qobject_cast<const QWidget*>(&component)) return widget->windowTitle();
  return {};
}

// The windows the modes make after a language was loaded: each row of their
// forms finds its component and shows the loaded text.
TEST_F(TextsTest, TheModesWindowsMadeAfterALoadShowEveryTextOfTheirForms) {
  struct Case {
    TUiForm form;
    // The windows are made by calls with different arguments, so each case wraps its own in a
    // function without parameters.
    std::function<void()> create;
  };
  const Case cases[] = {
      {TUiForm::SignalTest, [] { QtSpecialWindows().CreateSignalTest(true); }},
      {TUiForm::MotorTest, [] { QtSpecialWindows().CreateMotorTest({}, true); }},
      {TUiForm::StatusInformation, [] { QtSpecialWindows().CreateStatusWindow(true); }},
      {TUiForm::JoystickCalibration, [] { QtJoystickWindows().CreateCalibration(); }},
      {TUiForm::JoystickJog, [] { QtJoystickWindows().CreatePanel(); }},
      {TUiForm::Digitizing, [] { QtDigitizeWindow().Create(); }},
      {TUiForm::TeachIn, [] { QtTeachInWindow().Create(); }},
  };
  // The marked texts must be loaded before the loop, because the windows are to be labelled while
  // they are made.
  LoadMarkedLanguage({TUiForm::SignalTest, TUiForm::MotorTest, TUiForm::StatusInformation,
                      TUiForm::JoystickCalibration, TUiForm::JoystickJog, TUiForm::Digitizing, TUiForm::TeachIn});
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int32_t>(c.form));
    c.create();
    QWidget* window = OpenForm(c.form);
    ASSERT_NE(window, nullptr);
    int32_t rows = 0;
    for (const TFormTextRow& row : FormTextTable()) {
      if (row.form != c.form) continue;
      ++rows;
      const char* name = row.text.component;
      QObject* component = name[0] == '\0' ? window : window->findChild<QObject*>(name);
      if (component == nullptr) {
        ADD_FAILURE() << "no component " << name;
        // A missing component is reported and skipped, so one run lists each missing name and no
        // null pointer is used below.
        continue;
      }
      // The text names its own source: a component that took the wrong entry shows another pair of
      // numbers.
      const QString expected = QStringLiteral("%1:%2").arg(row.text.table).arg(row.text.entry);
      if (row.text.target == TTextTarget::Hint) {
        EXPECT_EQ(qobject_cast<QWidget*>(component)->toolTip(), expected) << name;
      } else {
        EXPECT_EQ(CaptionOf(*component), expected) << name;
      }
    }
    // Guards against an empty pass, since a form without rows would otherwise go through the loop
    // with nothing compared.
    EXPECT_GT(rows, 2);
    // Removes the window before the next case makes its own.
    delete window;
  }
}

TEST_F(TextsTest, RulesLabelTheManualPanelAndTheToolChoice) {
  LoadSmallLanguage("Start from...");
  QDialog panel;
  auto* minus = new QLabel("Z-", &panel);
  minus->setObjectName("Label5");
  auto* plus = new QLabel("Z+", &panel);
  plus->setObjectName("Label6");
  // The caption is put together from entries and the mode: "Manual", then "Teach", then "Zero" for
  // mode 1.
  gTeachInCaptionMode = 1;
  ApplyLanguageTexts(TUiForm::ManualJog, panel);
  EXPECT_EQ(panel.windowTitle(), "Manual - Teach - Zero");
  EXPECT_EQ(minus->text(), "Z-");
  struct Case {
    int32_t mode;
    const char* caption;
  };
  // For the points the number shown is one less than the mode, so 3 gives "Point - 2" and 4 gives
  // "Point - 3". Modes 0 and 7 leave the plain caption.
  for (const Case& c : {Case{3, "Manual - Teach - Point - 2"}, Case{4, "Manual - Teach - Point - 3"},
                        Case{7, "Manual"}, Case{0, "Manual"}}) {
    gTeachInCaptionMode = c.mode;
    ApplyLanguageTexts(TUiForm::ManualJog);
    EXPECT_EQ(panel.windowTitle(), c.caption);
  }
  // With this parameter set the two Z labels trade their texts, and the default put back below
  // keeps the rest of the test unaffected.
  gParamTable[param::ZTINVERT].value = 1;
  ApplyLanguageTexts(TUiForm::ManualJog);
  EXPECT_EQ(minus->text(), "Z+");
  EXPECT_EQ(plus->text(), "Z-");
  gParamTable[param::ZTINVERT].value = 0;

  QDialog tools;
  for (const char* name : {"GroupBox2", "GroupBox4"}) (new QGroupBox(&tools))->setObjectName(name);
  auto* toolLabel = new QLabel("T1", &tools);
  toolLabel->setObjectName("Label3");
  // With sensor and changer present and the controller online the groups read "Measure" and
  // "Change". Taking away the sensor and going offline turns them into "Choose" and "Select",
  // although the changer stays present.
  gToolSensorAvailable = 1;
  gToolChangerPresent = 1;
  gOffline = 0;
  ApplyLanguageTexts(TUiForm::ToolChoice, tools);
  EXPECT_EQ(tools.windowTitle(), "Tools");
  EXPECT_EQ(tools.findChild<QGroupBox*>("GroupBox2")->title(), "Measure");
  EXPECT_EQ(tools.findChild<QGroupBox*>("GroupBox4")->title(), "Change");
  // The label started as "T1", so an empty text shows that the rule cleared it.
  EXPECT_TRUE(toolLabel->text().isEmpty());
  gToolSensorAvailable = 0;
  gOffline = 1;
  ApplyLanguageTexts(TUiForm::ToolChoice);
  EXPECT_EQ(tools.findChild<QGroupBox*>("GroupBox2")->title(), "Choose");
  EXPECT_EQ(tools.findChild<QGroupBox*>("GroupBox4")->title(), "Select");
}

}  // namespace
