// The form-number dispatch of ApplyLanguageTexts and the open window of each form.
#include "ui/texts/language_texts.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <utility>

#include "core/base/texts/language_files.h"
#include "ui/main_window.h"
#include "ui/texts/form_text_rules.h"
#include "ui/texts/form_text_table.h"

namespace {

std::array<TFormLabeller, kUiFormCount>& Labellers() {
  static std::array<TFormLabeller, kUiFormCount> labellers;
  return labellers;
}

// A window that is destroyed drops out by itself.
std::array<QPointer<QWidget>, kUiFormCount>& OpenForms() {
  static std::array<QPointer<QWidget>, kUiFormCount> forms;
  return forms;
}

bool IsForm(TUiForm form) {
  const auto number = static_cast<int32_t>(form);
  return number > 0 && number < kUiFormCount;
}

void LabelOpenForm(TUiForm form) {
  if (QWidget* window = OpenForm(form)) {
    const TUiForm textsOf = FormOfTexts(form);
    for (const TFormTextRow& row : FormTextTable()) {
      if (row.form == textsOf) ApplyFormTexts(*window, {&row.text, 1});
    }
    ApplyFormTextRules(textsOf, *window);
  }
  if (const TFormLabeller& labeller = Labellers()[static_cast<std::size_t>(form)]) labeller();
}

}  // namespace

void SetFormLabeller(TUiForm form, TFormLabeller labeller) {
  if (IsForm(form)) Labellers()[static_cast<std::size_t>(form)] = std::move(labeller);
}

QWidget* OpenForm(TUiForm form) { return IsForm(form) ? OpenForms()[static_cast<std::size_t>(form)].data() : nullptr; }

void ApplyLanguageTexts(TUiForm form, QWidget& window) {
  if (!IsForm(form)) return;
  OpenForms()[static_cast<std::size_t>(form)] = &window;
  ApplyLanguageTexts(form);
}

void ApplyLanguageTexts(TUiForm form) {
  if (form == TUiForm::LoadLanguage) {
    if (!LoadLanguage()) return;
    if (TTorvik* window = MainWindow()) {
      window->ApplyTexts();
      window->ShowProgramTitle();
    }
    return;
  }
  if (!gLanguageLoaded || !IsForm(form)) return;
  LabelOpenForm(form);
}

void ResetFormLabellers() {
  Labellers().fill(nullptr);
  for (QPointer<QWidget>& form : OpenForms()) form = nullptr;
}
