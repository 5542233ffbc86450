// The manual move panel TManuellPanel ("Manuell Fahren"): the machine and
// workpiece positions, the jog buttons laid out as the machine lies on the
// screen (slow outside, fast inside; pressed jogs, released stops), the step
// box, the Speichern and Anfahren menus, the spindle and coolant boxes, Stop
// and Ende. The manual mode makes, shows and closes it through TManualWindow
// (modes/manual/manual_window.h); its input goes to the mode through
// ui/modes/manual_panel_input.h. It sees keys before its controls; Esc stops,
// and only the mode closes it. Its place on the screen is kept in settings 9
// and 10.
#pragma once

#include <QDialog>

#include "modes/manual/manual_window.h"
#include "ui/modes/manual_panel_input.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

class TManuellPanel final : public QDialog {
 public:
  explicit TManuellPanel(QWidget* owner = nullptr);
  ~TManuellPanel() override;
  TManuellPanel(const TManuellPanel&) = delete;
  TManuellPanel& operator=(const TManuellPanel&) = delete;

  QComboBox* RasterBox;
  QPushButton* SpeichernButton;
  QPushButton* AnfahrenButton;
  QMenu* SpeichernMenu;
  QMenu* AnfahrenMenu;
  QCheckBox* SpindelSignal;
  QCheckBox* KuehlerSignal;
  QPushButton* BitBtn1;  // Ende
  QPushButton* BitBtn2;  // Stop
  QTimer* Timer1;

  // The mode closes the panel; nothing else may.
  void CloseByMode();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Esc stops a move (FormKeyDown); it never closes the panel.
  void reject() override {}

 private:
  void BuildPositions(class QBoxLayout& layout);
  void BuildJogButtons(class QBoxLayout& layout);
  void BuildControls(class QBoxLayout& layout);
  QPushButton* JogButton(const char* name, const QString& arrow, TScreenJog place, bool fast);
  QMenu* Menu(const char* name, std::initializer_list<std::pair<const char*, const char*>> items, bool moves);
  // The key handlers: true when the key goes no further.
  bool FormKeyDown(QKeyEvent& event);
  void FormKeyUp(QKeyEvent& event);
  void RasterBoxExit();
  bool IsStepBox(const QObject* object) const;
  bool FirstReceiver(const QObject* watched) const;
  void OutputBoxClick(QCheckBox& box, int32_t kind);
  // The panel is no longer the active window (an error box, another
  // program): its key and mouse releases would go elsewhere, so a jog held
  // by a key or a jog button stops now.
  void Deactivated();

  TManualPanelKeys keys_;
  bool mouseJog_ = false;  // a jog button is held down
  bool stepTyped_ = false;
  bool closingByMode_ = false;
};

// The panel behind the manual mode's seam: at most one at a time.
class TQtManualWindow final : public TManualWindow {
 public:
  void Create() override;
  void StartTimer() override;
  void ShowModal() override;
  void Close() override;
  void SetCaption(const char* component, const std::string& text) override;
  void SetEnabled(const char* component, bool enabled) override;
  void SetVisible(const char* component, bool visible) override;
  bool Checked(const char* component) override;
  void SetChecked(const char* component, bool checked) override;
  void Click(const char* component) override;
  void SetStepIndex(int32_t index) override;
  void SetBusyCursor(bool busy) override;

  // The panel made and not yet freed; nullptr when none.
  TManuellPanel* Panel() const { return panel_; }

 private:
  QObject* Component(const char* name) const;

  TManuellPanel* panel_ = nullptr;
  bool shown_ = false;
  bool busyCursor_ = false;
};

TQtManualWindow& QtManualWindow();
