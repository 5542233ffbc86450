// The splash and movement windows of the command sequences.
#include "ui/dialogs/progress_windows.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "core/commands/command_progress.h"
#include "ui/dialogs/move_message.h"
#include "ui/qt_text.h"

// Makes the splash or the movement window and hands it to slot_, which holds one window at a time.
// The Make calls only prepare a window; ShowModal runs it and frees it afterwards, and Close ends
// it with Accepted. SetText works on whichever kind the slot holds.
TWelcomeForm::TWelcomeForm() {
  setObjectName("TWelcomeForm");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  auto* bar = new QStatusBar(this);
  bar->setObjectName("StatusBar1");
  bar->setSizeGripEnabled(false);
  StatusPanel0 = new QLabel(bar);
  StatusPanel0->setObjectName("StatusPanel0");
  bar->addWidget(StatusPanel0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Image1, 1);
  layout->addWidget(bar);
}

void TWelcomeForm::mousePressEvent(QMouseEvent* event) {
  // QLabel does not handle the press, so it reaches the dialog, and childAt tells whether it hit
  // the picture or the status bar.
  if (childAt(event->position().toPoint()) == Image1) ShortenSplash();
  QDialog::mousePressEvent(event);
}

void TQtProgressWindows::MakeSplash(const std::string& picturePath, int32_t width, int32_t height,
                                    const char* status) {
  auto* splash = new TWelcomeForm;
  splash->Image1->setPixmap(QPixmap(QFile::decodeName(picturePath.c_str())));
  splash->Image1->setScaledContents(true);
  splash->StatusPanel0->setText(FromCp1252(status));
  splash->setFixedSize(width, height);
  // The slot now owns the splash; a window it held before is freed, or closed first if still
  // shown.
  slot_.Take(splash);
}

void TQtProgressWindows::MakeMoveMessage(const char* message) {
  auto* window = new TFahrMeldung;
  // Hiding Stop takes away only the button: Esc still leads to StopButtonClick.
  window->BitBtn1->hide();
  window->spannzangebtn->hide();
  window->Label1->setText(FromCp1252(message));
  window->Label2->hide();
  slot_.Take(window);
}

void TQtProgressWindows::SetText(const char* text) {
  // With an empty slot both casts give null and the text is dropped.
  if (auto* splash = dynamic_cast<TWelcomeForm*>(slot_.Window())) {
    splash->StatusPanel0->setText(FromCp1252(text));
    // Paints at once; setText alone would wait for the event loop.
    splash->StatusPanel0->repaint();
  } else if (auto* window = dynamic_cast<TFahrMeldung*>(slot_.Window())) {
    window->Label1->setText(FromCp1252(text));
    window->Label1->repaint();
  }
}
