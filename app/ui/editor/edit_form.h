// The built-in NC-file editor TEditForm: one plain-text file at a time in
// Editor, with the menus File1 (new, open, save, save as, print, printer
// set-up, exit), Edit1 (undo, clipboard, delete, select all) and Character1
// (alignment, word wrap, font), the pop-up PopupMenu1, and a question before
// unsaved text is lost. Files keep their bytes: Windows-1252, CR LF.
#pragma once

#include <QDialog>
#include <QPrinter>

#include <string>

class QAction;
class QMenu;
class QMenuBar;
class QTextEdit;

class TEditForm final : public QDialog {
 public:
  // Built and made (FormCreate): the untitled name as path and caption.
  explicit TEditForm(QWidget* owner = nullptr);
  TEditForm(const TEditForm&) = delete;
  TEditForm& operator=(const TEditForm&) = delete;

  // The file (a host path) into the editor, caret at the start, not
  // modified. A file that cannot be read is reported and changes nothing.
  bool LoadFile(const std::string& path);

  // The handlers of the menus. Saving gives true once the file is written.
  void New1Click();
  void Open1Click();
  bool Save1Click();
  bool Saveas1Click();
  void Print1Click();
  void Printersetup1Click();
  void Exit1Click();
  void Edit1Click();
  void Left1Click(QAction* item);
  void Wordwrap1Click();
  void Font1Click();

  // The current file's full path (the untitled name until a file is named).
  const std::string& Path() const { return path_; }
  bool Modified() const;
  // What Print1 prints on.
  QPrinter& Printer() { return printer_; }

  QTextEdit* Editor;
  QMenuBar* MainMenu1;
  QMenu* File1;
  QMenu* Edit1;
  QMenu* Character1;
  QMenu* PopupMenu1;
  QAction *New1, *Open1, *Save1, *Saveas1, *Print1, *Printersetup1, *Exit1;
  QAction *Undo1, *Cut1, *Copy1, *Paste1, *Delete1, *Selectall1;
  QAction *Left1, *Right1, *Center1, *Wordwrap1, *Font1;
  QAction *Cut2, *Copy2, *Paste2;

 protected:
  // FormCloseQuery, for the close box, Exit and Esc alike.
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void BuildMenus();
  void ShowCaption(const QString& fileName);
  bool IsUntitled() const;
  // Asked before New and Open lose modified text: false ends the command.
  bool SaveQuestion();
  // The close question: true when the window may close.
  bool FormCloseQuery();
  // Word wrap on or off, with its scroll bars.
  void SetWordWrap(bool on);
  // The text to the path; on failure reported, the text left modified.
  bool WriteFile();

  std::string path_;
  QPrinter printer_;
};

// The editor command without an outside editor: made, labelled (form 1),
// loaded with the file when one is named, shown modally, destroyed.
void ShowEditor(const std::string& path);
