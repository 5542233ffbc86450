// Which component of which form gets which table entry: one declarative table
// for every form 1..23 but the parameter dialog (form 2, its own code) and
// the main window (labelled by the load).
#pragma once

#include <span>

#include "ui/texts/form_texts.h"
#include "ui/texts/language_texts.h"

struct TFormTextRow {
  TUiForm form;
  TFormText text;
};

// Every row, in the order each form sets its texts.
std::span<const TFormTextRow> FormTextTable();

// The form whose rows label a form: the start warnings' question (15) is the
// question window of form 8 with its texts.
TUiForm FormOfTexts(TUiForm form);
