// The NC-file line list TFileList: a floating window beside the main window
// that lists the numbered lines of the job's listing file (<program>.NCF)
// and keeps the line the machine works on selected while a job runs. At
// most one exists; its place is kept in the settings 50..53. Closing it by
// hand switches its option NCFENSTER off.
#pragma once

#include <QWidget>

#include <cstdint>

class QListView;
class QStringListModel;

class TFileList final : public QWidget {
 public:
  // FormCreate: the listing loaded, the list at its top with item 0
  // selected, the page computed; not yet shown. A tool window above its
  // owner (the main window), never inside it.
  explicit TFileList(QWidget* owner = nullptr);
  // FormDestroy: the place written to the settings, the shown flag cleared.
  ~TFileList() override;
  TFileList(const TFileList&) = delete;
  TFileList& operator=(const TFileList&) = delete;

  QListView* LBNCFile;

  // Source line (from 1) selected as the job reaches it; 0: back to the top.
  void SelectLine(int32_t line);
  int32_t TopIndex() const;
  // The selected item (from 0), -1 when none.
  int32_t Selection() const;
  int32_t ItemCount() const;
  // V: the page of items the list keeps still while the line stays on it.
  int32_t VisibleCount() const { return visible_; }

 protected:
  // FormClose: the operator closed it with its close box.
  void closeEvent(QCloseEvent* event) override;
  // FormResize.
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LoadListing();
  void Place(int32_t top, int32_t selected);

  QStringListModel* lines_;
  int32_t visible_ = 0;
};

// (Re)creates and shows the window with the current listing, labelled
// (form 17) and placed from the settings.
void ShowFileList();
// Destroys the window when it is shown.
void CloseFileList();
// Selects the source line of job element n (GetElementSourceLine); 0 returns
// to the top. Nothing while the window is not shown.
void HighlightFileListLine(int32_t element);
// The selected item (from 0), -1 when none or no window is shown.
int32_t GetFileListSelection();
// The window while it is shown, else nullptr.
TFileList* FileListWindow();
