// TPagesDlg, the parameter dialog: 22 sheets in the page control
// ParamFenster, built from the control table (logic/param_controls.h), with
// OK, cancel and save. It is the core's view of its components (by name) and
// the form the widget-free fill, checks and take-back work on.
#pragma once

#include <QDialog>
#include <QHash>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/seams/main_view.h"
#include "setupdlg/logic/param_dialog_logic.h"
#include "setupdlg/logic/param_form.h"
#include "setupdlg/page_contents.h"
#include "ui/texts/form_texts.h"

class QColorDialog;
class QPushButton;
class QTabWidget;
class TDialogField;

class TPagesDlg final : public QDialog, public TMainView, public TParamForm {
 public:
  // Builds every sheet from the control table and installs the labeller of form 2.
  TPagesDlg();
  ~TPagesDlg() override;
  TPagesDlg(const TPagesDlg&) = delete;
  TPagesDlg& operator=(const TPagesDlg&) = delete;

  // Makes the sheet the active page (nullptr: the active one stays) and
  // shows the dialog modally through the dialog service; the modal result.
  int ShowModal(const char* sheet);
  // Disables the controls of external message 1..20 (messages 11..20 have none).
  void DisableExtMessageControls(int32_t message);

  // The form's handlers, as its buttons run them.
  void FormShow();
  void FormHide();
  void TabShow();
  void ParamFormOK();
  void SaveParam();
  // A group button: shows the target sheet's tab, makes it active and hides
  // the tabs of the group's other sheets.
  void ShowGroupSheet(TParamPage target);
  // The unit labels by EINH and X4PROG.
  void SetUnitCaptions();
  // Form 2: the dialog's texts from the text tables.
  void ApplyTexts();

  QTabWidget* ParamFenster = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QColorDialog* ColorDialog = nullptr;

  // A control by name; nullptr when the dialog has none.
  QWidget* Control(const QString& name) const;
  QWidget* Sheet(TParamPage page) const { return sheets_[static_cast<std::size_t>(page)]; }
  TParamDialogLogic& Logic() { return logic_; }
  // Names the core asked about that the dialog does not hold, in order.
  const std::vector<std::string>& UnknownNames() const { return unknownNames_; }

  // TMainView for the dialog's components; every call is also kept by the
  // core's recording view, which the job code reads.
  void SetStatusPanelText(int32_t panel, const char* text) override;
  void SetComponentEnabled(TViewForm form, const char* name, bool enabled) override;
  void SetComponentVisible(TViewForm form, const char* name, bool visible) override;
  void SetComponentChecked(TViewForm form, const char* name, bool checked) override;
  bool ComponentChecked(TViewForm form, const char* name) override;
  void RemoveComboItem(TViewForm form, const char* name, int32_t index) override;
  // Takes over what the core set on the recording view before the dialog existed.
  void TakeRecordedStates();

  // TParamForm.
  TTypedEditField* Field(std::string_view name) override;
  void SetNumber(std::string_view name, double value) override;
  bool Checked(std::string_view name) const override;
  void SetChecked(std::string_view name, bool checked) override;
  int32_t ItemIndex(std::string_view name) const override;
  void SetItemIndex(std::string_view name, int32_t index) override;
  std::string Text(std::string_view name) const override;
  void SetText(std::string_view name, const std::string& text) override;
  int32_t Colour(std::string_view name) const override;
  void SetColour(std::string_view name, int32_t colour) override;
  bool Enabled(std::string_view name) const override;
  void SetEnabled(std::string_view name, bool enabled) override;
  void SetReadOnly(std::string_view name, bool readOnly) override;
  void LoadPicture(std::string_view name, const std::string& path) override;
  void ApplyLanguage() override;
  void StepPortChanged() override;

 protected:
  // The combo boxes and port address edits are checked when they are left.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Building (pages_dlg_build.cpp).
  void BuildSheets();
  void BuildButtons();
  QWidget* MakeControl(const TParamControl& control);
  void ConnectControl(const TParamControl& control, QWidget& widget);
  void BuildFormTexts();

  // Handlers (pages_dlg_handlers.cpp).
  void ChooseToolColour(const TParamControl& box);
  void ChooseMessagePicture(int32_t message);
  void ChooseExternalEditor();
  void RunFocusedExit();
  void FillContents();

  QWidget* Find(std::string_view name) const;
  // The widget made for a row of the control table.
  QWidget& WidgetOf(const TParamControl& control) const;
  bool IsSheetName(const char* name) const;
  void SetSheetVisible(const TParamPageInfo& page, bool visible);
  void Remember(const char* name);

  TParamDialogLogic logic_;
  std::array<QWidget*, kParamPageCount> sheets_{};
  QHash<QString, QWidget*> controls_;
  std::vector<QWidget*> widgets_;  // by row of the control table
  std::map<std::string, std::unique_ptr<TDialogField>, std::less<>> fields_;
  std::array<std::unique_ptr<TPageContent>, kParamPageCount> contents_;
  std::vector<TFormText> formTexts_;
  // Sheets the program variant hid; a showing does not make them active.
  std::set<TParamPage> hiddenSheets_;
  std::vector<std::string> unknownNames_;
  // gLanguageNamesShown: the language box holds the names of the first labelling.
  bool languageNamesShown_ = false;
  // Between FormShow and FormHide: a sheet made active records its page.
  bool showing_ = false;
};
