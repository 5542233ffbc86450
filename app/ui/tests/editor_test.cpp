// The built-in editor with scripted dialogs: files saved byte for byte, New,
// Open, Save and Save as, the close question and a failed write that loses
// nothing; the edit menu's states; and the start-from dialog's choices.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPrinter>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "job/runner/job_runner.h"
#include "main_window_fixture.h"
#include "platform/program_files.h"
#include "ui/dialogs/question_window.h"
#include "ui/dialogs/start_from_dialog.h"
#include "ui/editor/edit_form.h"
#include "ui/editor/editor_text.h"
#include "ui/widgets/var_edit.h"
#include "ui/windows/file_list.h"

namespace {

// Drives TEditForm and the start-from dialog through their own click handlers, without a user.
// Each test writes files below programDir_, queues the answers first, then triggers a handler and
// compares captions, text, marks and file bytes. Answers travel by two routes: dialogs_ serves the
// file dialogs, the close question and the print dialog, while boxes_ serves the message boxes,
// such as the save question of New and Open. An answer must therefore be queued on the right route
// before the handler that uses it runs.
class EditorTest : public StartupTest {
 protected:
  void SetUp() override {
    App();
    StartupTest::SetUp();
    SetDialogService(&dialogs_);
  }
  void TearDown() override {
    // The service points to a member of this fixture, so it is taken out before the fixture is
    // destroyed.
    SetDialogService(nullptr);
    StartupTest::TearDown();
  }
  // A new file's name is made as the platform makes it.
  static std::string Read(const std::string& path) {
    // Binary mode keeps CR LF visible to the comparisons. A file that cannot be opened reads as an
    // empty string.
    std::ifstream file(platform::ResolveFileName(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before a caller loads it. An existing file is overwritten.
    std::ofstream(programDir_ + name, std::ios::binary) << bytes;
    return programDir_ + name;
  }
  // The text goes in at the cursor, which stands at the start after a load, and marks the document
  // modified.
  static void Type(TEditForm& form, const QString& text) { form.Editor->insertPlainText(text); }
  // A file "A" in a folder of its own, loaded into the form and typed into
  // ("B" in front); LoseFolder then makes every save of it fail.
  std::string LoadIntoForm(TEditForm& form, const std::string& name) {
    // A test that loops calls this again after LoseFolder, so the folder is made on each call; one
    // that already exists is no error.
    std::filesystem::create_directory(programDir_ + "gone");
    const std::string path = Write("gone/" + name, "A\r\n");
    form.LoadFile(path);
    Type(form, "B");
    return path;
  }
  void LoseFolder() const { std::filesystem::remove_all(programDir_ + "gone"); }

  // Records the dialogs and file requests and answers them from its queues. A file request with
  // nothing queued counts as cancelled, which several tests rely on.
  TScriptedDialogs dialogs_;
};

TEST(EditorTextTest, FileBytesAndCaption) {
  // Windows-1252 lines, each ended by CR LF.
  EXPECT_EQ(EditorBytesFromText(QString::fromUtf8("G01 X1\n(Müller °)")), "G01 X1\r\n(M\xFC" "ller \xB0)\r\n");
  // The last line gets its CR LF even though the text does not end in a line feed.
  EXPECT_EQ(EditorBytesFromText("A\nB"), "A\r\nB\r\n");
  // An empty text has no line to end, so the file stays empty instead of holding a lone CR LF.
  EXPECT_EQ(EditorBytesFromText(""), "");
  const QString path40 = "/" + QString(39, 'a');
  // 1 + 36 + 6 = 43 characters, over the limit of 40: ".." and the last 38 make 40 again, and the
  // file name at the end survives. The path of exactly 40 above stays whole.
  const QString path45 = "/" + QString(36, 'b') + "/cc.nc";
  EXPECT_EQ(ShortenedPath(path40), path40);
  EXPECT_EQ(ShortenedPath(path45), ".." + path45.right(38));
  EXPECT_EQ(ShortenedPath(path45).size(), 40);
  EXPECT_EQ(UntitledName(), "Namenlos");
}

TEST_F(EditorTest, OpenAndSaveKeepTheFileBytes) {
  const std::string bytes = "%\r\nG01 X1 Y2\r\n(\xC4nderung)\r\n";
  const std::string path = Write("part.nc", bytes);
  TEditForm form;
  EXPECT_EQ(form.windowTitle(), "Torvik Editor [Namenlos]");
  ASSERT_TRUE(form.LoadFile(path));
  EXPECT_EQ(form.windowTitle(), "Torvik Editor [part.nc]");
  EXPECT_FALSE(form.Modified());
  Type(form, "N1 ");
  EXPECT_TRUE(form.Modified());
  ASSERT_TRUE(form.Save1Click());
  EXPECT_EQ(Read(path), "N1 " + bytes);
  EXPECT_FALSE(form.Modified());
  // The loaded file has a path, so Save wrote to it without asking for a name.
  EXPECT_TRUE(dialogs_.FileRequests().empty());
  // LF lines, the last without its end, are saved with CR LF.
  const std::string unix = Write("unix.nc", "A\nB");
  ASSERT_TRUE(form.LoadFile(unix));
  EXPECT_EQ(form.Editor->toPlainText(), "A\nB");
  ASSERT_TRUE(form.Save1Click());
  EXPECT_EQ(Read(unix), "A\r\nB\r\n");
  // A file that is not there changes nothing.
  EXPECT_FALSE(form.LoadFile(programDir_ + "none.nc"));
  EXPECT_EQ(form.Path(), unix);
}

TEST_F(EditorTest, NewThenSaveOffersThePreviousPathAndSaveAsWritesTheChosenName) {
  const std::string path = Write("old.nc", "G00\r\n");
  TEditForm form;
  form.LoadFile(path);
  form.New1Click();
  EXPECT_EQ(form.windowTitle(), "Torvik Editor [Namenlos]");
  EXPECT_TRUE(form.Editor->toPlainText().isEmpty());
  Type(form, "G01 X5");
  const std::string target = programDir_ + "new.nc";
  // Queued ahead, because New has left the text without a name and Save1Click opens the file
  // dialog.
  dialogs_.QueueFile(TFileChoice{target});
  ASSERT_TRUE(form.Save1Click());
  ASSERT_EQ(dialogs_.FileRequests().size(), 1u);
  // New empties the text and the caption, yet the dialog still proposes the path of the file
  // edited before.
  EXPECT_EQ(dialogs_.FileRequests()[0].proposedName.toStdString(), path);
  EXPECT_EQ(dialogs_.FileRequests()[0].defaultExtension, "plt");
  EXPECT_EQ(Read(target), "G01 X5\r\n");
  EXPECT_EQ(Read(path), "G00\r\n");
  EXPECT_EQ(form.Path(), target);
  EXPECT_EQ(form.windowTitle(), "Torvik Editor [new.nc]");
  // Cancelled save dialog: nothing written, still modified.
  Type(form, "!");
  EXPECT_FALSE(form.Saveas1Click());
  EXPECT_TRUE(form.Modified());
  EXPECT_EQ(Read(target), "G01 X5\r\n");
}

TEST_F(EditorTest, AFileNamedLikeTheUntitledNameIsAskedANameForOnSave) {
  // The file's name equals UntitledName(), so Save treats the text as unnamed although it came
  // from a real file.
  const std::string path = Write("Namenlos", "X\r\n");
  TEditForm form;
  form.LoadFile(path);
  Type(form, "Y");
  EXPECT_FALSE(form.Save1Click());  // the save dialog, cancelled
  EXPECT_EQ(dialogs_.FileRequests().size(), 1u);
  EXPECT_EQ(Read(path), "X\r\n");
}

TEST_F(EditorTest, CancelInTheSaveQuestionOfOpenKeepsTextAndPath) {
  const std::string path = Write("a.nc", "A\r\n");
  TEditForm form;
  form.LoadFile(path);
  Type(form, "B");
  // This question is a message box, so its answer goes to boxes_; the close question is answered
  // through dialogs_.
  boxes_.QueueAnswer(platform::MbResult::Cancel);
  form.Open1Click();
  EXPECT_TRUE(dialogs_.FileRequests().empty());
  EXPECT_EQ(form.Editor->toPlainText(), "BA");
  EXPECT_EQ(form.Path(), path);
  // No: the open dialog, and the chosen file replaces the text.
  const std::string other = Write("b.nc", "C\r\n");
  // The text is still the modified "BA", so the question comes again; No then leads on to the file
  // dialog, which takes the choice queued next.
  boxes_.QueueAnswer(platform::MbResult::No);
  dialogs_.QueueFile(TFileChoice{other});
  form.Open1Click();
  EXPECT_EQ(form.Editor->toPlainText(), "C");
  EXPECT_EQ(Read(path), "A\r\n");
}

TEST_F(EditorTest, TheCloseQuestionSavesKeepsOrDiscards) {
  const std::string path = Write("c.nc", "A\r\n");
  struct Case {
    int answer;
    bool closes;
    const char* file;
  };
  // The cases share one file, so the order matters: Cancel and No leave "A" on disk, and the
  // answer that writes "ZA" must come last.
  const Case cases[] = {
      {kAnswerCancel, false, "A\r\n"}, {kAnswerNo, true, "A\r\n"}, {kAnswerOk, true, "ZA\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    TEditForm form;
    form.LoadFile(path);
    Type(form, "Z");
    form.show();
    // Drops the dialogs recorded in the previous pass, so that exactly one is counted below.
    dialogs_.Clear();
    dialogs_.QueueAnswer(c.answer);
    form.Exit1Click();
    EXPECT_EQ(form.isVisible(), !c.closes);
    EXPECT_EQ(Read(path), c.file);
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].texts.at("Label1"), "Sichern als ");
    // The path's length depends on the test folder, so the expected text follows the same rule as
    // ShortenedPath: over 40 characters, ".." and the last 38.
    EXPECT_EQ(dialogs_.Shown()[0].texts.at("Label2"), path.size() > 40 ? ".." + path.substr(path.size() - 38) : path);
    // Cancel leaves the form open with unsaved text; the mark is cleared before the form is
    // destroyed at the end of the pass.
    form.Editor->document()->setModified(false);
  }
}

TEST_F(EditorTest, AFailedWriteReportsAndKeepsTheTextModified) {
  TEditForm form;
  LoadIntoForm(form, "d.nc");
  LoseFolder();
  form.show();
  dialogs_.QueueAnswer(kAnswerOk);  // close question: save
  form.Exit1Click();
  // The answer was to save, but the failed write stops the closing, so the only copy of the text
  // stays on screen.
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.Modified());
  EXPECT_FALSE(boxes_.Shown().empty());
  form.Editor->document()->setModified(false);
}

// An interrupted job must not resume into a file that was edited since.
TEST_F(EditorTest, SavingClearsTheJobsResumePointAFailedSaveKeepsIt) {
  TEditForm form;
  LoadIntoForm(form, "r.nc");
  gJobResumeElement = 17;
  ASSERT_TRUE(form.Save1Click());
  EXPECT_EQ(gJobResumeElement, 0);

  // The successful save has set the point to 0, so it is set again to show that a failed one
  // leaves it alone.
  gJobResumeElement = 17;
  Type(form, "C");
  LoseFolder();
  EXPECT_FALSE(form.Save1Click());
  EXPECT_EQ(gJobResumeElement, 17);
  // The resume point is global and would otherwise carry over into later tests.
  ClearJobResumePoint();
}

// "Yes" in the save question of New and Open goes on only once the text is
// saved: after a failed save the text, its path and its mark stay.
TEST_F(EditorTest, YesInTheSaveQuestionStopsAfterAFailedSave) {
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "Open" : "New");
    TEditForm form;
    const std::string path = LoadIntoForm(form, "y.nc");
    LoseFolder();
    boxes_.QueueAnswer(platform::MbResult::Yes);
    open ? form.Open1Click() : form.New1Click();
    // For Open this proves that the failed save stopped it before the file dialog; New has no such
    // dialog.
    EXPECT_TRUE(dialogs_.FileRequests().empty());
    EXPECT_EQ(form.Editor->toPlainText(), "BA");
    EXPECT_EQ(form.Path(), path);
    EXPECT_TRUE(form.Modified());
    form.Editor->document()->setModified(false);
  }
}

TEST_F(EditorTest, TheEditMenuFollowsSelectionAndClipboardAndWordWrapSetsScrollBars) {
  TEditForm form;
  Type(form, "G01 X1");
  // The clipboard belongs to the whole application, so it is emptied to give Paste a known start.
  QApplication::clipboard()->clear();
  form.Edit1Click();
  EXPECT_FALSE(form.Cut1->isEnabled());
  EXPECT_FALSE(form.Copy2->isEnabled());
  EXPECT_FALSE(form.Paste1->isEnabled());
  form.Editor->selectAll();
  QApplication::clipboard()->setText("M30");
  // The states are worked out when this handler runs, so it is called again after the selection
  // and the clipboard have changed.
  form.Edit1Click();
  for (QAction* action : {form.Cut1, form.Cut2, form.Copy1, form.Copy2, form.Delete1, form.Paste1, form.Paste2}) {
    EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
  }
  EXPECT_EQ(form.Editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // Word wrap is on at first, with no horizontal bar; this one click switches it off, and both
  // bars are then always shown.
  form.Wordwrap1Click();
  EXPECT_FALSE(form.Wordwrap1->isChecked());
  EXPECT_EQ(form.Editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(form.Editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  form.Editor->document()->setModified(false);
}

TEST_F(EditorTest, PrintingGoesToThePrinter) {
  const std::string path = Write("p.nc", "G01 X1\r\n");
  TEditForm form;
  form.LoadFile(path);
  const std::string pdf = programDir_ + "p.pdf";
  // Output to a PDF file lets the test run without a real printer; below, only the file's opening
  // signature is compared, not the page.
  form.Printer().setOutputFormat(QPrinter::PdfFormat);
  form.Printer().setOutputFileName(QString::fromStdString(pdf));
  dialogs_.QueueAnswer(QDialog::Accepted);
  form.Print1Click();
  EXPECT_EQ(form.Printer().docName().toStdString(), path);
  EXPECT_EQ(Read(pdf).substr(0, 4), "%PDF");
}

TEST_F(EditorTest, StartFromDisablesWhatIsNotThereAndGivesModeAndValue) {
  dialogs_.QueueAnswer(QDialog::Rejected);
  // With both arguments false only the first button can be chosen, and a rejected dialog gives no
  // choice at all.
  EXPECT_FALSE(AskStartFrom(false, false).has_value());
  const TShownDialog& shown = dialogs_.Shown().at(0);
  EXPECT_EQ(shown.name, "Tstartab");
  EXPECT_TRUE(shown.enabled.at("RadioButton1"));
  EXPECT_FALSE(shown.enabled.at("RadioButton2"));
  EXPECT_FALSE(shown.enabled.at("RadioButton3"));
  EXPECT_FALSE(shown.enabled.at("RadioButton4"));

  struct Case {
    const char* button;
    const char* field;
    int32_t mode;
    int32_t value;
  };
  // The mode is the button's number, but the fields are numbered differently: button 3 reads
  // VarEdit2 and button 4 reads VarEdit3. Button 2 has no field; its value 6 is the line selected
  // in the file list.
  const Case cases[] = {{"RadioButton1", "VarEdit1", 1, 40},
                        {"RadioButton3", "VarEdit2", 3, 15},
                        {"RadioButton4", "VarEdit3", 4, 120000},
                        {"RadioButton2", nullptr, 2, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Runs while the dialog is open and accepts it itself, so no answer is queued for these
    // passes.
    dialogs_.whileOpen = [&c](QDialog& dialog) {
      dialog.findChild<QRadioButton*>(c.button)->setChecked(true);
      if (c.field != nullptr) dialog.findChild<TVarEdit*>(c.field)->SetInitialWert(c.value);
      dialog.accept();
    };
    // The marked line is the line list's selection, counted from 1.
    std::ofstream(gNcfFile = programDir_ + "T.NCF", std::ios::binary) << "1 A\r\n2 B\r\n3 C\r\n4 D\r\n5 E\r\n6 F\r\n";
    ShowFileList();
    FileListWindow()->SelectLine(6);
    const std::optional<TStartFromChoice> choice = AskStartFrom(true, true);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->mode, c.mode);
    EXPECT_EQ(choice->value, c.value);
    CloseFileList();
  }
  // The callback refers to a case of the finished loop, so it must not run for a later dialog.
  dialogs_.whileOpen = nullptr;
}

}  // namespace
