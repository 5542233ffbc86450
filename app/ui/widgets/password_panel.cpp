// The password window and CheckPassword.
#include "ui/widgets/password_panel.h"

#include <QLabel>
#include <QPushButton>

#include "ui/dialogs/dialog_service.h"
#include "ui/widgets/password_lock.h"
#include "ui/widgets/screen.h"
#include "ui/widgets/var_edit.h"

namespace {

// Asks for the password in a modal window and turns the typed text into 1 or 0. CheckPassword
// shows the window only when PasswordLockOpen says no, then hands the text to TakePasswordEntry,
// which sets or clears the acceptance time that the next PasswordLockOpen reads.
constexpr TScreenSize kPanelSize{340, 166};
constexpr uint16_t kPasswordLength = 20;

}  // namespace

TPasswortpanel::TPasswortpanel(QWidget* parent) : QDialog(parent) {
  setObjectName("Passwortpanel");
  setWindowTitle("Passwort");
  setFixedSize(kPanelSize.width, kPanelSize.height);
  // Placed by hand for the reported screen size: on 1024 x 768 the window's corner is at (342,
  // 301).
  const TRect place = CentredOnScreen(kPanelSize, ScreenSize());
  move(place.left, place.top);

  Label1 = new QLabel("Passwort eingeben...", this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label1->setGeometry(8, 16, 324, 20);

  VarEdit1 = new TVarEdit(this);
  VarEdit1->setObjectName("VarEdit1");
  VarEdit1->SetTyp(typString);
  VarEdit1->SetVorKommaStellen(kPasswordLength);
  VarEdit1->SetPasswordChar('*');
  VarEdit1->setGeometry(70, 52, 200, 24);

  BitBtn2 = new QPushButton("Ok", this);
  BitBtn2->setObjectName("BitBtn2");
  BitBtn2->setGeometry(70, 104, 90, 30);
  BitBtn2->setDefault(true);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);

  BitBtn3 = new QPushButton("Abbruch", this);
  BitBtn3->setObjectName("BitBtn3");
  BitBtn3->setGeometry(180, 104, 90, 30);
  connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

int32_t CheckPassword() {
  if (PasswordLockOpen()) return 1;
  // Declared outside the block because the panel destroys its field, and the text with it, at the
  // block's end.
  std::string typed;
  {
    TPasswortpanel panel;
    panel.VarEdit1->setFocus();
    panel.VarEdit1->SetText("");
    // Ok, Abbruch and the close box alike: the text decides.
    Dialogs().Exec(panel);
    typed = panel.VarEdit1->Text();
  }
  // An empty entry is refused too, and a refusal sets the acceptance time to 0.
  return TakePasswordEntry(typed) ? 1 : 0;
}
