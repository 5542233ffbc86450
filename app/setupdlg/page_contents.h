// The sheets whose controls a unit of their own builds: the macro editor
// (TSMakro) and the signal-to-pin assignments (TSEinAus). The dialog builds
// the parameter fields of these sheets from its table and gives each unit
// the sheet's free area, calls it when the dialog is filled, when a sheet is
// shown, before OK commits and when the step port changed.
#pragma once

#include <memory>
#include <span>

#include "setupdlg/logic/param_pages.h"
#include "ui/texts/form_texts.h"

class QWidget;

class TPageContent {
 public:
  virtual ~TPageContent() = default;
  // Every showing, after the dialog's fill (the signal page rebuilds its
  // pin lists here).
  virtual void Fill() {}
  // Any sheet was shown (the macro page refreshes its lists).
  virtual void SheetShown() {}
  // OK and save, before the parameters are committed.
  virtual void TakeBack() {}
  // The step port address changed on OK.
  virtual void StepPortChanged() {}
  // The unit's texts, applied with the dialog's (form 2).
  virtual std::span<const TFormText> FormTexts() const { return {}; }
};

// The unit of the sheet, built into its free area; nullptr for a sheet
// without one.
std::unique_ptr<TPageContent> MakePageContent(TParamPage page, QWidget& area);
