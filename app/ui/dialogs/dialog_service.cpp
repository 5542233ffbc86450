// The Qt dialog service and the scripted one.
#include "ui/dialogs/dialog_service.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>

namespace {

// Runs modal windows and file dialogs through whichever service Dialogs() returns: the one in
// gInstalled, else the static gQtDialogs. The Qt service turns a request into a QFileDialog and
// its outcome back into a path and a filter number. The scripted service opens nothing: it takes
// results from queues and keeps a Snapshot of each window it was given. In both, an empty optional
// stands for a cancelled file dialog.
class TQtDialogs final : public TDialogService {
 public:
  int Exec(QDialog& dialog) override { return dialog.exec(); }
  std::optional<TFileChoice> OpenFile(const TFileDialogRequest& request) override {
    return Run(request, QFileDialog::AcceptOpen);
  }
  std::optional<TFileChoice> SaveFile(const TFileDialogRequest& request) override {
    return Run(request, QFileDialog::AcceptSave);
  }

 private:
  static std::optional<TFileChoice> Run(const TFileDialogRequest& request, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(nullptr, request.title, request.directory);
    dialog.setAcceptMode(mode);
    // Saving must accept a name that does not exist yet; opening must not.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = QtNameFilters(request.filter);
    dialog.setNameFilters(filters);
    // The request counts filters from 1, the list from 0: with two filters, 2 selects filters[1],
    // while 0 or 3 leave the dialog's own preselection.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
      dialog.selectNameFilter(filters[request.filterIndex - 1]);
    }
    if (!request.defaultExtension.isEmpty()) dialog.setDefaultSuffix(request.defaultExtension);
    if (!request.proposedName.isEmpty()) dialog.selectFile(request.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // indexOf gives -1 for an unknown filter, which becomes 0 here and is then reported as 1; the
    // second filter gives 1 + 1 = 2.
    const int32_t index = static_cast<int32_t>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return TFileChoice{QFile::encodeName(dialog.selectedFiles().first()).toStdString(), index > 0 ? index : 1};
  }
};

TQtDialogs gQtDialogs;
// Not owned: a service must be replaced or reset with nullptr before it is destroyed.
TDialogService* gInstalled = nullptr;

// Copies texts and states instead of keeping pointers, so the record outlives the window.
TShownDialog Snapshot(const QDialog& dialog) {
  TShownDialog shown;
  shown.name = dialog.objectName().toStdString();
  shown.caption = dialog.windowTitle().toStdString();
  for (const QWidget* child : dialog.findChildren<QWidget*>()) {
    const std::string name = child->objectName().toStdString();
    // Widgets without a name would all share one empty key.
    if (name.empty()) continue;
    if (const auto* label = qobject_cast<const QLabel*>(child)) {
      shown.texts[name] = label->text().toStdString();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(child)) {
      shown.texts[name] = button->text().toStdString();
    } else {
      continue;
    }
    shown.enabled[name] = child->isEnabled();
    // isHidden tells whether the child itself was hidden; isVisible would be false for each child,
    // since the scripted service does not show the dialog.
    shown.visible[name] = !child->isHidden();
  }
  return shown;
}

}  // namespace

TDialogService& Dialogs() { return gInstalled != nullptr ? *gInstalled : gQtDialogs; }
void SetDialogService(TDialogService* service) { gInstalled = service; }

QStringList QtNameFilters(const QString& windowsFilter) {
  const QStringList parts = windowsFilter.split('|');
  QStringList filters;
  // Takes the parts in pairs: "Name|*.A;*.B" becomes "Name (*.A *.a *.B *.b)". A last name without
  // patterns is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      patterns << pattern;
      if (pattern.toLower() != pattern) patterns << pattern.toLower();
    }
    filters << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return filters;
}

int TScriptedDialogs::Exec(QDialog& dialog) {
  shown_.push_back(Snapshot(dialog));
  bool closed = false;
  // The signal is needed because result() cannot tell whether whileOpen closed the window: a
  // caller may have preset it, as AskFrage does.
  const auto connection = QObject::connect(&dialog, &QDialog::finished, [&closed] { closed = true; });
  if (whileOpen) whileOpen(dialog);
  // The lambda refers to the local closed, and the dialog outlives this call.
  QObject::disconnect(connection);
  if (closed) return dialog.result();
  int answer = 0;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  // Makes dialog.result() agree with the returned answer; unlike done(), it emits no finished
  // signal.
  dialog.setResult(answer);
  return answer;
}

std::optional<TFileChoice> TScriptedDialogs::OpenFile(const TFileDialogRequest& request) {
  fileRequests_.push_back(request);
  // The request is already recorded here, so a call that finds the queue empty still shows up in
  // FileRequests. A queued empty choice is a cancel too, but uses up its place.
  if (files_.empty()) return std::nullopt;
  std::optional<TFileChoice> choice = files_.front();
  files_.pop_front();
  return choice;
}

// Opening and saving share one queue and one request list, so files must be queued in the order of
// the calls.
std::optional<TFileChoice> TScriptedDialogs::SaveFile(const TFileDialogRequest& request) { return OpenFile(request); }

std::vector<std::string> TScriptedDialogs::ShownNames() const {
  std::vector<std::string> names;
  for (const TShownDialog& shown : shown_) names.push_back(shown.name);
  return names;
}

void TScriptedDialogs::Clear() {
  answers_.clear();
  files_.clear();
  shown_.clear();
  fileRequests_.clear();
  whileOpen = nullptr;
}
