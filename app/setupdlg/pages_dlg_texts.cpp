// Form 2: the parameter dialog's texts from the text tables, the language
// box's names and the unit labels.
#include <QComboBox>

#include "core/base/param_table.h"
#include "core/base/texts/language_files.h"
#include "core/link/controller_caps.h"
#include "setupdlg/logic/unit_captions.h"
#include "setupdlg/pages_dlg.h"
#include "ui/qt_text.h"

namespace {

constexpr int32_t kDialogTexts = 4;
constexpr int32_t kButtonTexts = 3;
// The tool-change box's fifth choice "Ja, mit Wechsler", offered with a tool changer.
constexpr int32_t kChangerItem = 4;
constexpr int32_t kChangerItemEntry = 99;

}  // namespace

// Every text the table names, set in table order: the dialog's caption and
// buttons, each sheet's tab, each control's caption and each combo item.
void TPagesDlg::BuildFormTexts() {
  using enum TTextTarget;
  formTexts_ = {{"", Caption, kDialogTexts, 0},
                {"BitBtn1", Caption, kButtonTexts, 0},
                {"BitBtn2", Caption, kButtonTexts, 3},
                {"BitBtn4", Caption, kButtonTexts, 7}};
  for (const TParamPageInfo& page : ParamPages()) {
    if (page.textEntry >= 0) formTexts_.push_back({page.sheet, Caption, kDialogTexts, page.textEntry});
  }
  for (const TParamControl& control : ParamControls()) {
    if (control.name.empty()) continue;
    if (control.text.Exists()) formTexts_.push_back({control.name.c_str(), Caption, control.text.table, control.text.entry});
    for (std::size_t item = 0; item < control.items.size(); ++item) {
      const int16_t entry = control.items[item].entry;
      if (entry >= 0) formTexts_.push_back({control.name.c_str(), Item, kDialogTexts, entry, static_cast<int32_t>(item)});
    }
  }
}

void TPagesDlg::ApplyTexts() {
  ApplyFormTexts(*this, formTexts_);
  for (const auto& content : contents_) {
    if (content) ApplyFormTexts(*this, content->FormTexts());
  }
  if (!languageNamesShown_) {
    // Only the languages that parameter TX can hold.
    auto* languages = qobject_cast<QComboBox*>(Control("texte"));
    for (int32_t language = 0; language < OfferedLanguageCount(); ++language) {
      languages->addItem(QString::fromStdString(gLanguageNames[static_cast<std::size_t>(language)]));
    }
    languageNamesShown_ = true;
  }
  if (gToolChangerPresent) SetItem(*Control("werkwech"), kChangerItem, UiQText(kDialogTexts, kChangerItemEntry));
  SetUnitCaptions();
}

void TPagesDlg::SetUnitCaptions() {
  std::vector<TFormText> captions;
  for (const TUnitCaption& unit : UnitCaptions(gParamTable[param::EINH].value, gParamTable[param::X4PROG].value)) {
    captions.push_back({unit.label, TTextTarget::Caption, unit.text.table, unit.text.entry});
  }
  ApplyFormTexts(*this, captions);
}
