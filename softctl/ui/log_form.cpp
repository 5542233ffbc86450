// The log window's layout and its bounded list.
#include "log_form.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include <string>

#include "base/version_info.h"
#include "platform/cp1252.h"

namespace tvlink {
namespace {

// Shows a list of text lines that fills a small fixed-size window and drops its oldest line when
// full. Lines can be appended while the window is hidden or minimised, since the list keeps them
// either way.
constexpr int kClientWidth = 254;
constexpr int kClientHeight = 232;
constexpr int kItemHeight = 13;

}  // namespace

TMainform::TMainform()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint),
      list_(new QListWidget(this)) {
  setObjectName("TMainform");
  // The host program's own windows decide when it ends, never the controller's.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(kControllerTitle);
  setFixedSize(kClientWidth, kClientHeight);
  list_->setObjectName("List");
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Lets the view measure one item for all rows, which holds because the style sheet below gives
  // them the same height.
  list_->setUniformItemSizes(true);
  list_->setStyleSheet(QString("QListWidget::item { height: %1px; }").arg(kItemHeight));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
}

void TMainform::append_line(std::string_view line) {
  list_->addItem(QString::fromStdString(platform::Cp1252ToUtf8(line)));
  // takeItem hands the item over to the caller, so it must be deleted here.
  if (list_->count() > kMaxLines) delete list_->takeItem(0);
}

void TMainform::show_centred() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // On a free area of 1280 x 800 at the origin the centre is (639, 399), which puts the window
    // at (512, 283).
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  showNormal();
  list_->setCurrentRow(-1);
}

void TMainform::minimise() {
  if (isVisible()) {
    showMinimized();
  } else {
    // showMinimized would also make a hidden window visible; this only records the state.
    setWindowState(windowState() | Qt::WindowMinimized);
  }
}

}  // namespace tvlink
