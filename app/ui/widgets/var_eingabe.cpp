// The on-screen input dialog's frame, its Enter and Abort.
#include "ui/widgets/var_eingabe.h"

#include <QKeyEvent>
#include <QToolButton>

#include "platform/qt_cp1252.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/widgets/screen.h"
#include "ui/widgets/var_edit.h"

namespace {

// Builds the frame of a modal input dialog from the calling field's geometry and ends it with a
// result. Derived classes fill it through AddInnerField and AddButton and supply EnteredValue and
// OpeningValue. Buttons and keys both end it through BExitClick or BAbortClick, which set result_
// before closing, so the caller can read Result() once ShowEingabe returns.
constexpr int32_t kDialogFontSize = 20;

}  // namespace

// result_ starts as the opening value, so Result() is valid before either button is used. As the
// parent, the field deletes the dialog with itself.
TVarEingabe::TVarEingabe(TVarEdit& field, const TVariant& value)
    : QDialog(&field, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), result_(value) {
  setWindowTitle("Eingabe");
  const TScreenSize screen = ScreenSize();
  outer_ = EingabeSize(field.Eingabe(), screen);
  setFixedSize(outer_.width, outer_.height);
  const TRect place = CentredOnScreen(outer_, screen);
  move(place.left, place.top);
  QFont shown = font();
  shown.setPointSize(kDialogFontSize);
  setFont(shown);
}

void TVarEingabe::ShowEingabe(TVarEdit* /*field*/) { Dialogs().Exec(*this); }

void TVarEingabe::BExitClick() {
  // Stored before accept(), so that handlers of the dialog's finished signal already see the new
  // result.
  result_ = EnteredValue();
  accept();
}

void TVarEingabe::BAbortClick() {
  result_ = OpeningValue();
  reject();
}

TVarEdit* TVarEingabe::AddInnerField(const TVarEdit& field, const TEingabeLayout& layout, const TVariant& value,
                                     bool withSign) {
  auto* inner = new TVarEdit(this);
  inner->setObjectName("VarEdit");
  inner->SetTyp(field.Typ());
  inner->SetVorKommaStellen(field.VorKommaStellen());
  inner->SetNachKommaStellen(field.NachKommaStellen());
  if (withSign) inner->SetVorzeichen(field.Vorzeichen());
  inner->SetPasswordChar(field.PasswordChar());
  inner->SetFontSize(layout.fontSize);
  inner->setGeometry(layout.field.left, layout.field.top, layout.field.width, layout.field.height);
  // The value comes last: in TVarEditLogic, SetTyp switches the sign off, the digit counts clear
  // the value, and the sign is drawn only when the text is next built.
  inner->SetInitialWert(value);
  inner->setFocus();
  return inner;
}

QToolButton* TVarEingabe::AddButton(const TKeyButton& button, int32_t fontSize) {
  auto* shown = new QToolButton(this);
  shown->setObjectName(QString::fromStdString(button.name));
  shown->setText(platform::QStringFromCp1252(button.caption));
  shown->setFocusPolicy(Qt::NoFocus);
  shown->setGeometry(button.place.left, button.place.top, button.place.width, button.place.height);
  QFont font = shown->font();
  // QFont accepts only point sizes above 0.
  font.setPointSize(std::max(fontSize, 1));
  shown->setFont(font);
  if (button.action == TKeyAction::Enter) {
    BExit = shown;
    connect(shown, &QToolButton::clicked, this, [this] { BExitClick(); });
  } else if (button.action == TKeyAction::Abort) {
    BAbort = shown;
    connect(shown, &QToolButton::clicked, this, [this] { BAbortClick(); });
  }
  return shown;
}

void TVarEingabe::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool escape = event->key() == Qt::Key_Escape;
  if (!enter && !escape) {
    QDialog::keyPressEvent(event);
    return;
  }
  // Kept from QDialog, whose own Escape handling would reject without going through BAbortClick.
  // With previewKeys_ off, both keys are swallowed and the dialog stays open.
  event->accept();
  if (!previewKeys_) return;
  if (enter) BExitClick();
  if (escape) BAbortClick();
}
