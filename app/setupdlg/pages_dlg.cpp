// The parameter dialog: showing it on a sheet, the group buttons, OK and
// save, and its components as the core and the fill see them.
#include "setupdlg/pages_dlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>

#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/params/oem_mode.h"
#include "core/seams/windows.h"
#include "platform/cp1252.h"
#include "setupdlg/colour_box.h"
#include "setupdlg/dialog_field.h"
#include "ui/commands/main_commands.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/qt_text.h"
#include "ui/texts/language_texts.h"

namespace {

constexpr const char* kWaitBoxesSheet = "TSSignale";
// The number of the macro sheet as TabShow stores it in gLastParamPage.
constexpr int32_t kMacroPage = 14;

QString Name(std::string_view name) { return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())); }

}  // namespace

// The sheets must be built before anything is looked up by name, because the Find results below
// are used without a null check. The logic gets a reference to this still unfinished object,
// through which it later reaches the fields.
TPagesDlg::TPagesDlg() : logic_(*this) {
  setObjectName("PagesDlg");
  setWindowTitle("Parameter");
  setModal(true);
  BuildSheets();
  BuildButtons();
  BuildFormTexts();
  // As the form defines them: the signal sheet's boxes wait for the
  // controller to enable them, the tool lengths for EDTL, and the DXF
  // format is not offered.
  for (const TParamControl& control : PageControls(TParamPage::Signale)) {
    if (control.kind == TControlKind::CheckBox) Find(control.name)->setEnabled(false);
  }
  for (int32_t tool = 1; tool <= kToolCount; ++tool) SetReadOnly("wlen" + std::to_string(tool), true);
  Find("RadioButton9")->setEnabled(false);
  Find("RadioButton9")->setVisible(false);
  ParamFenster->setCurrentWidget(Sheet(TParamPage::Koord));
  connect(ParamFenster, &QTabWidget::currentChanged, this, [this] {
    // Tab changes outside a showing, such as those made while sheets are hidden by the core, must
    // not overwrite the remembered page.
    if (showing_) TabShow();
  });
  // The labeller captures this, so the destructor has to remove it; a later language change would
  // otherwise call into a destroyed dialog.
  SetFormLabeller(TUiForm::ParamDialog, [this] { ApplyTexts(); });
}

TPagesDlg::~TPagesDlg() { SetFormLabeller(TUiForm::ParamDialog, nullptr); }

int TPagesDlg::ShowModal(const char* sheet) {
  if (sheet != nullptr) {
    // An unknown sheet name leaves the active sheet unchanged.
    if (const TParamPageInfo* info = FindPage(sheet)) ParamFenster->setCurrentWidget(Sheet(info->page));
  }
  // Must precede FormShow, which picks its sheet from gLastParamPage. As showing_ is still false,
  // the tab change above has not recorded the requested sheet, and FormShow would go back to the
  // previous one.
  TabShow();
  FormShow();
  const int result = Dialogs().Exec(*this);
  FormHide();
  return result;
}

// Prepares a showing: texts and units, then the values, then the sheet to open, and last the lock
// on the tool lengths.
void TPagesDlg::FormShow() {
  ProtocolNote("Parameters dialog");
  ApplyLanguageTexts(TUiForm::ParamDialog);
  // Also without a loaded language: the fields show the unit system's units.
  SetUnitCaptions();
  logic_.FillAll();
  FillContents();
  TParamPage active = SheetForLastPage(gLastParamPage);
  // A sheet hidden by the program variant is replaced by the configured start page, if one is set
  // and its name is known.
  if (hiddenSheets_.contains(active) && gParamDialogStartPage != nullptr) {
    if (const TParamPageInfo* start = FindPage(gParamDialogStartPage)) active = start->page;
  }
  // Set before the sheet is selected, so that the resulting tab change is recorded.
  showing_ = true;
  if (PageInfo(active).group != TPageGroup::None) {
    ShowGroupSheet(active);
  } else {
    ParamFenster->setCurrentWidget(Sheet(active));
  }
  // Selecting a sheet that is already active emits no currentChanged, so the macro page would not
  // refresh its lists without this call.
  if (gLastParamPage == kMacroPage) TabShow();
  // Tool lengths can be edited when EDTL is non-zero. This is decided anew at each showing, since
  // the parameter may have changed.
  const bool editableLengths = gParamTable[param::EDTL].value != 0;
  for (int32_t tool = 1; tool <= kToolCount; ++tool) SetReadOnly("wlen" + std::to_string(tool), !editableLengths);
}

void TPagesDlg::FormHide() {
  showing_ = false;
  ProtocolNote("Parameters dialog end");
}

void TPagesDlg::TabShow() {
  // Finds the active sheet's table row by comparing widgets, because the tab index need not equal
  // the page number.
  for (const TParamPageInfo& info : ParamPages()) {
    if (Sheet(info.page) == ParamFenster->currentWidget()) gLastParamPage = info.number;
  }
  // The contents hear of each sheet change, not just that of their own sheet. Sheets without a
  // unit have a null entry.
  for (const auto& content : contents_) {
    if (content) content->SheetShown();
  }
}

void TPagesDlg::ShowGroupSheet(TParamPage target) {
  const TPageGroup group = PageInfo(target).group;
  QWidget* sheet = Sheet(target);
  // The target is shown and activated before the others are hidden. Hiding the active tab first
  // would make the tab widget pick another one, and TabShow would record that page. hiddenSheets_
  // stays untouched, as it is for sheets the core hid.
  ParamFenster->setTabVisible(ParamFenster->indexOf(sheet), true);
  ParamFenster->setCurrentWidget(sheet);
  for (const TParamPageInfo& info : ParamPages()) {
    if (info.group == group && info.page != target) ParamFenster->setTabVisible(ParamFenster->indexOf(Sheet(info.page)), false);
  }
}

// The field that has the focus is left first, so that a value confirmed
// with the keyboard (Return runs OK) is checked before it is committed.
void TPagesDlg::RunFocusedExit() {
  QWidget* focused = QApplication::focusWidget();
  // Clearing the focus sends FocusOut through eventFilter, which runs the check. Widgets outside
  // this dialog keep their focus.
  if (focused != nullptr && isAncestorOf(focused)) focused->clearFocus();
}

// The order matters: the field in focus is checked first, the sheet units then hand over their
// data, and the logic commits last.
void TPagesDlg::ParamFormOK() {
  RunFocusedExit();
  for (const auto& content : contents_) {
    if (content) content->TakeBack();
  }
  logic_.ParamFormOK();
}

void TPagesDlg::SaveParam() {
  ParamFormOK();
  ParamSichernClick();
  // Filled again after saving, so that the fields show the parameters as they now stand rather
  // than what was typed.
  logic_.FillAll();
  FillContents();
}

void TPagesDlg::FillContents() {
  for (const auto& content : contents_) {
    if (content) content->Fill();
  }
}

void TPagesDlg::DisableExtMessageControls(int32_t message) {
  // The controls of message k are those of row k of the messages sheet.
  for (const TParamControl& control : PageControls(TParamPage::Meldung)) {
    // A message without a row on the sheet matches nothing and disables nothing.
    if (control.row == message) WidgetOf(control).setEnabled(false);
  }
}

QWidget& TPagesDlg::WidgetOf(const TParamControl& control) const {
  // The position is the pointer distance from the start of the control table, so the argument must
  // be an element of that table and not a copy. The element at row 5 gives widgets_[5].
  return *widgets_[static_cast<std::size_t>(&control - ParamControls().data())];
}

bool TPagesDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Switching to another window or opening a popup, such as a combo box's own list, takes the
    // focus although the operator has not left the field, so no check runs then.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      if (const TParamControl* control = FindControl(watched->objectName().toStdString())) logic_.CheckParam(*control);
    }
  }
  // The event is passed on, since the widget still has to handle its own loss of focus.
  return QDialog::eventFilter(watched, event);
}

// A missing name yields a null pointer, the hash's default value.
QWidget* TPagesDlg::Control(const QString& name) const { return controls_.value(name); }
QWidget* TPagesDlg::Find(std::string_view name) const { return controls_.value(Name(name)); }

// TMainView --------------------------------------------------------------

void TPagesDlg::Remember(const char* name) {
  // Repeated requests for the same unknown name are stored again each time.
  if (Find(name) == nullptr) unknownNames_.emplace_back(name);
}

void TPagesDlg::SetStatusPanelText(int32_t /*panel*/, const char* /*text*/) {}

// Calls for other forms are dropped. For this one the state is recorded even if the dialog lacks
// the name, then applied to the widget; the setters below follow the same pattern.
void TPagesDlg::SetComponentEnabled(TViewForm form, const char* name, bool enabled) {
  if (form != TViewForm::ParamDialog) return;
  RecordingView().SetComponentEnabled(form, name, enabled);
  Remember(name);
  if (QWidget* widget = Find(name)) widget->setEnabled(enabled);
}

// Hides the tab and also notes the sheet, so that FormShow does not open on it.
void TPagesDlg::SetSheetVisible(const TParamPageInfo& page, bool visible) {
  ParamFenster->setTabVisible(ParamFenster->indexOf(Sheet(page.page)), visible);
  if (visible) {
    hiddenSheets_.erase(page.page);
  } else {
    hiddenSheets_.insert(page.page);
  }
}

void TPagesDlg::SetComponentVisible(TViewForm form, const char* name, bool visible) {
  if (form != TViewForm::ParamDialog) return;
  RecordingView().SetComponentVisible(form, name, visible);
  Remember(name);
  // Sheet names are tested first: a page's own visibility is managed by the tab widget, so its tab
  // has to be switched instead.
  if (const TParamPageInfo* page = FindPage(name)) {
    SetSheetVisible(*page, visible);
  } else if (QWidget* widget = Find(name)) {
    widget->setVisible(visible);
  }
}

void TPagesDlg::SetComponentChecked(TViewForm form, const char* name, bool checked) {
  if (form != TViewForm::ParamDialog) return;
  RecordingView().SetComponentChecked(form, name, checked);
  Remember(name);
  if (auto* button = qobject_cast<QAbstractButton*>(Find(name))) button->setChecked(checked);
}

bool TPagesDlg::ComponentChecked(TViewForm form, const char* name) {
  // Answers from the live button, so a click by the operator counts as well as a call from the
  // core.
  return form == TViewForm::ParamDialog && Checked(name);
}

void TPagesDlg::RemoveComboItem(TViewForm form, const char* name, int32_t index) {
  if (form != TViewForm::ParamDialog) return;
  RecordingView().RemoveComboItem(form, name, index);
  Remember(name);
  if (auto* combo = qobject_cast<QComboBox*>(Find(name))) {
    // Later entries move up after a removal, so removing index 2 twice drops the original entries
    // 2 and 3.
    if (index >= 0 && index < combo->count()) combo->removeItem(index);
  }
}

void TPagesDlg::TakeRecordedStates() {
  const TRecordingView& recorded = RecordingView();
  constexpr TViewForm kDialog = TViewForm::ParamDialog;
  for (auto it = controls_.cbegin(); it != controls_.cend(); ++it) {
    const std::string name = it.key().toStdString();
    // A negative value means that nothing was recorded, and the control keeps the state it was
    // built with; 1 means on, 0 off.
    if (const int32_t enabled = recorded.Enabled(kDialog, name); enabled >= 0) it.value()->setEnabled(enabled == 1);
    if (const int32_t visible = recorded.Visible(kDialog, name); visible >= 0) {
      if (const TParamPageInfo* page = FindPage(name)) {
        SetSheetVisible(*page, visible == 1);
      } else {
        it.value()->setVisible(visible == 1);
      }
    }
    if (const int32_t checked = recorded.Checked(kDialog, name); checked >= 0) SetChecked(name, checked == 1);
    if (auto* combo = qobject_cast<QComboBox*>(it.value())) {
      for (int32_t index : recorded.RemovedComboItems(kDialog, name)) {
        if (index >= 0 && index < combo->count()) combo->removeItem(index);
      }
    }
  }
}

// TParamForm ---------------------------------------------------------------

TTypedEditField* TPagesDlg::Field(std::string_view name) {
  const auto found = fields_.find(name);
  // The field stays owned by fields_; callers must handle the null pointer for an unknown name.
  return found == fields_.end() ? nullptr : found->second.get();
}

void TPagesDlg::SetNumber(std::string_view name, double value) {
  if (TTypedEditField* field = Field(name)) field->SetInitialWert(value);
}

bool TPagesDlg::Checked(std::string_view name) const {
  const auto* button = qobject_cast<QAbstractButton*>(Find(name));
  return button != nullptr && button->isChecked();
}

void TPagesDlg::SetChecked(std::string_view name, bool checked) {
  if (auto* button = qobject_cast<QAbstractButton*>(Find(name))) button->setChecked(checked);
}

int32_t TPagesDlg::ItemIndex(std::string_view name) const {
  const auto* combo = qobject_cast<QComboBox*>(Find(name));
  // The result -1 stands for a missing combo box as well as for one without a selection.
  return combo != nullptr ? combo->currentIndex() : -1;
}

void TPagesDlg::SetItemIndex(std::string_view name, int32_t index) {
  // An index past the end clears the selection: with three entries, 2 is the last valid index and
  // 3 becomes -1.
  if (auto* combo = qobject_cast<QComboBox*>(Find(name))) combo->setCurrentIndex(index < combo->count() ? index : -1);
}

std::string TPagesDlg::Text(std::string_view name) const {
  // Texts cross this interface in code page 1252, while Qt works in Unicode; SetText converts the
  // other way.
  if (const auto* edit = qobject_cast<QLineEdit*>(Find(name))) return platform::Utf8ToCp1252(edit->text().toStdString());
  return {};
}

void TPagesDlg::SetText(std::string_view name, const std::string& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(Find(name))) edit->setText(FromCp1252(text));
}

int32_t TPagesDlg::Colour(std::string_view name) const {
  const auto* box = dynamic_cast<TColourBox*>(Find(name));
  // A missing box gives 0, which a caller cannot tell from a box whose colour is 0.
  return box != nullptr ? box->Colour() : 0;
}

void TPagesDlg::SetColour(std::string_view name, int32_t colour) {
  if (auto* box = dynamic_cast<TColourBox*>(Find(name))) box->SetColour(colour);
}

bool TPagesDlg::Enabled(std::string_view name) const {
  const QWidget* widget = Find(name);
  return widget != nullptr && widget->isEnabled();
}

void TPagesDlg::SetEnabled(std::string_view name, bool enabled) {
  if (QWidget* widget = Find(name)) widget->setEnabled(enabled);
}

void TPagesDlg::SetReadOnly(std::string_view name, bool readOnly) {
  if (auto* edit = qobject_cast<QLineEdit*>(Find(name))) edit->setReadOnly(readOnly);
}

void TPagesDlg::LoadPicture(std::string_view name, const std::string& path) {
  auto* picture = qobject_cast<QLabel*>(Find(name));
  const QPixmap pixmap(QFile::decodeName(path.c_str()));
  // If the file cannot be loaded as an image, the label keeps its previous picture.
  if (picture != nullptr && !pixmap.isNull()) picture->setPixmap(pixmap);
}

void TPagesDlg::ApplyLanguage() {
  ApplyLanguageTexts(TUiForm::LoadLanguage);
  ApplyLanguageTexts(TUiForm::ParamDialog);
  // The stopwatch, position window and file list are relabelled only while they are shown.
  if (Windows().StopwatchOpen()) ApplyLanguageTexts(TUiForm::Stopwatch);
  if (gPositionWindowOpen) ApplyLanguageTexts(TUiForm::PositionWindow);
  if (gFileListShown) ApplyLanguageTexts(TUiForm::FileList);
}

void TPagesDlg::StepPortChanged() {
  for (const auto& content : contents_) {
    if (content) content->StepPortChanged();
  }
}
