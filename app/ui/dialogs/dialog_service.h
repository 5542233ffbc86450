// The one way the main program runs its modal windows and file dialogs: a
// replaceable service. The program runs each window with exec(), whose
// nested event loop keeps the system tick running, and asks for files with
// the Qt file dialog; tests install TScriptedDialogs, which answers from a
// script and records what each window showed.
#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QDialog;

// A file dialog: title, the folder it starts in, the filter in the Windows
// form "Name|*.A;*.B|Name 2|*.C", the filter shown first (from 1), the name
// proposed and, for saving, the extension added to a name without one.
struct TFileDialogRequest {
  QString title;
  QString directory;
  QString filter;
  int32_t filterIndex = 1;
  QString proposedName;
  QString defaultExtension;
};

// The chosen file (a host path) and the filter it was chosen under (from 1).
struct TFileChoice {
  std::string path;
  int32_t filterIndex = 1;
};

class TDialogService {
 public:
  virtual ~TDialogService() = default;
  // Shows the window modally and returns its modal result once it closed.
  virtual int Exec(QDialog& dialog) = 0;
  // Nothing when the operator cancelled.
  virtual std::optional<TFileChoice> OpenFile(const TFileDialogRequest& request) = 0;
  virtual std::optional<TFileChoice> SaveFile(const TFileDialogRequest& request) = 0;
};

// The service in use: the installed one, else the Qt one.
TDialogService& Dialogs();
// Installs a service (not owned); nullptr restores the Qt one.
void SetDialogService(TDialogService* service);

// The Qt filters of a Windows filter text; the patterns are offered in both
// cases, since host file names are case-sensitive.
QStringList QtNameFilters(const QString& windowsFilter);

// What a window showed when it was run: its object name and caption, and the
// text, enabled and visible state of each named label and button in it.
struct TShownDialog {
  std::string name;
  std::string caption;
  std::map<std::string, std::string> texts;  // UTF-8
  std::map<std::string, bool> enabled;
  std::map<std::string, bool> visible;
};

class TScriptedDialogs final : public TDialogService {
 public:
  // Records the window, runs the while-open action (which may close it, as
  // the key timer or a program state does), then answers: the result the
  // window was closed with, else the next queued answer, else 0.
  int Exec(QDialog& dialog) override;
  // Answered from the file queue; nothing (cancel) when it is empty.
  std::optional<TFileChoice> OpenFile(const TFileDialogRequest& request) override;
  std::optional<TFileChoice> SaveFile(const TFileDialogRequest& request) override;

  void QueueAnswer(int result) { answers_.push_back(result); }
  void QueueFile(std::optional<TFileChoice> choice) { files_.push_back(std::move(choice)); }
  // Runs inside every Exec while the window counts as open.
  std::function<void(QDialog&)> whileOpen;

  const std::vector<TShownDialog>& Shown() const { return shown_; }
  // The object names of the windows run, in order.
  std::vector<std::string> ShownNames() const;
  const std::vector<TFileDialogRequest>& FileRequests() const { return fileRequests_; }
  void Clear();

 private:
  std::deque<int> answers_;
  std::deque<std::optional<TFileChoice>> files_;
  std::vector<TShownDialog> shown_;
  std::vector<TFileDialogRequest> fileRequests_;
};
