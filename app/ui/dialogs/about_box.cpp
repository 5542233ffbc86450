// The About box.
#include "ui/dialogs/about_box.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "core/link/controller_caps.h"
#include "core/seams/main_view.h"
#include "core/seams/mode_control.h"
#include "platform/program_files.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/qt_text.h"

namespace {

// A picture that answers a double click.
class TPicture final : public QLabel {
 public:
  explicit TPicture(QWidget* parent) : QLabel(parent) {}

 protected:
  // Image1Click is static, so the picture needs no pointer back to its box.
  void mouseDoubleClickEvent(QMouseEvent* /*event*/) override { TAboutBox::Image1Click(); }
};

}  // namespace

TAboutBox::TAboutBox() {
  setObjectName("TAboutBox");
  setWindowTitle(UiQText(5, 12));
  Image1 = new TPicture(this);
  Image1->setObjectName("Image1");
  Label1 = new QLabel(UiQText(5, 12), this);
  Label1->setObjectName("Label1");
  QFont font = Label1->font();
  // Scales the label's own font, so the name keeps its ratio to the other texts: 10 pt becomes 16
  // pt.
  font.setPointSizeF(font.pointSizeF() * 1.6);
  font.setBold(true);
  Label1->setFont(font);
  Label10 = new QLabel(UiQText(0, 1), this);
  Label10->setObjectName("Label10");
  Label11 = new QLabel(UiQText(0, 2), this);
  Label11->setObjectName("Label11");
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

  // The picture is the file named like the program with the extension BMP, looked up in either
  // case. Without one Image1 stays empty and the box still opens.
  const auto picture = platform::FindFileNoCase(ChangeExt(gProgramPath, "BMP"));
  if (picture && FileExists(*picture)) Image1->setPixmap(QPixmap(QFile::decodeName(picture->c_str())));

  auto* texts = new QVBoxLayout;
  texts->addWidget(Label1);
  texts->addWidget(Label10);
  texts->addWidget(Label11);
  texts->addStretch(1);
  auto* row = new QHBoxLayout;
  row->addWidget(Image1);
  // Only the texts have a stretch, so spare width goes to them and not to the picture.
  row->addLayout(texts, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(BitBtn1, 0, Qt::AlignRight);
}

// Only switches things on: a further double click sets the same values again. The macro menu and
// page appear only while gMacrosAvailable is set.
void TAboutBox::Image1Click() {
  SetDialogVisible("TSSystem", true);
  gExtendedView = 1;
  if (gMacrosAvailable) {
    SetMainVisible("Makro1", true);
    SetDialogVisible("TSMakro", true);
  }
  SetMainVisible("rehoming", true);
}

void ShowAboutBox() {
  // The box lives on the stack until Exec returns and takes its child widgets with it.
  TAboutBox box;
  Dialogs().Exec(box);
}
