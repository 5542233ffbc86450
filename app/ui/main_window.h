// The main window TTorvik: the operator's console with menus, tool bars, the
// toolpath preview and the status bar, and the owner of the timers that drive
// the program. It is the core's main view (components are found by name) and
// the job code's host (caption, cursor); its menu items and buttons run the
// commands of ui/commands/main_commands.h.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

#include "core/program/system_tick.h"
#include "core/seams/main_view.h"
#include "job/load/job_host.h"
#include "platform/threaded_timer.h"
#include "ui/gui_thread_gate.h"
#include "ui/main_window_components.h"

class QLabel;
class QTimer;
class TPreviewWidget;
class QToolButton;
class QWidget;

class TTorvik final : public QMainWindow, public TMainView, public TJobHost {
 public:
  // Builds the form, installs itself as the main view and the job host, and starts up
  // (FormCreate): placement from the registry, texts, parameters, the
  // controller link and the timers.
  TTorvik();
  // The orderly shutdown (FormDestroy): session log, system timer off, link
  // closed, placement saved.
  ~TTorvik() override;
  TTorvik(const TTorvik&) = delete;
  TTorvik& operator=(const TTorvik&) = delete;

  // Shows the window as placed at start: minimised with "-m", maximised
  // when it was so at the last end.
  void ShowAtStart();
  // A termination signal: closes without refusing (as "-x" would) and
  // without asking, since nobody may be there to answer.
  void EndSession();
  // The menu captions and the hints from the text tables (ui/texts/main_window_texts.cpp).
  void ApplyTexts();
  // The caption: the program title (entry 5:12 until a language was loaded).
  void ShowProgramTitle();

  // A component by its name: a menu (its action), a menu item, a button, a
  // bar, the preview, a status panel or a window timer; nullptr when none.
  QObject* Component(const QString& name) const;
  QLabel* StatusPanel(int32_t panel) const;
  platform::TThreadedTimer& SystemTimer() { return *systemTimer_; }
  platform::TThreadedTimer& SystemTimer2() { return *systemTimer2_; }
  const TGuiThreadGate& Gate() const { return gate_; }

  // Where the calls for the parameter dialog go until the dialog exists:
  // the core's recording view.
  void SetParamDialogView(TMainView* view) { dialogView_ = view; }

  // TMainView, by component name. Texts are Windows-1252 bytes.
  void SetStatusPanelText(int32_t panel, const char* text) override;
  void SetComponentEnabled(TViewForm form, const char* name, bool enabled) override;
  void SetComponentVisible(TViewForm form, const char* name, bool visible) override;
  void SetComponentChecked(TViewForm form, const char* name, bool checked) override;
  bool ComponentChecked(TViewForm form, const char* name) override;
  void RemoveComboItem(TViewForm form, const char* name, int32_t index) override;
  // Closed outside the tick that asked, like the operator's click.
  void CloseMainWindow() override;
  bool IsApplicationActive() override;
  // The variant name of parameter OEM into the texts, and the menus and hints re-labelled.
  void ApplyProductName() override;
  // Only while Spannzangebtn is enabled and the link is online.
  void UpdateClampButton() override;

  // TJobHost: the caption (Windows-1252), the cursor after loading and the
  // NC-file line list (ui/windows/file_list.h).
  void SetMainCaption(const char* text) override;
  void RestoreDefaultCursor() override;
  void ShowFileList() override;
  void CloseFileList() override;
  // TJobHost: the toolpath preview's requests, served by the preview
  // component (ui/main_window_preview.cpp).
  void FitPreviewView() override;
  void SetToolPanels() override;
  void RedrawPreview() override;
  void ShowJobPicture(bool shown) override;
  bool PreviewSize(int32_t& width, int32_t& height) override;
  void SetPreviewMouseMode(int32_t mode) override;
  void ChangePreviewView(int32_t command) override;
  void ToggleToolEnabled(int32_t tool) override;

 protected:
  // FormClose: refused with "-x"; asks to save changed parameters.
  void closeEvent(QCloseEvent* event) override;
  // Hints of the components go to status panel 6.
  bool event(QEvent* event) override;
  // FormKeyPress: Ctrl+N, "s" and "k".
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The design.
  void BuildForm();
  void BuildMenus();
  void BuildMainBar();
  QWidget* BuildButtonBar(TButtonBar bar, const char* name);
  QToolButton* MakeButton(const TButtonSpec& entry, QWidget* parent);
  void BuildStatusBar();
  // The preview component Koordinaten; its mouse position goes to status panel 6.
  QWidget* BuildPreview();
  void BuildTimers();
  void ConnectCommands();
  void Register(const QString& name, QObject* component);

  // Start-up and shutdown.
  void FormCreate();
  void FormDestroy();
  void RestorePlacement();
  void SavePlacement();
  void FindHelpFiles();
  void ForbidClosing();
  void StartSystemTimers();

  // Timer handlers.
  void TimerFunc();
  void SystemTimer2Timer();

  TGuiThreadGate gate_;
  std::unique_ptr<platform::TThreadedTimer> systemTimer_;
  std::unique_ptr<platform::TThreadedTimer> systemTimer2_;
  int32_t calibrationPeriod_ms_ = TClockCalibration::kDefaultPeriod_ms;
  TClockCalibration calibration_;
  QTimer* showTimerW1_ = nullptr;
  QTimer* showTimerW2_ = nullptr;
  QTimer* keyTimerW_ = nullptr;
  std::array<QLabel*, kStatusPanelCount> panels_{};
  TPreviewWidget* preview_ = nullptr;
  QHash<QString, QObject*> components_;
  TMainView* dialogView_;
  Qt::WindowStates startState_ = Qt::WindowNoState;
  bool endingSession_ = false;
};

// The main window while it exists; the core's CloseMainWindow closes it.
TTorvik* MainWindow();
