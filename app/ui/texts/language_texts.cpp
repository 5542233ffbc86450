// The form-number dispatch of ApplyLanguageTexts and the open window of each form.
#include "ui/texts/language_texts.h"

#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QPointer>
#include <QWidget>

#include <array>
#include <utility>

#include "core/base/texts/language_files.h"
#include "core/seams/ui_texts.h"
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

// The language of the texts as the application's default locale, for the
// windows that do not read the text tables (the controller library's status
// window), and a LanguageChange event to every window so that they follow
// it. German while no language file was loaded: the built-in texts are.
void AnnounceLanguage() {
  const bool german = !gLanguageLoaded || gLanguageNames[static_cast<std::size_t>(gLanguageIndex)] == "deutsch";
  QLocale::setDefault(QLocale(german ? QLocale::German : QLocale::English));
  QEvent change(QEvent::LanguageChange);
  for (QWidget* window : QApplication::topLevelWidgets()) QCoreApplication::sendEvent(window, &change);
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
    const bool loaded = LoadLanguage();
    if (loaded) {
      if (TTorvik* window = MainWindow()) {
        window->ApplyTexts();
        window->ShowProgramTitle();
      }
    }
    if (loaded || !gLanguageLoaded) AnnounceLanguage();
    return;
  }
  if (!gLanguageLoaded || !IsForm(form)) return;
  LabelOpenForm(form);
}

void ResetFormLabellers() {
  Labellers().fill(nullptr);
  for (QPointer<QWidget>& form : OpenForms()) form = nullptr;
}
