// The stopwatch window.
#include "ui/windows/stopwatch_window.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include "core/params/registry_settings.h"
#include "ui/main_window.h"
#include "ui/texts/language_texts.h"
#include "ui/windows/window_place.h"

namespace {

// Counts seconds on a timer and shows them in a window with three buttons. Ticks, clicks and
// ControlStopwatch change the one count that StopwatchCount returns, then call ShowCount to draw
// its text and colour. The count lives outside the window, so a new window goes on from the
// seconds and running state the last one left. The timer belongs to the window, so time without a
// window is not counted.
constexpr int32_t kDefaultLeft = 1;
constexpr int32_t kDefaultTop = 200;
constexpr uint32_t kTick_ms = 1000;

QPointer<Tuhrform> gStopwatch;

QPushButton* Button(QWidget* parent, const char* name, const char* caption, QStyle::StandardPixmap glyph, int left) {
  auto* button = new QPushButton(QApplication::style()->standardIcon(glyph), QString::fromUtf8(caption), parent);
  button->setObjectName(name);
  button->setGeometry(left, 89, 70, 25);
  return button;
}

}  // namespace

TStopwatchCount& StopwatchCount() {
  static TStopwatchCount count;
  return count;
}

Tuhrform::Tuhrform(QWidget* owner) : QWidget(owner) {
  setObjectName("Tuhrform");
  setWindowTitle("Stopuhr");
  // A tool window without border icons.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(234, 119);

  Panel1 = new QLabel(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(3, 3, 228, 81);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setAlignment(Qt::AlignCenter);
  Panel1->setAutoFillBackground(true);
  QPalette palette = Panel1->palette();
  palette.setColor(QPalette::Window, Qt::white);
  Panel1->setPalette(palette);
  QFont font("Arial");
  font.setBold(true);
  font.setPixelSize(53);
  Panel1->setFont(font);

  BitBtn1 = Button(this, "BitBtn1", "&Start", QStyle::SP_DialogOkButton, 3);
  BitBtn2 = Button(this, "BitBtn2", "Sto&p", QStyle::SP_DialogCancelButton, 82);
  BitBtn3 = Button(this, "BitBtn3", "&Reset", QStyle::SP_BrowserReload, 161);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  // The count may hold seconds from an earlier window, so it is shown before the first tick.
  ShowCount();

  // Made last and enabled only once its handler is set, so that a tick finds Panel1 ready.
  timer_ = std::make_unique<platform::TThreadedTimer>(gate_.TimerDispatch());
  timer_->SetInterval(kTick_ms);
  timer_->SetAllowZero(true);
  timer_->SetOnTimer([this](platform::TThreadedTimer&) { ThreadedTimer1Timer(); });
  timer_->SetEnabled(true);
}

Tuhrform::~Tuhrform() {
  // The handler holds this, so the timer is switched off before the window's parts are destroyed.
  timer_->SetEnabled(false);
  WriteWindowPlace(*this, setting::StopWatchLeft, setting::StopWatchTop);
}

void Tuhrform::ShowCount() {
  const TStopwatchCount& count = StopwatchCount();
  Panel1->setText(QString::fromStdString(StopwatchText(count.seconds)));
  QPalette palette = Panel1->palette();
  palette.setColor(QPalette::WindowText, count.running ? Qt::red : Qt::black);
  Panel1->setPalette(palette);
}

void Tuhrform::BitBtn1Click() {
  StopwatchCount().Start();
  ShowCount();
}

void Tuhrform::BitBtn2Click() {
  StopwatchCount().Stop();
  ShowCount();
}

void Tuhrform::BitBtn3Click() {
  StopwatchCount().Reset();
  ShowCount();
}

void Tuhrform::ThreadedTimer1Timer() {
  // A stopped count has not changed, so the label is left alone.
  if (!StopwatchCount().running) return;
  StopwatchCount().Tick();
  ShowCount();
}

void ShowStopwatch() {
  // The old window's destructor writes its place before RestoreWindowPlace reads it below.
  CloseStopwatch();
  gStopwatch = new Tuhrform(MainWindow());
  ApplyLanguageTexts(TUiForm::Stopwatch, *gStopwatch);
  // Must come before RestoreWindowPlace, which takes the window's current position as its
  // fallback.
  gStopwatch->move(kDefaultLeft, kDefaultTop);
  RestoreWindowPlace(*gStopwatch, setting::StopWatchLeft, setting::StopWatchTop);
  gStopwatch->show();
}

void CloseStopwatch() {
  delete gStopwatch.data();
  gStopwatch = nullptr;
}

Tuhrform* StopwatchWindow() { return gStopwatch.data(); }

void ControlStopwatch(int32_t command) {
  // Without a window the command is dropped, count included: a start sent now does not take effect
  // when the window opens later.
  if (gStopwatch == nullptr) return;
  StopwatchCount().Control(command);
  gStopwatch->ShowCount();
}
