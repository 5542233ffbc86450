// The built-in NC-file editor.
#include "ui/editor/edit_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "core/base/error_messages.h"
#include "core/base/file_name_utils.h"
#include "core/base/text_file_io.h"
#include "core/seams/ui_texts.h"
#include "job/runner/job_runner.h"
#include "platform/cp1252.h"
#include "platform/message_box.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/question_window.h"
#include "ui/editor/editor_text.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/texts/language_texts.h"

namespace {

// Runs a modal plain-text editor whose state is the text, its modified flag, the path and the
// window caption. Loading decodes a file into lines and fills the editor; saving turns the text
// back into bytes, and only a successful write clears the modified flag there. That flag decides
// whether New, Open and closing ask first, and a cancelled question or a failed save stops the
// command. Whether a save must ask for a name is read from the caption, not from the path.
constexpr const char* kOpenFilter =
    "CNC-Dateien (*.PLT, *.NC, *.CNC, *.DRL, *.SMM)|*.plt;*.nc;*.cnc;*.drl;*.smm|Alle Dateien (*.*)|*.*";
constexpr const char* kSaveFilter =
    "HPGL-Datei (*.PLT)|*.PLT|DIN-Datei (*.DIN)|*.DIN|Bohr-Datei (*.SMM)|*.SMM|Andere Datei (*.*)|*.*";
constexpr const char* kSaveExtension = "plt";
// Together with the entry below this names the text that both unsaved-text questions show with the
// path, so SaveQuestion and FormCloseQuery ask in the same words.
constexpr int32_t kStatusTable = 6;
constexpr int32_t kSaveAsEntry = 24;

QString HostPath(const std::string& path) { return QFile::decodeName(path.c_str()); }

QString FileNameOf(const std::string& path) { return QFileInfo(HostPath(path)).fileName(); }

QString FolderOf(const std::string& path) {
  const QFileInfo file(HostPath(path));
  // A bare name such as the untitled one has no folder of its own, and absolutePath would resolve
  // it against the working directory; an empty string is returned instead.
  return file.isAbsolute() ? file.absolutePath() : QString();
}

std::string Cp1252Of(const QString& text) { return platform::Utf8ToCp1252(text.toStdString()); }

void ReportFailure(const std::string& text) {
  platform::MessageBoxRequest box;
  box.caption = UiText(2, 0);
  box.text = text;
  box.icon = platform::MbIcon::Stop;
  platform::ShowMessageBox(box);
}

QAction* Item(QMenu* menu, const char* name, const char* caption, std::function<void()> handler,
              const QKeySequence& shortcut = {}) {
  auto* action = menu->addAction(QString::fromUtf8(caption));
  action->setObjectName(name);
  action->setShortcut(shortcut);
  // The inner lambda takes no argument and so drops the checked flag that triggered sends, which
  // lets handlers without parameters be used throughout.
  QObject::connect(action, &QAction::triggered, menu, [handler = std::move(handler)] { handler(); });
  return action;
}

QMenu* Menu(QWidget* parent, const char* name, const char* caption) {
  auto* menu = new QMenu(QString::fromUtf8(caption), parent);
  menu->setObjectName(name);
  return menu;
}

}  // namespace

TEditForm::TEditForm(QWidget* owner) : QDialog(owner), printer_(QPrinter::HighResolution) {
  setObjectName("TEditForm");
  resize(550, 350);
  Editor = new QTextEdit(this);
  Editor->setObjectName("Editor");
  // Pasted text loses its formatting on the way in, since only plain characters reach the file.
  Editor->setAcceptRichText(false);
  Editor->setFrameStyle(QFrame::NoFrame);
  QFont font("Fixedsys");
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(12);
  Editor->setFont(font);
  Editor->setContextMenuPolicy(Qt::CustomContextMenu);
  // Has to run before SetWordWrap, which ticks Wordwrap1, and before the layout takes over
  // MainMenu1; both pointers are unset until then.
  BuildMenus();
  connect(Editor, &QTextEdit::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->exec(Editor->viewport()->mapToGlobal(at)); });
  SetWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(MainMenu1);
  layout->addWidget(Editor);

  // FormCreate.
  path_ = QFile::encodeName(UntitledName()).toStdString();
  // The caption has to carry the untitled name from the start, because IsUntitled compares it:
  // this is what sends the first Save to the save dialog.
  ShowCaption(UntitledName());
}

void TEditForm::BuildMenus() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName("MainMenu1");
  File1 = Menu(MainMenu1, "File1", "&Datei");
  New1 = Item(File1, "New1", "&Neu", [this] { New1Click(); });
  Open1 = Item(File1, "Open1", "&Öffnen...", [this] { Open1Click(); });
  Save1 = Item(File1, "Save1", "&Sichern", [this] { Save1Click(); });
  Saveas1 = Item(File1, "Saveas1", "Sichern &als...", [this] { Saveas1Click(); });
  Print1 = Item(File1, "Print1", "&Drucken", [this] { Print1Click(); });
  Printersetup1 = Item(File1, "Printersetup1", "Druc&ker einrichten...", [this] { Printersetup1Click(); });
  File1->addSeparator();
  Exit1 = Item(File1, "Exit1", "&Ende", [this] { Exit1Click(); });

  Edit1 = Menu(MainMenu1, "Edit1", "&Bearbeiten");
  Undo1 = Item(Edit1, "Undo1", "&Undo", [this] { Editor->undo(); }, QKeySequence("Ctrl+Z"));
  Edit1->addSeparator();
  const auto cut = [this] { Editor->cut(); };
  const auto copy = [this] { Editor->copy(); };
  const auto paste = [this] { Editor->paste(); };
  Cut1 = Item(Edit1, "Cut1", "&Ausschneiden", cut, QKeySequence("Ctrl+X"));
  Copy1 = Item(Edit1, "Copy1", "&Kopieren", copy, QKeySequence("Ctrl+C"));
  Paste1 = Item(Edit1, "Paste1", "&Einfügen", paste, QKeySequence("Ctrl+V"));
  Delete1 = Item(Edit1, "Delete1", "&Löschen", [this] { Editor->textCursor().removeSelectedText(); },
                 QKeySequence("Ctrl+D"));
  Edit1->addSeparator();
  Selectall1 = Item(Edit1, "Selectall1", "Alles &markieren", [this] { Editor->selectAll(); }, QKeySequence("Ctrl+A"));
  connect(Edit1, &QMenu::aboutToShow, this, [this] { Edit1Click(); });

  Character1 = Menu(MainMenu1, "Character1", "&Zeichen");
  // The handler is given the action itself, so one method can serve all three alignments and know
  // which was chosen.
  Left1 = Item(Character1, "Left1", "&Links", [this] { Left1Click(Left1); });
  Right1 = Item(Character1, "Right1", "&Rechts", [this] { Left1Click(Right1); });
  Center1 = Item(Character1, "Center1", "&Zentriert", [this] { Left1Click(Center1); });
  for (QAction* alignment : {Left1, Right1, Center1}) alignment->setCheckable(true);
  Left1->setChecked(true);
  Character1->addSeparator();
  Wordwrap1 = Item(Character1, "Wordwrap1", "&Umbruch", [this] { Wordwrap1Click(); });
  Wordwrap1->setCheckable(true);
  Character1->addSeparator();
  Font1 = Item(Character1, "Font1", "&Font...", [this] { Font1Click(); });
  for (QMenu* menu : {File1, Edit1, Character1}) MainMenu1->addMenu(menu);

  // The pop-up repeats three commands of Edit1 with the same handlers but without shortcuts, so
  // each key sequence belongs to one action only.
  PopupMenu1 = Menu(this, "PopupMenu1", "");
  Cut2 = Item(PopupMenu1, "Cut2", "&Ausschneiden", cut);
  Copy2 = Item(PopupMenu1, "Copy2", "&Kopieren", copy);
  Paste2 = Item(PopupMenu1, "Paste2", "&Einfügen", paste);
}

bool TEditForm::Modified() const { return Editor->document()->isModified(); }

void TEditForm::ShowCaption(const QString& fileName) { setWindowTitle(EditorCaption(fileName)); }

// The caption tells, as it always has: a file that happens to carry the
// untitled name is asked a name for as well.
bool TEditForm::IsUntitled() const { return windowTitle() == EditorCaption(UntitledName()); }

bool TEditForm::LoadFile(const std::string& path) {
  // The whole file is read before path, caption or text is touched, so a failed read leaves the
  // present text and its name in place.
  const std::optional<QStringList> lines = ReadCp1252Lines(path);
  if (!lines) {
    ReportFailure(Cp1252Of(HostPath(path)) + "\r\n\"" + Cp1252Of(QString::fromLocal8Bit(std::strerror(errno))) + "\"");
    return false;
  }
  path_ = path;
  ShowCaption(FileNameOf(path));
  // setPlainText also drops the undo history, so Undo cannot bring the former file's text into
  // this one.
  Editor->setPlainText(lines->join('\n'));
  Editor->moveCursor(QTextCursor::Start);
  Editor->document()->setModified(false);
  return true;
}

bool TEditForm::SaveQuestion() {
  if (!Modified()) return true;
  platform::MessageBoxRequest box;
  box.caption = UiText(5, 12);
  box.text = std::string(UiText(kStatusTable, kSaveAsEntry)) + Cp1252Of(HostPath(path_));
  box.icon = platform::MbIcon::None;
  box.buttons = platform::MbButtons::YesNoCancel;
  // Yes passes on the result of the save itself. For an untitled text that includes the save
  // dialog, so cancelling there stops New or Open just as Cancel does here.
  switch (platform::ShowMessageBox(box)) {
    case platform::MbResult::Yes: return Save1Click();  // goes on only once the text is safe
    case platform::MbResult::No: return true;
    default: return false;
  }
}

void TEditForm::New1Click() {
  if (!SaveQuestion()) return;
  // The path stays: a later Save offers it in the save dialog.
  ShowCaption(UntitledName());
  // Clearing drops the undo history too, so the former text cannot be brought back; this is why
  // SaveQuestion must come first.
  Editor->clear();
  Editor->document()->setModified(false);
}

void TEditForm::Open1Click() {
  if (!SaveQuestion()) return;
  TFileDialogRequest request;
  request.directory = FolderOf(path_);
  request.filter = kOpenFilter;
  // If the dialog is cancelled or the file cannot be read, the present text stays, even when the
  // question before was answered with No.
  if (const std::optional<TFileChoice> choice = Dialogs().OpenFile(request)) LoadFile(choice->path);
}

bool TEditForm::Save1Click() {
  // An untitled text needs a name first. Once Saveas1Click has put another name in the caption,
  // later saves write straight to path_.
  if (IsUntitled()) return Saveas1Click();
  return WriteFile();
}

bool TEditForm::Saveas1Click() {
  TFileDialogRequest request;
  request.directory = FolderOf(path_);
  request.proposedName = HostPath(path_);
  request.filter = kSaveFilter;
  request.defaultExtension = kSaveExtension;
  const std::optional<TFileChoice> choice = Dialogs().SaveFile(request);
  // Cancelling counts as not saved: the false travels back through Save1Click and keeps the window
  // open or the text in place.
  if (!choice) return false;
  // WriteFile takes its target from path_, so the new name must be stored before it runs. It stays
  // after a failed write, and the next Save tries the same place again.
  path_ = choice->path;
  ShowCaption(FileNameOf(path_));
  return WriteFile();
}

bool TEditForm::WriteFile() {
  // The second path is the target's own with $$$ as extension. The text is handed over as finished
  // bytes, already in Windows-1252 with CR LF, so no further line-end translation may follow.
  if (!SaveTextFile(path_, ChangeExt(path_, "$$$"), EditorBytesFromText(Editor->toPlainText()))) {
    // The text stays modified, so nothing is lost.
    ShowError(kCannotCreateFile, 0, nullptr);
    return false;
  }
  // Reached only after a successful write; from here on New, Open and closing go ahead without a
  // question until the text is edited again.
  Editor->document()->setModified(false);
  // An interrupted job must not go on after its file changed.
  ClearJobResumePoint();
  return true;
}

void TEditForm::Print1Click() {
  // The dialog works on the member printer_, so what is chosen here or in Printersetup1Click stays
  // in force for later prints while the editor is open.
  QPrintDialog dialog(&printer_, this);
  if (Dialogs().Exec(dialog) != QDialog::Accepted) return;
  printer_.setDocName(HostPath(path_));
  Editor->document()->print(&printer_);
  // print returns no result, so a failure can only be seen in the printer's state afterwards.
  if (printer_.printerState() == QPrinter::Error) {
    // The message borrows the menu item's current caption without its accelerator mark:
    // \"&Drucken\" gives \"Drucken: \" followed by the path.
    ReportFailure(Cp1252Of(Print1->text().remove('&') + ": " + HostPath(path_)));
  }
}

void TEditForm::Printersetup1Click() {
  QPageSetupDialog dialog(&printer_, this);
  Dialogs().Exec(dialog);
}

void TEditForm::Exit1Click() { close(); }

void TEditForm::Edit1Click() {
  const QMimeData* clipboard = QApplication::clipboard()->mimeData();
  // The clipboard may offer no data object at all, which counts as nothing to paste.
  const bool canPaste = clipboard != nullptr && clipboard->hasText();
  const bool selected = Editor->textCursor().hasSelection();
  for (QAction* paste : {Paste1, Paste2}) paste->setEnabled(canPaste);
  for (QAction* action : {Cut1, Cut2, Copy1, Copy2, Delete1}) action->setEnabled(selected);
}

void TEditForm::Left1Click(QAction* item) {
  // Qt has already toggled the clicked action when this runs, so all three marks are set anew.
  // Otherwise a click on the alignment in force would leave none of them checked.
  for (QAction* alignment : {Left1, Right1, Center1}) alignment->setChecked(alignment == item);
  // QTextEdit aligns the paragraphs at the caret or in the selection. The file does not keep this,
  // since WriteFile takes plain text.
  Editor->setAlignment(item == Right1 ? Qt::AlignRight : item == Center1 ? Qt::AlignHCenter : Qt::AlignLeft);
}

// Toggles by the editor's real mode and not by the check mark of Wordwrap1, which Qt has already
// flipped by now.
void TEditForm::Wordwrap1Click() { SetWordWrap(Editor->lineWrapMode() == QTextEdit::NoWrap); }

void TEditForm::SetWordWrap(bool on) {
  Editor->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Wrapped lines follow the window's width, so the horizontal bar is needed only without
  // wrapping.
  Editor->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  Wordwrap1->setChecked(on);
}

void TEditForm::Font1Click() {
  QFontDialog dialog(Editor->currentFont(), this);
  // Shown only: a plain-text file keeps no fonts.
  if (Dialogs().Exec(dialog) == QDialog::Accepted) Editor->setCurrentFont(dialog.currentFont());
}

bool TEditForm::FormCloseQuery() {
  if (!Modified()) return true;
  // Kept in a named string because label2 is set from its buffer, which must stay valid until
  // AskFrage returns.
  const std::string path = Cp1252Of(ShortenedPath(HostPath(path_)));
  TQuestion question;
  question.label1 = UiText(kStatusTable, kSaveAsEntry);
  question.label2 = path.c_str();
  question.form = TUiForm::StartQuestion;
  // Any answer other than OK and No keeps the window open, and so does an OK whose save is
  // cancelled or fails.
  switch (AskFrage(question)) {
    case kAnswerOk: return Save1Click();  // closes only once the text is safe
    case kAnswerNo: return true;
    default: return false;
  }
}

void TEditForm::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  event->accept();
  // Ends the modal loop. The result is Accepted whether the text was saved or given up, so it says
  // nothing about the file.
  done(QDialog::Accepted);
}

// QDialog turns Esc into reject, which on its own would hide the window without asking. Going
// through close leads to closeEvent and its question.
void TEditForm::reject() { close(); }

void ShowEditor(const std::string& path) {
  TEditForm form(MainWindow());
  ApplyLanguageTexts(TUiForm::Editor, form);
  // A failed load has already been reported by LoadFile, and the editor still opens with an empty
  // untitled text.
  if (!path.empty()) form.LoadFile(path);
  Dialogs().Exec(form);
}
