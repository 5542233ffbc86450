// The manual move panel.
#include "ui/modes/manual_panel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/base/controller_status.h"
#include "core/link/controller_caps.h"
#include "core/params/registry_settings.h"
#include "modes/manual/keyboard_state.h"
#include "modes/manual/manual.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/main_window.h"
#include "ui/modes/virtual_keys.h"
#include "ui/windows/window_place.h"
#include "ui/qt_text.h"
#include "ui/texts/form_texts.h"
#include "ui/texts/language_texts.h"

namespace {

// Builds the manual jog dialog, routes its input and manages its lifetime. The constructor creates
// the widgets and then installs an event filter on them, so keys pass through TManualPanelKeys
// before a control acts on them. Buttons, boxes and menus hand their clicks to the manual mode or
// to the input functions. Create makes the panel, StartTimer arms its timer, and ShowModal runs it
// until Close ends that run. Object names tie the parts together: the mode reaches components by
// name, and the event filter and the menus decide by name too.
constexpr int kJogButtonSize = 28;
constexpr int kTimer_ms = 10;
// Text 6:12, "endlos".
constexpr int32_t kEndlessText = 12;

// The object name is more than a label for debugging: Component finds the widget by it, and
// eventFilter tests its prefix.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QString& hint = {}) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  // In a QDialog, push buttons are auto-default unless told otherwise, and Enter would then click
  // one of them.
  button->setAutoDefault(false);
  if (!hint.isEmpty()) button->setToolTip(hint);
  return button;
}


}  // namespace

// The order matters: the three Build methods must have created the children before the event
// filter is installed on them.
TManuellPanel::TManuellPanel(QWidget* owner) : QDialog(owner) {
  setObjectName("TManuellPanel");
  setWindowTitle("Manuell Fahren");
  // CustomizeWindowHint with only the title hint leaves the title bar without a close button, in
  // line with closeEvent, which refuses a close the mode did not ask for.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  BuildPositions(*layout);
  auto* lower = new QHBoxLayout;
  BuildJogButtons(*lower);
  BuildControls(*lower);
  layout->addLayout(lower);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kTimer_ms);
  connect(Timer1, &QTimer::timeout, this, [] { ShowManualPanel(); });

  // The panel sees every key before its controls.
  installEventFilter(this);
  // findChildren searches the whole tree, so nested labels and the step box's line edit are
  // covered. A widget added after this loop would get no filter, and its keys would reach it
  // first.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  RestoreWindowPlace(*this, setting::ManualLeft, setting::ManualTop);
}

// The place is saved whenever the panel is destroyed, not when it is hidden, under the same two
// settings the constructor restores from.
TManuellPanel::~TManuellPanel() {
  WriteSetting(setting::ManualLeft, x(), 0, nullptr);
  WriteSetting(setting::ManualTop, y(), 0, nullptr);
}

void TManuellPanel::BuildPositions(QBoxLayout& layout) {
  auto* row = new QHBoxLayout;
  // Builds one framed block of axis rows. Both lists must have the same length, since texts is
  // advanced once per letter, and at most four entries, the size of captions.
  const auto group = [this](const char* name, const char* title, const char* panel,
                            std::initializer_list<const char*> letters, std::initializer_list<const char*> texts) {
    auto* box = new QGroupBox(QString::fromUtf8(title), this);
    box->setObjectName(name);
    auto* frame = new QFrame(box);
    frame->setObjectName(panel);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(frame);
    const char* const captions[] = {"X", "Y", "Z", "4"};
    int line = 0;
    auto text = texts.begin();
    for (const char* letter : letters) {
      grid->addWidget(MakeLabel(frame, letter, captions[line]), line, 0);
      QLabel* position = MakeLabel(frame, *text++, "0.000");
      position->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      position->setMinimumWidth(90);
      grid->addWidget(position, line, 1);
      ++line;
    }
    (new QVBoxLayout(box))->addWidget(frame);
    return box;
  };
  row->addWidget(group("Maschinenkoordinaten", "Maschinenkoordinaten", "AbsPosPanel",
                       {"Label10", "Label11", "Label12", "Label13"}, {"AbsPosX", "AbsPosY", "AbsPosZ", "AbsPos4"}));
  row->addWidget(group("Werkstueckkoordinaten", "Werkst\u00fcckkoordinaten", "RelPosPanel",
                       {"Label7", "Label8", "Label9", "Label15"}, {"RelPosX", "RelPosY", "RelPosZ", "RelPos4"}));
  layout.addLayout(row);
}

// A jog button works by press and release, not by click: pressed starts the jog and released stops
// it, so the machine moves as long as the button is held.
QPushButton* TManuellPanel::JogButton(const char* name, const QString& arrow, TScreenJog place, bool fast) {
  QPushButton* button = MakeButton(this, name, arrow);
  button->setFixedSize(kJogButtonSize, kJogButtonSize);
  connect(button, &QPushButton::pressed, this, [this, place, fast] {
    // Records that the mouse holds a jog, so that Deactivated can stop it if the panel loses
    // activation before the release arrives.
    mouseJog_ = true;
    JogAtScreen(place, fast);
  });
  connect(button, &QPushButton::released, this, [this] {
    mouseJog_ = false;
    StopManual();
  });
  return button;
}

// The cross is a 7 by 7 grid with its centre at row 3, column 3. Fast buttons lie nearer the
// centre than slow ones of the same direction, and the axis labels take the free cells at the four
// ends.
void TManuellPanel::BuildJogButtons(QBoxLayout& layout) {
  auto* cross = new QGridLayout;
  struct TJogButton {
    const char* name;
    const char* arrow;
    TScreenJog place;
    bool fast;
    int row;
    int column;
  };
  // Each row gives place, speed and grid cell. TopLeft, for instance, is slow at 0,0 and fast at
  // 1,1. The places are screen directions; JogAtScreen turns them into machine axes when pressed.
  // Names must keep the prefix "Btn", which eventFilter looks for on a key release.
  static constexpr TJogButton kCross[] = {
      {"BtnXMYPSlow", "\u2196", TScreenJog::TopLeft, false, 0, 0},
      {"BtnXPYPSlow", "\u2197", TScreenJog::TopRight, false, 0, 6},
      {"BtnXMYPFast", "\u21d6", TScreenJog::TopLeft, true, 1, 1},
      {"BtnYPlusSlow", "\u2191", TScreenJog::Top, false, 1, 3},
      {"BtnXPYPFast", "\u21d7", TScreenJog::TopRight, true, 1, 5},
      {"BtnYPlusFast", "\u21d1", TScreenJog::Top, true, 2, 3},
      {"BtnXMinusSlow", "\u2190", TScreenJog::Left, false, 3, 1},
      {"BtnXMinusFast", "\u21d0", TScreenJog::Left, true, 3, 2},
      {"BtnXPlusFast", "\u21d2", TScreenJog::Right, true, 3, 4},
      {"BtnXPlusSlow", "\u2192", TScreenJog::Right, false, 3, 5},
      {"BtnYMinusFast", "\u21d3", TScreenJog::Bottom, true, 4, 3},
      {"BtnXMYMFast", "\u21d9", TScreenJog::BottomLeft, true, 5, 1},
      {"BtnYMinusSlow", "\u2193", TScreenJog::Bottom, false, 5, 3},
      {"BtnXPYMFast", "\u21d8", TScreenJog::BottomRight, true, 5, 5},
      {"BtnXMYMSlow", "\u2199", TScreenJog::BottomLeft, false, 6, 0},
      {"BtnXPYMSlow", "\u2198", TScreenJog::BottomRight, false, 6, 6},
  };
  for (const TJogButton& jog : kCross) {
    cross->addWidget(JogButton(jog.name, QString::fromUtf8(jog.arrow), jog.place, jog.fast), jog.row, jog.column);
  }
  const auto arrowLabel = [this](const char* name, const char* text) {
    QLabel* label = MakeLabel(this, name, text, true);
    label->setAlignment(Qt::AlignCenter);
    return label;
  };
  cross->addWidget(arrowLabel("Label3", "Y+"), 0, 3);
  cross->addWidget(arrowLabel("Label1", "X-"), 3, 0);
  cross->addWidget(arrowLabel("Label2", "X+"), 3, 6);
  cross->addWidget(arrowLabel("Label4", "Y-"), 6, 3);

  // Z- on top beside the cross, 4- on the left below it.
  static constexpr TJogButton kZColumn[] = {
      {"BtnZMinusSlow", "\u2191", TScreenJog::ZMinus, false, 0, 0},
      {"BtnZMinusFast", "\u21d1", TScreenJog::ZMinus, true, 0, 0},
      {"BtnZPlusFast", "\u21d3", TScreenJog::ZPlus, true, 0, 0},
      {"BtnZPlusSlow", "\u2193", TScreenJog::ZPlus, false, 0, 0},
  };
  // Row and column stay 0 in this table and in kZColumn, because a box layout places the buttons
  // by their order alone. That order therefore sets slow outside and fast inside.
  static constexpr TJogButton kFourthRow[] = {
      {"Btn4MinusSlow", "\u2190", TScreenJog::FourthMinus, false, 0, 0},
      {"Btn4MinusFast", "\u21d0", TScreenJog::FourthMinus, true, 0, 0},
      {"Btn4PlusFast", "\u21d2", TScreenJog::FourthPlus, true, 0, 0},
      {"Btn4PlusSlow", "\u2192", TScreenJog::FourthPlus, false, 0, 0},
  };
  // Puts a label, the buttons in table order and a closing label into the box. It serves both
  // directions: the caller's QVBoxLayout makes the Z column and its QHBoxLayout the fourth-axis
  // row.
  const auto line = [&](QBoxLayout* box, const char* first, const char* firstText, const auto& buttons,
                        const char* last, const char* lastText) {
    box->addWidget(arrowLabel(first, firstText));
    for (const TJogButton& jog : buttons) {
      box->addWidget(JogButton(jog.name, QString::fromUtf8(jog.arrow), jog.place, jog.fast));
    }
    box->addWidget(arrowLabel(last, lastText));
    return box;
  };
  QBoxLayout* zColumn = line(new QVBoxLayout, "Label5", "Z-", kZColumn, "Label6", "Z+");
  QBoxLayout* fourthRow = line(new QHBoxLayout, "Label18", "4-", kFourthRow, "Label17", "4+");

  auto* crossAndZ = new QHBoxLayout;
  crossAndZ->addLayout(cross);
  crossAndZ->addSpacing(12);
  crossAndZ->addLayout(zColumn);
  auto* jogs = new QVBoxLayout;
  jogs->addLayout(crossAndZ);
  jogs->addLayout(fourthRow);
  layout.addLayout(jogs);
}

// The item name serves twice: as object name, by which the mode enables or hides the action, and
// as the key PopupClick looks up. A name missing from PopupClick's tables would make a dead item.
QMenu* TManuellPanel::Menu(const char* name, std::initializer_list<std::pair<const char*, const char*>> items,
                           bool moves) {
  auto* menu = new QMenu(this);
  menu->setObjectName(name);
  for (const auto& [itemName, caption] : items) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(itemName);
    action->setParent(menu);
    const std::string item = itemName;
    connect(action, &QAction::triggered, this, [this, item, moves] {
      // PointMoveChosen runs only if PopupClick reports a move. It marks the key as handled, so
      // releasing the key that picked the item does not end in StopManual.
      if (PopupClick(item) && moves) keys_.PointMoveChosen();
    });
  }
  return menu;
}

void TManuellPanel::BuildControls(QBoxLayout& layout) {
  auto* column = new QVBoxLayout;
  RasterBox = new QComboBox(this);
  RasterBox->setObjectName("RasterBox");
  RasterBox->setToolTip("Rasterweite festlegen");
  RasterBox->setEditable(true);
  // Typed text must not become a new item, because the index in the list is the jog step number.
  RasterBox->setInsertPolicy(QComboBox::NoInsert);
  // The position is the step passed to SetJogStep: index 0 is "endlos", 3 is 1 mm, 9 is 10 inch.
  // KeyDown wraps after 9, so a change in the number of items needs a change there as well.
  RasterBox->addItems({"endlos", "0,01 mm", "0,1 mm", "1 mm", "10 mm", "100 mm", "0,01 inch", "0,1 inch", "1 inch",
                       "10 inch"});
  // activated comes from a choice by the user and not from setCurrentIndex, so showing a step set
  // by the mode does not set it again.
  connect(RasterBox, &QComboBox::activated, this, [this](int index) {
    // A choice from the list replaces typed text; with the flag still set, leaving the box would
    // parse the text as a custom step.
    stepTyped_ = false;
    SetJogStep(index);
  });
  SpeichernButton = MakeButton(this, "SpeichernButton", "&Speichern...", "Position abspeichern");
  AnfahrenButton = MakeButton(this, "AnfahrenButton", "&Anfahren...", "Position anfahren");
  SpeichernMenu = Menu("SpeichernMenu",
                       {{"Nullpunkt1", "Nullpunkt XYZ"}, {"NullpunktXY1", "Nullpunkt XY"}, {"NullpunktX1", "Nullpunkt X"},
                        {"NullpunktY1", "Nullpunkt Y"}, {"NullpunktZ1", "Nullpunkt Z"}, {"Nullpunkt4", "Nullpunkt 4"},
                        {"Parkposition1", "Parkposition"}, {"ZTiefe", "Z-Tiefe"}, {"MaxZTiefe", "Max. Z-Tiefe"}},
                       false);
  AnfahrenMenu = Menu("AnfahrenMenu",
                      {{"Nullpunkt2", "Nullpunkt XYZ"}, {"NullpunktXY2", "Nullpunkt XY"}, {"NullpunktX2", "Nullpunkt X"},
                       {"NullpunktY2", "Nullpunkt Y"}, {"NullpunktZ2", "Nullpunkt Z"}, {"Nullpunkt42", "Nullpunkt 4"},
                       {"Parkposition2", "Parkposition"}, {"SBNullpunktZ", "Taster - Nullpunkt Z"},
                       {"SBTiefeZ", "Taster - Z-Tiefe"}, {"SBMaxZ", "Taster - Max. Z-Tiefe"}},
                      true);
  // The menu opens at the button's lower-right corner.
  const auto popUp = [this](QPushButton* button, QMenu* menu) {
    // popup returns at once, so the click handler does not wait for a choice; the chosen action
    // reports through triggered.
    connect(button, &QPushButton::clicked, this,
            [button, menu] { menu->popup(button->mapToGlobal(QPoint(button->width(), button->height()))); });
  };
  popUp(SpeichernButton, SpeichernMenu);
  popUp(AnfahrenButton, AnfahrenMenu);
  SpindelSignal = new QCheckBox("Spindel", this);
  SpindelSignal->setObjectName("SpindelSignal");
  KuehlerSignal = new QCheckBox(QString::fromUtf8("K\u00fchlung"), this);
  KuehlerSignal->setObjectName("KuehlerSignal");
  // clicked is emitted for a mouse click and for click(), but not for setChecked. OutputBoxClick
  // can therefore correct the box without calling itself again.
  connect(SpindelSignal, &QCheckBox::clicked, this, [this] { OutputBoxClick(*SpindelSignal, 1); });
  connect(KuehlerSignal, &QCheckBox::clicked, this, [this] { OutputBoxClick(*KuehlerSignal, 2); });
  BitBtn2 = MakeButton(this, "BitBtn2", "&Stop");
  BitBtn1 = MakeButton(this, "BitBtn1", "&Ende");
  connect(BitBtn2, &QPushButton::clicked, this, [] { StopManualMove(); });
  // Ende only tells the mode. The panel stays open until the mode comes back through
  // TQtManualWindow::Close.
  connect(BitBtn1, &QPushButton::clicked, this, [] { EndManual(); });
  for (QWidget* control : std::initializer_list<QWidget*>{RasterBox, SpeichernButton, AnfahrenButton, SpindelSignal,
                                                          KuehlerSignal, BitBtn2, BitBtn1}) {
    column->addWidget(control);
  }
  column->addStretch();
  layout.addLayout(column);
}

// The flag is set before done, so that closeEvent accepts a close from then on. done does not pass
// through reject, which is empty here, and so it does end the dialog.
void TManuellPanel::CloseByMode() {
  closingByMode_ = true;
  done(1);
}

void TManuellPanel::OutputBoxClick(QCheckBox& box, int32_t kind) {
  // The click has already flipped the box, so its state is the wish. The returned value is the
  // real output: if switching on is refused, the wish is true, the result false, and the box goes
  // back to unchecked.
  box.setChecked(OutputBoxClicked(kind, box.isChecked()));
}

// Runs when the step box loses the focus. Without typed text it does nothing, so a mere visit to
// the box leaves the step alone. Accepted text stays as typed; refused text is replaced by the
// word for continuous jogging.
void TManuellPanel::RasterBoxExit() {
  if (!stepTyped_) return;
  stepTyped_ = false;
  if (!TakeTypedStep(RasterBox->currentText().toStdString())) {
    RasterBox->setEditText(UiQText(6, kEndlessText));
  }
}

// Turns the Qt key into a Windows key code, lets TManualPanelKeys decide, and carries out the part
// that needs widgets. A key without such a code is left to the controls.
bool TManuellPanel::FormKeyDown(QKeyEvent& event) {
  const int32_t code = WindowsKeyCode(event.key(), event.modifiers(), KeyboardState().NumLockOn());
  if (code == 0) return false;
  TPanelKey key{code, (event.modifiers() & Qt::ShiftModifier) != 0, (event.modifiers() & Qt::ControlModifier) != 0,
                (event.modifiers() & Qt::AltModifier) != 0};
  // The combo box and its line edit are separate widgets, and either may report the focus.
  const bool stepBoxFocused = RasterBox->hasFocus() || RasterBox->lineEdit()->hasFocus();
  switch (keys_.KeyDown(key, stepBoxFocused, AnfahrenButton->isEnabled(), gHas4thAxis != 0)) {
    case TPanelKeyEffect::Pass: return false;
    case TPanelKeyEffect::Swallow: return true;
    case TPanelKeyEffect::ToggleSpindle:
      // click() would also work on a hidden box, so visibility is tested as well. The click takes
      // the same way as one by mouse, through OutputBoxClick.
      if (SpindelSignal->isVisibleTo(this) && SpindelSignal->isEnabled()) SpindelSignal->click();
      return false;
    case TPanelKeyEffect::ToggleCoolant:
      if (KuehlerSignal->isVisibleTo(this) && KuehlerSignal->isEnabled()) KuehlerSignal->click();
      return false;
    case TPanelKeyEffect::NextStep:
      // KeyDown has already advanced the step; this only shows it.
      RasterBox->setCurrentIndex(GetJogStep());
      return true;
  }
  return false;
}

void TManuellPanel::FormKeyUp(QKeyEvent& event) {
  const int32_t code = WindowsKeyCode(event.key(), event.modifiers(), KeyboardState().NumLockOn());
  keys_.KeyUp(code);
}

bool TManuellPanel::IsStepBox(const QObject* object) const {
  return object != nullptr && (object == RasterBox || object == RasterBox->lineEdit());
}

// A key goes first to the control with the focus, then up to its parents: the
// panel takes it once, where it arrives first.
bool TManuellPanel::FirstReceiver(const QObject* watched) const {
  // With no focused child the panel itself is the first receiver.
  const QWidget* focus = focusWidget();
  const QObject* first = focus != nullptr ? focus : this;
  // The combo box and its line edit count as one receiver, whichever of them has the focus.
  return watched == first || (IsStepBox(watched) && IsStepBox(first));
}

// Returning true ends the event here, false lets the watched widget have it. Apart from keys and
// the double click on the step box, events are only observed and passed on.
bool TManuellPanel::eventFilter(QObject* watched, QEvent* event) {
  const bool stepBox = IsStepBox(watched);
  const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
  // A key the control ignores travels up to the panel, which is filtered too. Without this test an
  // S over a jog button would be seen twice and switch the spindle on and off again.
  if (keyEvent && !FirstReceiver(watched)) return false;
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto& key = static_cast<QKeyEvent&>(*event);
      if (FormKeyDown(key)) return true;
      // Only keys that carry text count as typing; moving the cursor with the arrow keys does not
      // cause a parse on leaving.
      if (stepBox && !key.text().isEmpty()) stepTyped_ = true;
      // Nothing but the panel's own keys reaches the dialog's default buttons.
      return watched == this;
    }
    case QEvent::KeyRelease: {
      auto& key = static_cast<QKeyEvent&>(*event);
      // A held key repeats as presses; only the last release counts.
      if (key.isAutoRepeat()) return true;
      FormKeyUp(key);
      // Matches the jog buttons only: BitBtn1 and BitBtn2 do not start with "Btn".
      if (watched->objectName().startsWith("Btn")) keys_.JogButtonKeyUp();
      return watched == this;
    }
    case QEvent::MouseButtonRelease:
      // Meant are the labels by name prefix, the axis captions and the jog end marks; position
      // values such as AbsPosX do not match.
      if (qobject_cast<QLabel*>(watched) != nullptr && watched->objectName().startsWith("Label")) StopManual();
      return false;
    case QEvent::MouseButtonDblClick:
      if (stepBox) {
        // A double click returns to continuous jogging. setCurrentIndex does not emit activated,
        // so the mode has to be told by the SetJogStep call below.
        RasterBox->setCurrentIndex(kContinuousJog);
        stepTyped_ = false;
        SetJogStep(kContinuousJog);
        return true;
      }
      return false;
    case QEvent::FocusOut:
      if (stepBox) RasterBoxExit();
      return false;
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
      // Child widgets get such events as well; only the panel's own mean that it lost activation
      // or was hidden.
      if (watched == this) Deactivated();
      return false;
    default: return false;
  }
}

// Both sources of a jog are ended: a held key through JogKeysLetGo, a held button through
// mouseJog_. If neither is held, nothing is stopped, so a point move goes on when the panel loses
// activation.
void TManuellPanel::Deactivated() {
  keys_.JogKeysLetGo();
  if (mouseJog_) {
    mouseJog_ = false;
    StopManual();
  }
}

// Keys that came up from a child pass the filter a second time unhandled and end here. Accepting
// them without calling QDialog keeps its own handling of Enter and Esc out.
void TManuellPanel::keyPressEvent(QKeyEvent* event) { event->accept(); }
void TManuellPanel::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

// Refuses a close request from the window system unless CloseByMode has set the flag.
void TManuellPanel::closeEvent(QCloseEvent* event) {
  if (closingByMode_) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TQtManualWindow::Create() {
  // Deleting an old panel first also saves its place, which the new panel's constructor then
  // reads.
  delete panel_;
  // Owned by the main window: a window active just now (a mode's movement
  // window) may be gone before the panel.
  panel_ = new TManuellPanel(MainWindow());
  shown_ = false;
  // Needs the finished panel, since the texts are applied to its existing components.
  ApplyLanguageTexts(TUiForm::ManualJog, *panel_);
}

void TQtManualWindow::StartTimer() {
  // The tick arrives from the event loop, so ShowManualPanel runs after the caller of StartTimer
  // has returned to it.
  if (panel_ != nullptr) panel_->Timer1->start();
}

void TQtManualWindow::ShowModal() {
  // The local pointer keeps hold of this panel, because panel_ can change while the modal loop
  // below handles events.
  TManuellPanel* panel = panel_;
  if (panel == nullptr) return;
  // The timer repeats; left running, it would call ShowManualPanel again every 10 ms inside the
  // modal loop.
  panel->Timer1->stop();
  // From here until the loop returns, Close must end the dialog and not free it.
  shown_ = true;
  Dialogs().Exec(*panel);
  // The wait cursor applies to the whole application, so one still set when the dialog ends must
  // not outlive it.
  SetBusyCursor(false);
  // Called from the panel's own timer: freed once that call has returned.
  if (panel_ == panel) panel_ = nullptr;
  shown_ = false;
  panel->deleteLater();
}

// A shown panel is only told to finish, and ShowModal frees it after its loop returns. One that
// was never shown has no such loop, so it is freed here.
void TQtManualWindow::Close() {
  if (panel_ == nullptr) return;
  if (shown_) {
    panel_->CloseByMode();
    return;
  }
  panel_->deleteLater();
  panel_ = nullptr;
}

// Searches the whole tree by object name, menu actions included. Without a panel or a match it
// gives nullptr, and the methods built on it then do nothing, or report unchecked.
QObject* TQtManualWindow::Component(const char* name) const {
  return panel_ != nullptr ? panel_->findChild<QObject*>(QString::fromLatin1(name)) : nullptr;
}

void TQtManualWindow::SetCaption(const char* component, const std::string& text) {
  // The text arrives in code page 1252 and is converted for Qt. The leading :: is needed because
  // this method hides the free function of the same name.
  if (QObject* found = Component(component)) ::SetCaption(*found, FromCp1252(text));
}

void TQtManualWindow::SetEnabled(const char* component, bool enabled) {
  // A component may be a menu action or a widget. QAction is no QWidget, so both casts are tried
  // and at most one succeeds.
  QObject* found = Component(component);
  if (auto* action = qobject_cast<QAction*>(found)) action->setEnabled(enabled);
  if (auto* widget = qobject_cast<QWidget*>(found)) widget->setEnabled(enabled);
}

void TQtManualWindow::SetVisible(const char* component, bool visible) {
  QObject* found = Component(component);
  if (auto* action = qobject_cast<QAction*>(found)) action->setVisible(visible);
  if (auto* widget = qobject_cast<QWidget*>(found)) widget->setVisible(visible);
}

bool TQtManualWindow::Checked(const char* component) {
  auto* box = qobject_cast<QCheckBox*>(Component(component));
  return box != nullptr && box->isChecked();
}

// Changes the display only: setChecked emits no clicked signal, so no output is switched. Click
// does go through the handler.
void TQtManualWindow::SetChecked(const char* component, bool checked) {
  if (auto* box = qobject_cast<QCheckBox*>(Component(component))) box->setChecked(checked);
}

void TQtManualWindow::Click(const char* component) {
  if (auto* box = qobject_cast<QCheckBox*>(Component(component))) box->click();
}

void TQtManualWindow::SetStepIndex(int32_t index) {
  if (panel_ != nullptr) panel_->RasterBox->setCurrentIndex(index);
}

void TQtManualWindow::SetBusyCursor(bool busy) {
  // Qt stacks override cursors, so each set needs exactly one restore. Ignoring a repeated state
  // keeps the two balanced.
  if (busy == busyCursor_) return;
  busyCursor_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

// The single instance is made at the first call and lives until the program ends.
TQtManualWindow& QtManualWindow() {
  static TQtManualWindow window;
  return window;
}
