// The design of the main window, built in code: menus, tool bars, the
// preview, the status bar and the timers.
#include <QAction>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/program/window_timers.h"
#include "ui/commands/key_timer.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"

namespace {

constexpr int kDesignWidth = 1180;
constexpr int kDesignHeight = 720;
constexpr int kToolIconSize = 24;
// Design widths of status panels 0..5; panel 6 takes the rest.
constexpr int kPanelWidths[kStatusPanelCount - 1] = {80, 40, 80, 80, 80, 60};

QFrame* MakeBar(const char* name) {
  auto* bar = new QFrame;
  bar->setObjectName(name);
  bar->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  return bar;
}

// The tool panels show their tool number, taken from their name.
QString ToolPanelCaption(const char* name) { return QString::fromLatin1(name).mid(4); }

}  // namespace

void TTorvik::Register(const QString& name, QObject* component) { components_.insert(name, component); }

void TTorvik::BuildForm() {
  setObjectName("Torvik");
  resize(kDesignWidth, kDesignHeight);
  BuildMenus();

  BuildMainBar();

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* previewRow = new QHBoxLayout;
  previewRow->setSpacing(0);
  previewRow->addWidget(BuildButtonBar(TButtonBar::Preview, kPreviewBarName));
  previewRow->addWidget(BuildButtonBar(TButtonBar::ToolPanels, kToolPanelBarName));
  previewRow->addStretch(1);
  layout->addLayout(previewRow);
  for (const char* hidden : {kPreviewBarName, kToolPanelBarName}) static_cast<QWidget*>(Component(hidden))->hide();

  layout->addWidget(BuildPreview(), 1);

  setCentralWidget(central);
  BuildStatusBar();
  BuildTimers();
  ApplyTexts();
  ShowProgramTitle();
}

void TTorvik::BuildMenus() {
  QHash<QString, QMenu*> menus;
  for (const TMenuSpec& entry : MainMenus()) {
    QMenu* menu = menuBar()->addMenu(QString());
    menu->setObjectName(entry.name);
    menus.insert(entry.name, menu);
    Register(entry.name, menu->menuAction());
  }
  for (const TMenuItemSpec& entry : MainMenuItems()) {
    QMenu* menu = menus.value(entry.menu);
    if (entry.separatorBefore) menu->addSeparator();
    QAction* item = menu->addAction(QString());
    item->setObjectName(entry.name);
    if (entry.shortcut[0] != '\0') item->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut)));
    item->setEnabled(entry.enabled);
    item->setVisible(entry.visible);
    Register(entry.name, item);
  }
}

// The tool bar is a real one, so that buttons that do not fit move into its
// extension menu instead of widening the window.
void TTorvik::BuildMainBar() {
  QToolBar* bar = addToolBar(QString());
  bar->setObjectName(kMainBarName);
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->toggleViewAction()->setVisible(false);
  // The captions under the icons in a smaller type, so that the bar fits the design width.
  QFont font = bar->font();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  bar->setFont(font);
  Register(kMainBarName, bar);
  for (const TButtonSpec& entry : MainButtons()) {
    if (entry.bar != TButtonBar::Main) continue;
    bar->addWidget(MakeButton(entry, bar));
  }
}

QToolButton* TTorvik::MakeButton(const TButtonSpec& entry, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(entry.name);
  button->setAutoRaise(true);
  button->setEnabled(entry.enabled);
  button->setCheckable(entry.checkable);
  if (entry.bar == TButtonBar::ToolPanels) {
    button->setText(ToolPanelCaption(entry.name));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumWidth(28);
  } else {
    button->setIcon(style()->standardIcon(entry.icon));
    button->setIconSize(QSize(kToolIconSize, kToolIconSize));
    button->setToolButtonStyle(entry.bar == TButtonBar::Main ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
  }
  Register(entry.name, button);
  return button;
}

QWidget* TTorvik::BuildButtonBar(TButtonBar bar, const char* name) {
  QFrame* frame = MakeBar(name);
  Register(name, frame);
  for (const TButtonSpec& entry : MainButtons()) {
    if (entry.bar == bar) frame->layout()->addWidget(MakeButton(entry, frame));
  }
  static_cast<QHBoxLayout*>(frame->layout())->addStretch(1);
  return frame;
}

void TTorvik::BuildStatusBar() {
  statusBar()->setObjectName(kStatusBarName);
  statusBar()->setSizeGripEnabled(true);
  Register(kStatusBarName, statusBar());
  for (int32_t i = 0; i < kStatusPanelCount; ++i) {
    auto* panel = new QLabel(statusBar());
    const QString name = QString::fromLatin1(kStatusPanelPrefix) + QString::number(i);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    if (i < kHintPanel) panel->setMinimumWidth(kPanelWidths[i]);
    statusBar()->addWidget(panel, i == kHintPanel ? 1 : 0);
    panels_[static_cast<std::size_t>(i)] = panel;
    Register(name, panel);
  }
  // The link starts offline; the tool and scale panels show their idle values.
  panels_[0]->setText(UiQText(6, 22));
  panels_[1]->setText("0");
  panels_[5]->setText("0:0");
}

void TTorvik::BuildTimers() {
  systemTimer_ = std::make_unique<platform::TThreadedTimer>(gate_.TimerDispatch());
  systemTimer_->SetInterval(kSystemTick_ms);
  systemTimer_->SetThreadPriority(platform::TThreadPriority::tpTimeCritical);
  systemTimer_->SetOnTimer([this](platform::TThreadedTimer&) { TimerFunc(); });

  systemTimer2_ = std::make_unique<platform::TThreadedTimer>(gate_.TimerDispatch());
  systemTimer2_->SetThreadPriority(platform::TThreadPriority::tpHighest);
  systemTimer2_->SetOnTimer([this](platform::TThreadedTimer&) { SystemTimer2Timer(); });

  struct TWindowTimer {
    QTimer** timer;
    const char* name;
    int interval_ms;
    void (*handler)();
    Qt::ConnectionType connection;
  };
  // A companion of ShowTimerW2 shows its window modally and returns only
  // when it closes, and Qt never runs a timer's handler again while it is
  // still running: called directly, one window (a homing's progress) would
  // keep every other companion from running (the progress window of a
  // reconnect's command chain above it, which waits for its window to be up,
  // so that neither ever ends). Queued, each call returns at once and the
  // next comes inside the open window's loop; each companion shows its
  // window only once asked.
  const TWindowTimer timers[] = {
      {&showTimerW1_, "ShowTimerW1", kShowTimer_ms, ShowTimerW1Timer, Qt::AutoConnection},
      {&showTimerW2_, "ShowTimerW2", kShowTimer_ms, ShowTimerW2Timer, Qt::QueuedConnection},
      {&keyTimerW_, "KeyTimerW", kKeyTimer_ms, KeyTimerTimer, Qt::AutoConnection},
  };
  for (const TWindowTimer& entry : timers) {
    auto* timer = new QTimer(this);
    timer->setObjectName(entry.name);
    timer->setInterval(entry.interval_ms);
    connect(timer, &QTimer::timeout, this, entry.handler, entry.connection);
    timer->start();
    *entry.timer = timer;
    Register(entry.name, timer);
  }
}
