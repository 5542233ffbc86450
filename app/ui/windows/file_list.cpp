// The NC-file line list window.
#include "ui/windows/file_list.h"

#include <QCloseEvent>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>

#include <string>

#include "core/base/file_names.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/params/param_change_log.h"
#include "core/params/registry_settings.h"
#include "core/seams/windows.h"
#include "job/runner/source_line_table.h"
#include "ui/qt_text.h"
#include "ui/main_window.h"
#include "ui/texts/language_texts.h"
#include "ui/windows/line_list_place.h"
#include "ui/windows/window_place.h"

namespace {

// The layout: a 254 x 480 window with its frame, the list filling the rest.
constexpr int32_t kDefaultLeft = 634;
constexpr int32_t kDefaultTop = 222;
constexpr int32_t kDefaultClientWidth = 246;
constexpr int32_t kDefaultClientHeight = 453;
constexpr int32_t kItemHeight = 13;
constexpr int32_t kFontPixels = 11;

QPointer<TFileList> gFileList;

// Fixed-height lines of plain text.
class TLineDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
  }
};

void WriteSettings(const QWidget& window) {
  WriteSetting(setting::FileListWidth, window.width(), 0, nullptr);
  WriteSetting(setting::FileListHeight, window.height(), 0, nullptr);
  WriteWindowPlace(window, setting::FileListLeft, setting::FileListTop);
}

// The size, then the place; a missing or out-of-range setting (or a size
// that is none) leaves the layout's value, and so does a place where the
// window would not lie wholly on a screen.
void ReadSettings(QWidget& window) {
  const int32_t width = SettingOr(setting::FileListWidth, window.width());
  if (width > 0) window.resize(width, window.height());
  const int32_t height = SettingOr(setting::FileListHeight, window.height());
  if (height > 0) window.resize(window.width(), height);
  RestoreWindowPlace(window, setting::FileListLeft, setting::FileListTop);
}

}  // namespace

TFileList::TFileList(QWidget* owner) : QWidget(owner) {
  setObjectName("TFileList");
  setWindowTitle("NC-Programm");
  // Only a close box.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_DeleteOnClose, false);
  QFont font = this->font();
  font.setPixelSize(kFontPixels);
  setFont(font);

  lines_ = new QStringListModel(this);
  LBNCFile = new QListView(this);
  LBNCFile->setObjectName("LBNCFile");
  LBNCFile->setUniformItemSizes(true);
  LBNCFile->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  LBNCFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LBNCFile->setSelectionMode(QAbstractItemView::SingleSelection);
  // The list moves only as the job's line asks, never by itself.
  LBNCFile->setAutoScroll(false);
  LBNCFile->setItemDelegate(new TLineDelegate(LBNCFile));
  LBNCFile->setModel(lines_);

  move(kDefaultLeft, kDefaultTop);
  resize(kDefaultClientWidth, kDefaultClientHeight);
  LBNCFile->setGeometry(rect());
  visible_ = LineListVisibleCount(LBNCFile->height(), kItemHeight);
  LoadListing();
  Place(0, 0);
}

TFileList::~TFileList() {
  WriteSettings(*this);
  if (gFileList == this) gFileListShown = 0;
}

void TFileList::LoadListing() { lines_->setStringList(ReadCp1252Lines(gNcfFile).value_or(QStringList())); }

int32_t TFileList::ItemCount() const { return static_cast<int32_t>(lines_->rowCount()); }

int32_t TFileList::TopIndex() const { return LBNCFile->verticalScrollBar()->value(); }

int32_t TFileList::Selection() const {
  const QModelIndex current = LBNCFile->currentIndex();
  return current.isValid() && LBNCFile->selectionModel()->isSelected(current) ? current.row() : -1;
}

void TFileList::Place(int32_t top, int32_t selected) {
  LBNCFile->verticalScrollBar()->setValue(top);
  if (selected >= 0 && selected < ItemCount()) {
    LBNCFile->selectionModel()->setCurrentIndex(lines_->index(selected), QItemSelectionModel::ClearAndSelect);
  }
  LBNCFile->viewport()->update();
}

void TFileList::SelectLine(int32_t line) {
  if (line == 0) {
    Place(0, 0);
    return;
  }
  const TLineListPlace place = PlaceLine(line, TopIndex(), visible_, ItemCount());
  Place(place.top, place.selected);
}

void TFileList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LBNCFile->setGeometry(rect());
  visible_ = LineListVisibleCount(LBNCFile->height(), kItemHeight);
}

void TFileList::closeEvent(QCloseEvent* event) {
  event->accept();
  // The list stays away until the option is switched on again.
  const int32_t old = gParamTable[param::NCFENSTER].value;
  LogParamChange(param::NCFENSTER, old, 0);
  gParamTable[param::NCFENSTER].value = 0;
  gFileListShown = 0;
  gFileList = nullptr;
  deleteLater();
}

void ShowFileList() {
  CloseFileList();
  gFileList = new TFileList(MainWindow());
  gFileList->show();
  // The scroll range follows the loaded lines from now on, not only after
  // the next pass of the event loop.
  gFileList->LBNCFile->doItemsLayout();
  gFileListShown = 1;
  ApplyLanguageTexts(TUiForm::FileList, *gFileList);
  ReadSettings(*gFileList);
}

void CloseFileList() {
  if (gFileList == nullptr) return;
  delete gFileList.data();
  gFileList = nullptr;
  gFileListShown = 0;
}

void HighlightFileListLine(int32_t element) {
  if (gFileList == nullptr || gFileListShown == 0) return;
  gFileList->SelectLine(element == 0 ? 0 : GetElementSourceLine(element));
}

int32_t GetFileListSelection() { return gFileList != nullptr ? gFileList->Selection() : -1; }

TFileList* FileListWindow() { return gFileList.data(); }
