// The message window.
#include "ui/dialogs/ext_message_window.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QPushButton>
#include <QtMath>

#include <cmath>

#include "ui/qt_text.h"

namespace {

// The stop sign the form carries: a red octagon with a white rim and the
// word STOP, 64 x 64.
QPixmap StopSign() {
  constexpr int kSize = 64;
  QPixmap picture(kSize, kSize);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QPolygonF octagon;
  const double radius = kSize / 2.0 - 1;
  for (int corner = 0; corner < 8; ++corner) {
    const double angle = qDegreesToRadians(22.5 + 45.0 * corner);
    octagon << QPointF(kSize / 2.0 + radius * std::cos(angle), kSize / 2.0 + radius * std::sin(angle));
  }
  painter.setPen(QPen(Qt::white, 3));
  painter.setBrush(QColor(204, 0, 0));
  painter.drawPolygon(octagon);
  QFont font("Arial");
  font.setBold(true);
  font.setPixelSize(17);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, "STOP");
  return picture;
}

}  // namespace

TEMeldForm::TEMeldForm() {
  setObjectName("TEMeldForm");
  setWindowTitle("Meldung");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(600, 400);

  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(32, 24, 529, 20);
  Label1->setAlignment(Qt::AlignCenter);
  QFont bold = Label1->font();
  bold.setBold(true);
  bold.setPixelSize(16);
  Label1->setFont(bold);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(24, 64, 297, 297);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  EMeldBild = new QLabel(Panel1);
  EMeldBild->setObjectName("EMeldBild");
  EMeldBild->setGeometry(8, 9, 280, 280);
  EMeldBild->setAlignment(Qt::AlignCenter);
  EMeldBild->setScaledContents(true);

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(424, 136, 64, 64);
  Image1->setPixmap(StopSign());

  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setGeometry(352, 304, 201, 43);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
}
