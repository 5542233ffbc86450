// TVarEingabe, the modal on-screen input dialog of a typed edit field for
// touch screens: caption "Eingabe", no close box, the field's size at most
// the screen's, centred on the screen. It ends only by Enter or Return
// (the entered value) and Abort or Escape (the value it was opened with).
#pragma once

#include <QDialog>

#include "ui/widgets/eingabe_layout.h"
#include "ui/widgets/var_value.h"

class QToolButton;
class TVarEdit;

class TVarEingabe : public QDialog {
 public:
  // A dialog for the field, owned by it, opened with the value.
  TVarEingabe(TVarEdit& field, const TVariant& value);

  // Shows the dialog modally; returns once it ended.
  void ShowEingabe(TVarEdit* field);
  // What the dialog hands back to the field.
  const TVariant& Result() const { return result_; }

  void BExitClick();
  void BAbortClick();

  QToolButton* BExit = nullptr;
  QToolButton* BAbort = nullptr;

 protected:
  // The value of the inner field or picker, and the one the dialog was opened with.
  virtual TVariant EnteredValue() = 0;
  virtual TVariant OpeningValue() = 0;
  // The inner field, typed like the calling one (its sign only with
  // `withSign`), showing the value; it has the focus and opens no dialog.
  TVarEdit* AddInnerField(const TVarEdit& field, const TEingabeLayout& layout, const TVariant& value,
                          bool withSign);
  // A speed button: it never takes the focus from the inner field.
  QToolButton* AddButton(const TKeyButton& button, int32_t fontSize);
  // Return and Escape end the dialog (the keypad and keyboard see every key first).
  void keyPressEvent(QKeyEvent* event) override;

  TScreenSize outer_;
  TVariant result_;
  bool previewKeys_ = true;
};
