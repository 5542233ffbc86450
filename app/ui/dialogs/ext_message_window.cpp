// The message window.
#include "ui/dialogs/ext_message_window.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt_text.h"

// Builds an empty message window whose labels ShowPendingExtMessages fills before running it; the
// picture's stretch of 1 gives it the spare height, and OK, also the default button, closes with
// Accepted.
TEMeldForm::TEMeldForm() {
  setObjectName("TEMeldForm");
  setWindowTitle(UiQText(5, 4));
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  EMeldBild = new QLabel(this);
  EMeldBild->setObjectName("EMeldBild");
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(EMeldBild, 1, Qt::AlignHCenter);
  layout->addWidget(BitBtn1, 0, Qt::AlignRight);
}
