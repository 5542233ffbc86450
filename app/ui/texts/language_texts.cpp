// The form-number dispatch of ApplyLanguageTexts.
#include "ui/texts/language_texts.h"

#include <array>
#include <utility>

#include "core/base/texts/language_files.h"
#include "ui/main_window.h"

namespace {

std::array<TFormLabeller, kUiFormCount>& Labellers() {
  static std::array<TFormLabeller, kUiFormCount> labellers;
  return labellers;
}

}  // namespace

void SetFormLabeller(TUiForm form, TFormLabeller labeller) {
  const auto number = static_cast<std::size_t>(form);
  if (number < Labellers().size()) Labellers()[number] = std::move(labeller);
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
  const auto number = static_cast<std::size_t>(form);
  if (!gLanguageLoaded || number >= Labellers().size() || !Labellers()[number]) return;
  Labellers()[number]();
}

void ResetFormLabellers() { Labellers().fill(nullptr); }
